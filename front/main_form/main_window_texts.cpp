/*
 * Composes the hints, captions and search questions of the main window, and holds two routines
 * over the model: a title search through all tests and a sort of the folders. Nothing is kept
 * between calls; everything works on its arguments, and only ResortFolders changes what it is
 * given. The two search questions are built on the plain not-found message, so its wording changes
 * in one place.
 */
#include "front/main_form/main_window_texts.h"

#include "core/base/strings.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/text/search_history.h"

namespace nv {

std::string TestHint(const TCustomTest& test) {
    std::string hint = "Test " + test.Title;
    if (!test.Comment.empty() && test.Comment != test.Title) hint += " (" + test.Comment + ")";
    return hint;
}

std::string ListSpaceHint(int totalTests, int visibleItems) {
    return "Total tests: " + std::to_string(totalTests) + "   Visible items: " + std::to_string(visibleItems) +
           "     Click right mouse button for popup menu";
}

std::string PrintDialogCaption(const std::string& windowCaption) {
    const size_t bracket = windowCaption.find('[');
    // The text after the bracket keeps its closing bracket: "Main [a.lst]" gives "Print  [a.lst]".
    return "Print  [" + (bracket == std::string::npos ? std::string() : windowCaption.substr(bracket + 1));
}

std::string NotFoundText(const std::string& text) { return "Could not find \"" + text + "\""; }

std::string StartOverQuestion(const std::string& text) { return NotFoundText(text) + "\r\rStart search over?"; }

std::string ExtendSearchQuestion(const std::string& text) {
    return NotFoundText(text) + "\r\rExtend the search into other folders?";
}

int32_t FindTitleFolder(const TTestList& tests, const std::string& text, bool matchCase, bool wholeWord) {
    // Without matchCase both sides must be lowered, the text once here and each title in the loop.
    const std::string needle = matchCase ? text : LowerAscii(text);
    for (int i = 0; i < tests.Count(); ++i) {
        const TCustomTest* t = tests.GetTest(i);
        if (FindTextPos(needle, matchCase ? t->Title : LowerAscii(t->Title), wholeWord) > 0) return t->FolderId;
    }
    return -1;
}

bool ResortFolders(TFoldersList& folders) {
    bool moved = false;
    const auto passes = [&](auto outOfOrder) {
        for (bool swapped = true; swapped;) {
            swapped = false;
            // Only neighbours strictly out of order are exchanged. Equal ones keep their order,
            // and without that the passes would never end.
            for (int i = 0; i + 1 < folders.Count(); ++i)
                if (outOfOrder(*folders.GetFolder(i), *folders.GetFolder(i + 1))) {
                    folders.Exchange(i, i + 1);
                    swapped = moved = true;
                }
        }
    };
    // The parent pass must come first: the name pass compares only neighbours with the same
    // parent, so siblings have to stand together by then. Parents 2, 1, 1 with names "a", "c", "B"
    // become 1 "c", 1 "B", 2 "a", and then 1 "B", 1 "c", 2 "a".
    passes([](const TFolderRec& a, const TFolderRec& b) { return a.ParentId > b.ParentId; });
    passes([](const TFolderRec& a, const TFolderRec& b) {
        return a.ParentId == b.ParentId && LowerAscii(a.Name) > LowerAscii(b.Name);
    });
    return moved;
}

}  // namespace nv
