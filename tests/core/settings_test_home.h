#pragma once
// A fresh program folder per test (NORVANE_HOME), removed afterwards, and a way to run a reference tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nv::testing {

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nvsettings.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        setenv("NORVANE_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("NORVANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::string Path(const std::string& name) const { return home_ + "/" + name; }
    std::string Folder() const { return home_ + "/"; }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Runs a shell command line built by the test (fixed texts and temp paths only) and returns its output.
    static std::string Run(const std::string& command) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }

    std::string home_;
};

}  // namespace nv::testing
