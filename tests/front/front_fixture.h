/*
 * SetUp points the process-wide prompt and event log at members of the running test, so whatever
 * the tested code asks or logs can be read back from prompt.asked and events.records. Derived
 * fixtures run the base SetUp first and the base TearDown last, around their own steps.
 */
#pragma once
// Fixture of the start-up and controller tests: a fresh program folder, default settings, scripted
// answers, an event log that records, and the process-wide mode flags put back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "front/app_state.h"
#include "platform/event_log.h"
#include "tests/support/temp_home.h"

namespace nv::testing {

class RecordingEventLog : public EventLog {
public:
    // In order of writing; nothing here empties it, so a test that counts entries twice clears it
    // in between.
    std::vector<EventRecord> records;
    void Write(const EventRecord& r) override { records.push_back(r); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.text);
        return out;
    }
};

class FrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<nvtest::TempHome>();
        PublishSettings(TSettings());
        SetSettingsFileName("norvan.ini");
        SetPrompt(&prompt);
        SetEventLog(&events);
        ServiceMode = false;
        ListManagerMode = false;
        MainFormState = 0;
    }
    void TearDown() override {
        // Each test has its own fixture object, so a pointer left set would outlive its target.
        SetPrompt(nullptr);
        SetEventLog(nullptr);
        ServiceMode = false;
        ListManagerMode = false;
        // SetUp leaves these two alone; a request still set would reach the next test.
        TerminateRequested = false;
        RestartRequested = false;
        MainFormState = 0;
        PublishSettings(TSettings());
        home_.reset();
    }
    template <class Fn>
    static void Edit(Fn fn) {
        // fn changes a copy, so fields it leaves alone keep their published values.
        TSettings s = *Settings();
        fn(s);
        PublishSettings(std::move(s));
    }
    std::string Path(const std::string& name) const { return home_->File(name); }
    // Sees only this fixture's prompt, not one a derived fixture sets instead.
    std::vector<std::string> AskedTexts() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }

    std::unique_ptr<nvtest::TempHome> home_;
    ScriptedPrompt prompt;
    RecordingEventLog events;
};

}  // namespace nv::testing
