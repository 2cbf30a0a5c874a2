// The program folder `make run` lays down holds the two operators an installation has, so its window's
// guarded commands work: users.lst read back by Python holds "admin" and "local", and the window opened
// as the program opens it, with the operators read from that file, opens the test dialog from Test > New.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>

#include <filesystem>

#include "core/lists/user_list.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/actions/action_dlg.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/schedules/schedule_form.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"
#include "tests/support/list_file_reader.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

using SampleHomeOperators = TestDialogStartUpFixture;

#if defined(NV_SAMPLE_HOME_PROGRAM)
TEST_F(SampleHomeOperators, MakeRunsFolderHoldsAdminAndLocalAndTestNewWorks) {
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home_->Path() + "'");
    // `make run` puts the port list beside the program, as an installation does.
    std::filesystem::copy_file(NV_SERVICES_LST, home_->File("services.lst"));
    const std::string users = home_->File("users.lst");
    // An independent reader: the records' login names, statuses, rights and passwords.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(nvtest::ReadListFileJson("read_users", users)));
    std::string read;
    for (const QJsonValue& u : doc.object()["users"].toArray())
        read += u["name"].toString().toStdString() + " " + std::to_string(u["status"].toInt()) + " " +
                std::to_string(u["rights"].toInt()) + " [" + u["password"].toString().toStdString() + "]\n";
    EXPECT_EQ(read, "admin 1 8191 []\nlocal 1 8191 []\n");
    EXPECT_EQ(std::filesystem::status(users).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    UsersList->Clear();
    UsersList->LoadFromFile(users);
    CurrentUserID = TempUserID = -1;  // nobody logged in: "local" acts
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    bool opened = false;
    WithDialog([&] { ui::FindMenuItem(*w.menuBar(), "Pingtest2")->trigger(); },
               [&](dialogs::TNorvanDlg& d) {
                   opened = true;
                   EXPECT_EQ(d.SelectedMethod(), 0);
               });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
}
#endif

}  // namespace
}  // namespace nv::testing
