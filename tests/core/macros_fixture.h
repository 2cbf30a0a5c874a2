/*
 * Swaps process-wide state around each macro test: SetUp copies the current formats and settings
 * before replacing them, and TearDown publishes the copies again. A suite derives from MacrosTest,
 * fills the maps of env_ and alters settings through ChangeSettings. The code under test then
 * finds these values through the same globals it normally uses.
 */
#pragma once
// Shared by the macro tests: a fixed clock (Sunday 13 December 2026, 14:05:09), fixed date and time
// formats, settings put back afterwards, the variables emptied, and a fake program environment (folder
// tree, test list) standing in for the program's lists.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/model/folders_list.h"
#include "core/text/macro_environment.h"
#include "core/settings/settings.h"
#include "core/lists/user_variables_list.h"

namespace nvtest {

class FakeMacroEnvironment : public nv::TMacroEnvironment {
public:
    bool Monitoring = false;
    std::map<int32_t, nv::TFolderRec> Folders;
    std::map<int32_t, std::string> Paths;
    // The pointers are not owned, so a test must keep its objects alive while they are looked up.
    // Keys must already be lower case, because the lookup lowers the title it is given and not the
    // key.
    std::map<std::string, const nv::TCustomTest*> Tests;  // by lower-case title

    bool MonitoringActive() const override { return Monitoring; }
    const nv::TFolderRec* FindFolder(int32_t id) const override {
        auto it = Folders.find(id);
        return it == Folders.end() ? nullptr : &it->second;
    }
    // Paths are not worked out from Folders; a test that needs both must fill both maps.
    std::string FolderPath(int32_t id) const override {
        auto it = Paths.find(id);
        return it == Paths.end() ? std::string() : it->second;
    }
    const nv::TCustomTest* FindTestByTitle(const std::string& title) const override {
        std::string key = title;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = Tests.find(key);
        return it == Tests.end() ? nullptr : it->second;
    }
};

inline nv::TFolderRec Folder(int32_t id, const std::string& name, const std::string& comment) {
    nv::TFolderRec f;
    f.Id = id;
    f.Name = name;
    f.Comment = comment;
    return f;
}

class MacrosTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFormats_ = *nv::FormatSettings();
        nv::TFormatSettings fs = savedFormats_;
        fs.ShortDateFormat = "dd.mm.yyyy";
        fs.LongTimeFormat = "hh:nn:ss";
        fs.DateSeparator = '.';
        fs.TimeSeparator = ':';
        nv::SetFormatSettings(fs);
        savedSettings_ = *nv::Settings();
        clock_ = std::make_unique<nv::FixedClock>(Noon());
        // SetClock gets a raw pointer, so clock_ must live until TearDown sets the clock back to
        // null.
        nv::SetClock(clock_.get());
        env_ = std::make_shared<FakeMacroEnvironment>();
        nv::SetMacroEnvironment(env_);
        nv::UDVList.Clear();
    }
    void TearDown() override {
        nv::UDVList.Clear();
        nv::SetMacroEnvironment(nullptr);
        nv::SetClock(nullptr);
        nv::PublishSettings(savedSettings_);
        nv::SetFormatSettings(savedFormats_);
    }

    static nv::TDateTime Noon() { return nv::EncodeDate(2026, 12, 13) + nv::EncodeTime(14, 5, 9); }

    // Changes a copy and publishes it whole. Calls add up, since each starts from the settings
    // published last.
    template <class F>
    void ChangeSettings(F change) {
        nv::TSettings s = *nv::Settings();
        change(s);
        nv::PublishSettings(std::move(s));
    }

    // The same object that SetUp installed, so entries a test adds later are seen by the macros at
    // once.
    std::shared_ptr<FakeMacroEnvironment> env_;

private:
    std::unique_ptr<nv::FixedClock> clock_;
    nv::TFormatSettings savedFormats_;
    nv::TSettings savedSettings_;
};

}  // namespace nvtest
