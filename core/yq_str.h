#pragma once
// TEMPORARY STAND-IN until the string helpers land on main.
#include <string>

namespace nv {

std::string ScrambleToHex(const std::string& text);
std::string UnscrambleFromHex(const std::string& text);  // throws EConvertError

}  // namespace nv
