#pragma once
// The action kinds at work: a system log that records its lines (the action host), both logging options
// on, and the event loop the action threads hand their lines to. Each kind's test then drives a real
// receiver and compares what it recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"
#include "engine/cycle/synchronize.h"
#include "tests/engine/monitor_fixture.h"

namespace nvtest {

class RecordingSystemLog : public nv::TActionHost {
public:
    std::vector<std::string> Lines;
    nv::TFoldersList* Folders = nullptr;
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(nv::TCustomTest&) override {}
    nv::TFolderRec* FindFolder(int32_t id) override { return Folders ? Folders->FindById(id) : nullptr; }
};

class ActionKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        saved_ = *nv::Settings();
        nv::TSettings s = saved_;
        s.Logging.LogSuccessActions = true;
        s.Logging.LogFailedActions = true;
        nv::PublishSettings(s);
        nv::SetActionHost(&log);
    }
    void TearDown() override {
        // Lines of threads still running must not reach a host that is gone.
        WaitForWorkers();
        nv::SetActionHost(nullptr);
        nv::PublishSettings(saved_);
    }
    // Runs the event loop until the log holds count lines (or the time is up); returns the lines.
    const std::vector<std::string>& WaitForLines(size_t count, int timeoutMs = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (log.Lines.size() < count && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return log.Lines;
    }
    // Runs the event loop until the action threads have all ended.
    void WaitForWorkers(int timeoutMs = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (nv::ProcessWorkers().Running() > 0 && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QCoreApplication::processEvents();
    }
    // The lines after the workers ended.
    const std::vector<std::string>& Settled() {
        WaitForWorkers();
        return log.Lines;
    }

    RecordingSystemLog log;

private:
    nv::TSettings saved_;
};

}  // namespace nvtest
