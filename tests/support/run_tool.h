#pragma once
// Runs an independent reference tool (python3, perl, crudini ...) and returns what it printed.
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace nvtest {

// Runs a shell command line that the test itself wrote (never outside input) and returns its stdout;
// throws when the command fails.
inline std::string RunTool(const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int rc = ::pclose(p);
    if (rc != 0) throw std::runtime_error("command failed (" + std::to_string(rc) + "): " + command);
    return out;
}

// Python code passed through a quoted heredoc, so the test need not escape it.
inline std::string RunPython(const std::string& code, const std::string& args = "") {
    return RunTool("python3 - " + args + " <<'NV_PY_EOF'\n" + code + "\nNV_PY_EOF\n");
}

}  // namespace nvtest
