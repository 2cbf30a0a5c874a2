// The file dialogs of the File menu start in the program folder, whatever folder the process was
// started in, so a bare name typed there lands beside the program's other files.
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>

#include <filesystem>
#include <unistd.h>

#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/settings/settings_helpers.h"
#include "front/ui/main_menu.h"
#include "widgets/qt_prompt.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/modal_driver.h"

namespace nv::testing {
namespace {

class FileDialogFolder : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateGlobalLists();
        TUserRec local;
        local.Name = "local";
        local.Status = usEnabled;
        local.Rights = 0x1FFF;
        UsersList->Add(local, false);
        CurrentUserID = TempUserID = -1;
        SetPrompt(&boxes);
        // The process works somewhere else than the program folder.
        elsewhere = home_->File("elsewhere");
        std::filesystem::create_directories(elsewhere);
        old = std::filesystem::current_path();
        std::filesystem::current_path(elsewhere);
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        SetPrompt(&prompt);
        DestroyGlobalLists();
        MainWindowTest::TearDown();
    }
    QtPrompt boxes;
    std::string elsewhere;
    std::filesystem::path old;
};

TEST_F(FileDialogFolder, OpenSaveAsAppendAndExportStartInTheProgramFolder) {
    AddTest("gateway", 0);
    auto& w = OpenWindow();
    const QString programFolder = QDir(QString::fromStdString(ProgramFolder())).canonicalPath();
    for (const char* item : {"LoadHostList1", "AppendHostList1", "Exportalltests1", "Saveas2"}) {
        SCOPED_TRACE(item);
        nvtest::ModalDriver driver;
        driver.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr) << dialog->windowTitle().toStdString();
            EXPECT_EQ(QDir(files->directory().absolutePath()).canonicalPath(), programFolder);
            if (std::string(item) != "Saveas2") return files->reject();
            // A bare name typed into the box.
            files->selectFile("typed.nvl");
            QMetaObject::invokeMethod(files, "accept");
        });
        form->SetModified(false);  // no save question first
        ui::FindMenuItem(*w.menuBar(), item)->trigger();
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_TRUE(std::filesystem::exists(home_->File("typed.nvl")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/typed.nvl"));
    EXPECT_EQ(std::filesystem::canonical(form->FListFileName), std::filesystem::canonical(home_->File("typed.nvl")));
}

}  // namespace
}  // namespace nv::testing
