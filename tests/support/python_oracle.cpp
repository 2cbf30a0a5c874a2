/*
 * Runs a script by writing it and its input to two temporary files and giving python3 a shell line
 * that names the first and reads the second. A failing command is recorded as a test failure and
 * yields an empty string.
 */
#include "python_oracle.h"

#include "run_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace nv::test {

namespace {

std::string WriteTemp(const std::string& contents) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/nv_py_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    // mkstemp has already created the file and filled in its name; the stream below opens it by
    // that name.
    close(fd);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace

std::string RunPython(const std::string& script, const std::string& input) {
    const std::string scriptPath = WriteTemp(script);
    const std::string inputPath = WriteTemp(input);
    std::string out;
    try {
        out = nvtest::RunTool("python3 '" + scriptPath + "' < '" + inputPath + "'");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::remove(scriptPath.c_str());
    std::remove(inputPath.c_str());
    return out;
}

}  // namespace nv::test
