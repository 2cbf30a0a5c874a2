#pragma once
// What a keyed string of a list file holds (kMaxKeyedStringLength bytes) applied where texts are made:
// a text longer than that would make the whole list unsaveable.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/list_file_stream.h"

namespace nv {

inline bool FitsKeyedString(std::string_view text) {
    return text.size() <= static_cast<size_t>(kMaxKeyedStringLength);
}
// The text as a keyed string can hold it: whole when it fits, else cut on a UTF-8 character boundary
// with "..." after it (as any cut text is marked), the mark within the bound. For texts that come from
// outside while the program runs (replies), which must never make a list unsaveable.
std::string CutToKeyedString(std::string_view text);
// Empty when the text fits a keyed string; else why it cannot be kept, naming what it is, its length and
// the bound: the refusal of a text an operator typed or a file or a client brought.
std::string KeyedStringRefusal(const std::string& what, std::string_view text);
// The refusal of the first of the named texts that does not fit, shown through the prompt; true when one
// was refused (an editor then keeps the operator's input and stays open).
bool RefuseLongText(const std::vector<std::pair<std::string, const std::string*>>& texts);
// The same, giving the index of the refused text (-1 when every one fits): the field an editor then puts
// the focus in.
int RefuseLongTextAt(const std::vector<std::pair<std::string, const std::string*>>& texts);

}  // namespace nv
