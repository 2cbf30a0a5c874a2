#pragma once
// What the action editor's tests share: the program's lists holding the templates, schedules and
// folders that actions.lst files of the fixture's "edit" mode refer to, a scripted prompt, and the
// dialog on the offscreen platform.
#include <gtest/gtest.h>

#include <QPushButton>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/prompt.h"
#include "core/lists/global_lists.h"
#include "core/lists/mail_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "dialogs/actions/action_dlg.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class ActionDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        saved_ = *nv::Settings();
        nv::TSettings settings = saved_;
        // The system-log lines the editors write go into the test's home, not the folder it runs in.
        settings.Norvan.LogFileName = home.File("nvmonitor.txt");
        nv::PublishSettings(settings);
        nv::CreateGlobalLists();
        for (int id = 1; id <= 3; ++id) {
            nv::TMailRec m;
            m.Name = "Template " + std::to_string(id);
            m.ID = id;
            nv::MailsList->Add(m, true);
        }
        for (const char* name : {"Work hours", "Nights", "Weekends"}) nv::SchedulesList->AddNew(name);
        auto* root = new nv::TFolderRec;
        nv::InitRootFolder(*root);
        folders.AddRec(root, true);
        for (int id = 1; id <= 3; ++id) {
            auto* f = new nv::TFolderRec;
            f->Name = "Folder " + std::to_string(id);
            f->Id = id;
            f->ParentId = 0;
            folders.AddRec(f, true);
        }
        nv::SetPrompt(&prompt);
        dlg = std::make_unique<nv::TActionDlg>(nullptr, &folders);
        dlg->SetMasterActions({{"Bad zero", 0}, {"Bad one", 1}, {"Bad two", 2}});
    }
    void TearDown() override {
        dlg.reset();
        nv::SetPrompt(nullptr);
        folders.Clear(true);
        nv::DestroyGlobalLists();
        nv::PublishSettings(saved_);
    }

    // Presses OK; true when the dialog closed with OK.
    bool PressOk() {
        dlg->setResult(0);
        dlg->findChild<QPushButton*>("OKBtn")->click();
        return dlg->result() == QDialog::Accepted;
    }
    std::string LastMessage() const { return prompt.asked.empty() ? "" : prompt.asked.back().text; }

    TempHome home;
    nv::TSettings saved_;
    nv::ScriptedPrompt prompt;
    nv::TFoldersList folders;
    std::unique_ptr<nv::TActionDlg> dlg;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace nvtest
