/*
 * Runs a shell command through a pipe, collects its standard output and turns a non-zero status
 * into an exception that carries this output. The Python variant puts script and input in
 * temporary files, builds a quoted command line from them and takes the same path.
 */
#include "tests/support/run_tool.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace nvtest {

namespace {

// Owns one temporary file and removes it in the destructor, so it also goes away when the command
// throws.
class TempFile {
public:
    explicit TempFile(const std::string& contents) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/nvtest_XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) throw std::runtime_error("cannot create a temporary file");
        ::close(fd);
        std::ofstream(path_, std::ios::binary) << contents;
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::string RunTool(const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    // This is a wait status, not the bare exit code: a command that exits with 1 shows as 256 in
    // the message.
    const int rc = ::pclose(p);
    if (rc != 0) throw std::runtime_error("command failed (" + std::to_string(rc) + "): " + command + "\n" + out);
    return out;
}

std::string RunPython(const std::string& script, const std::vector<std::string>& args, const std::string& input) {
    // Both files must outlive the command, which opens them by name.
    const TempFile code(script);
    const TempFile stdinFile(input);
    // Debian's interpreter, not whatever a user's PATH puts first.
    const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string cmd = std::string(python) + " '" + code.Path() + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " < '" + stdinFile.Path() + "'";
    std::string out = RunTool(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace nvtest
