#pragma once
// The telnet window's simple text view as lines of text: session data applied the way a plain
// teletype would (line ends, backspace, tab stops every 8 characters; control codes it cannot show are
// dropped, and so is each caret with the character after it).
#include <string>
#include <vector>

namespace nv {

// Applies one data text to the lines (the last one is being written; an empty list gets one line).
// Returns how many BEL characters asked for a beep.
int ApplySimpleWindowText(std::vector<std::string>& lines, const std::string& text);

}  // namespace nv
