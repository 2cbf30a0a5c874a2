/*
 * Runs each test in a home of its own: SetUp makes it and TearDown drops it. Path goes through the
 * object that SetUp makes, so it works only between those two calls.
 */
#pragma once
// Fixture of the settings tests: a fresh program folder (NORVANE_HOME) and small file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/atomic_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace nv::testing {

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = std::make_unique<nvtest::TempHome>();
        home_ = temp_->Path();
    }
    void TearDown() override { temp_.reset(); }

    std::string Path(const std::string& name) const { return temp_->File(name); }
    std::string Folder() const { return home_ + "/"; }

    static void WriteFile(const std::string& path, const std::string& text) { WriteFileAtomic(path, text); }
    static std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100600
        // becomes 0600.
        return st.st_mode & 07777;
    }
    static std::string Run(const std::string& command) { return nvtest::RunTool(command); }

    std::string home_;

private:
    std::unique_ptr<nvtest::TempHome> temp_;
};

}  // namespace nv::testing
