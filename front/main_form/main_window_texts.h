#pragma once
// The main window's texts and searches that need no widget: the status-bar hint of the test list, the
// captions of the print command, the search of all folders by title and the folders' resort.
#include <cstdint>
#include <string>

namespace nv {

class TCustomTest;
class TFoldersList;
class TTestList;

// "Test " + title, with " (" + comment + ")" when the comment is set and differs from the title.
std::string TestHint(const TCustomTest& test);
// The hint over the list's empty space.
std::string ListSpaceHint(int totalTests, int visibleItems);

// The print title and the print dialog's caption for a window caption: the caption, and "Print  [" +
// the caption's text after its first "[" (a caption without one gives "Print  [").
std::string PrintDialogCaption(const std::string& windowCaption);

// "Could not find \"text\"" and the two questions that may follow it.
std::string NotFoundText(const std::string& text);
std::string StartOverQuestion(const std::string& text);
std::string ExtendSearchQuestion(const std::string& text);

// The folder of the first test (in list order) whose title holds text, or -1: case-sensitive only with
// matchCase, whole words only with wholeWord.
int32_t FindTitleFolder(const TTestList& tests, const std::string& text, bool matchCase, bool wholeWord);

// Reorders the folders by bubble passes: by parent id ascending until nothing moves, then neighbours
// with the same parent by lower-cased name ascending until nothing moves. True when a folder moved.
bool ResortFolders(TFoldersList& folders);

}  // namespace nv
