#include "python_oracle.h"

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
    close(fd);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace

std::string RunPython(const std::string& script, const std::string& input) {
    const std::string scriptPath = WriteTemp(script);
    const std::string inputPath = WriteTemp(input);
    const std::string cmd = "python3 '" + scriptPath + "' < '" + inputPath + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = pclose(p);
        EXPECT_EQ(rc, 0) << "python3 failed";
    } else {
        ADD_FAILURE() << "cannot start python3";
    }
    std::remove(scriptPath.c_str());
    std::remove(inputPath.c_str());
    return out;
}

}  // namespace nv::test
