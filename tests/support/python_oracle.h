#pragma once
// Runs a Python script with the given text on its standard input and returns what it printed, so
// tests can compare against the standard library's own date and number handling.
#include <string>

namespace nv::test {

std::string RunPython(const std::string& script, const std::string& input);

}  // namespace nv::test
