#pragma once
// Runs an independent reference tool (python3, perl, crudini ...) and returns what it printed, so
// tests can compare our results with a verdict that does not come from our own code.
#include <string>
#include <vector>

namespace nvtest {

// Runs a shell command line that the test itself wrote (never outside input) and returns its stdout;
// throws std::runtime_error when the command cannot run or exits non-zero.
std::string RunTool(const std::string& command);

// Runs a Python script with the given arguments (each passed single-quoted; tests pass plain words and
// hex) and text on its standard input; returns its stdout without the trailing line ends.
std::string RunPython(const std::string& script, const std::vector<std::string>& args = {},
                      const std::string& input = "");

}  // namespace nvtest
