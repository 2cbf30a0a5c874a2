#pragma once
// The bound of every text a list file stores: a text longer than its length field takes can never be
// saved, so the editors refuse it where it is typed or brought in, naming the bound.
#include <string>
#include <utility>
#include <vector>

namespace nv {

// "<what> is N bytes long; a list file stores texts of at most 65535 bytes", empty when the text fits.
std::string StoredTextRefusal(const std::string& what, const std::string& text);

// The refusal of the first text of the list that does not fit, shown through the prompt; true when one
// was refused.
bool RefuseLongText(const std::vector<std::pair<std::string, const std::string*>>& texts);

}  // namespace nv
