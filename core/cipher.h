#pragma once
// TEMPORARY STAND-IN until the cipher module lands on main; replaced by the real module on merge.
#include <string>

namespace nv {

std::string EncryptFramed(const std::string& text, const std::string& keyText, int prefixSize);
std::string DecryptText(const std::string& text, const std::string& keyText);

}  // namespace nv
