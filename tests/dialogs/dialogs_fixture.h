#pragma once
// Fixture of the editor tests: a fresh program folder, default settings, scripted answers, the global
// lists with three operators ("admin", "local" holding every right, "op1" holding none) written to
// users.lst, and the editors' remembered positions forgotten.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_dialog.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/list_file_reader.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        home_ = std::make_unique<TempHome>();
        nv::TSettings settings;
        // The system-log lines the editors write go into the test's home, not the folder it runs in.
        settings.Norvan.LogFileName = home_->File("nvmonitor.txt");
        nv::PublishSettings(settings);
        nv::SetPrompt(&prompt);
        nv::CreateGlobalLists();
        nv::dialogs::TEditorDialog::ForgetPositions();
        AddUser("admin", "adm", 0x1FFF, "127.0.0.1", "1");
        AddUser("local", "", 0x1FFF);
        AddUser("op1", "pw", 0, "10.0.0.1\r\n10.0.0.2", "01", "Oper One");
        nv::UsersList->SaveToFile(UsersFile());
        nv::CurrentUserID = -1;
        nv::TempUserID = -1;
    }
    void TearDown() override {
        nv::DestroyGlobalLists();
        nv::SetPrompt(nullptr);
        nv::PublishSettings(nv::TSettings());
        home_.reset();
    }
    static void AddUser(const std::string& name, const std::string& password, nv::TUserRights rights,
                        const std::string& addresses = "", const std::string& marks = "",
                        const std::string& fullName = "") {
        nv::TUserRec u;
        u.Name = name;
        u.Password = password;
        u.Rights = rights;
        u.Addresses = addresses;
        u.AddressMarks = marks;
        u.FullName = fullName;
        u.Status = nv::usEnabled;
        nv::UsersList->Add(u, false);
    }
    std::string UsersFile() const { return nv::ProgramFolder() + "users.lst"; }
    std::string File(const std::string& name) const { return nv::ProgramFolder() + name; }
    // The file as Python reads it.
    static QJsonObject ReadBack(const char* reader, const std::string& path) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadListFileJson(reader, path))).object();
    }

    nv::ScriptedPrompt prompt;
    std::unique_ptr<TempHome> home_;
};

// The texts of the messages the prompt was shown, in order.
inline std::vector<std::string> Messages(const nv::ScriptedPrompt& p) {
    std::vector<std::string> out;
    for (const auto& a : p.asked) out.push_back(a.text);
    return out;
}

}  // namespace nvtest
