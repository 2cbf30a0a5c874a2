/*
 * Passes the texts of a test or a folder to KeyedStringRefusal one at a time and returns the first
 * non-empty answer, so an empty result means that no checked text was refused.
 */
#include "core/model/list_text_bounds.h"

#include "core/files/keyed_string_bound.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"

namespace nv {

std::string TestTextRefusal(TCustomTest& test) {
    // Holds pointers into the test, so no text is copied; the order here decides which refusal is
    // reported when several texts are too long.
    const std::pair<const char*, const std::string*> common[] = {
        {"The test name", &test.Title},          {"The comment", &test.Comment},
        {"The related URL", &test.RelatedURL},   {"The private log file name", &test.PrivateLog},
        {"The dependency expression", &test.DpExpression}, {"The dependency status", &test.DpOStatus},
    };
    for (const auto& [what, text] : common)
        if (std::string refusal = KeyedStringRefusal(what, *text); !refusal.empty()) return refusal;
    const TRecordView rec = test.Params();
    for (size_t i = 0; i < rec.Count(); ++i) {
        const TFieldKind kind = rec.Field(i).Kind;
        // Reserved strings are checked like the visible ones; numbers and other kinds are skipped
        // before GetText is called.
        if (kind != TFieldKind::String && kind != TFieldKind::ReservedString) continue;
        if (std::string refusal = KeyedStringRefusal(std::string("The ") + rec.Field(i).Name, rec.GetText(i));
            !refusal.empty())
            return refusal;
    }
    return {};
}

std::string FolderTextRefusal(const TFolderRec& folder) {
    if (std::string refusal = KeyedStringRefusal("The folder name", folder.Name); !refusal.empty()) return refusal;
    if (std::string refusal = KeyedStringRefusal("The folder comment", folder.Comment); !refusal.empty())
        return refusal;
    // Slots are checked whether or not they are enabled.
    for (const TReportSlot& slot : folder.ReportSettings.Reports)
        if (std::string refusal = KeyedStringRefusal("The report file name", slot.FileName); !refusal.empty())
            return refusal;
    return {};
}

}  // namespace nv
