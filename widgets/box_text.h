#pragma once
// The text of a message box, whoever shows it: outside text bounded so that the box stays on the screen;
// the program's own list (the reports it made, the logs it read) whole. What a user copies out of a box
// is the text as it shows.
#include <string_view>

class QMessageBox;

namespace nv {

enum class TBoxText {
    Outside,  // an answer, a reply, a file's content: BoxText's lines at most
    Own,      // the program's own list: whole, the lines a box holds first and all of it in the details
};

// Sets the box's plain text. With TBoxText::Own a text longer than a box shows is shown as BoxText cuts it
// and whole, escaped the same way, in the box's details, a scrolled field that keeps the box inside the
// screen. A copy from the box (Ctrl+C, the selection, the label's menu) leaves out the zero-width spaces
// the box puts into long runs to wrap them: a path or an address copied out is whole.
void SetBoxText(QMessageBox& box, std::string_view text, TBoxText kind = TBoxText::Outside);

}  // namespace nv
