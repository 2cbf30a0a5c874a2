#pragma once
// A stand-in program put first in PATH for one test: a shell script of that name that writes each
// argument it is given on a line of a file, so a test reads what the code under test started.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nvtest {

class RecordingProgramOnPath {
public:
    // folder ends with "/"; the script goes into folder + "fakebin/".
    RecordingProgramOnPath(const std::string& folder, const std::string& name)
        : argsFile_(folder + name + ".args"), oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string bin = folder + "fakebin";
        std::filesystem::create_directories(bin);
        const std::string script = bin + "/" + name;
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile_
                              << ".tmp'\nmv '" << argsFile_ << ".tmp' '" << argsFile_ << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms(0755));
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    }
    ~RecordingProgramOnPath() { setenv("PATH", oldPath_.c_str(), 1); }
    RecordingProgramOnPath(const RecordingProgramOnPath&) = delete;
    RecordingProgramOnPath& operator=(const RecordingProgramOnPath&) = delete;

    // The arguments, one a line, once the program has run ("<not run>" after 5 seconds).
    std::string Args() const {
        for (int i = 0; i < 500 && !std::filesystem::exists(argsFile_); ++i) usleep(10000);
        if (!std::filesystem::exists(argsFile_)) return "<not run>";
        std::ifstream in(argsFile_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Ran() const { return std::filesystem::exists(argsFile_); }
    void Forget() const { std::filesystem::remove(argsFile_); }

private:
    std::string argsFile_;
    std::string oldPath_;
};

}  // namespace nvtest
