// A fresh installation made from the distribution `make dist` lays out, by the code the wizard's install
// page runs, then started as the monitor through its real start-up: no box at start, no test list named,
// the operators list there and loaded, and a test added with the Add button and run. Without the lists
// of a fresh program folder the start showed one box of eleven missing files and every operation answered
// that the operators list was removed or damaged.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/lists/user_list.h"
#include "core/model/custom_test.h"
#include "core/model/test_list.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/main_form/main_form.h"
#include "front/ui/main_window.h"
#include "setup/install/setup_wizard_model.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/setup/install/setup_sandbox.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"

namespace {

using nvtest::Note;
namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : "|") + s;
    return out;
}

TEST(NorvanStart, AFreshInstallationStartsWithoutABoxAndItsOperatorAddsAndRunsATest) {
    nvtest::setup::SetupSandbox box;  // HOME, the registry stores and the unit folder of the installation
    nvtest::TempHome home;            // the program folder installed into
    const std::string dist = box.Path("dist");
    nvtest::RunTool("NV_DIST_NO_BUILD=1 bash '" NV_SOURCE_DIR "/scripts/make_dist' '" NV_BUILD_DIR "' '" + dist +
                    "' >/dev/null");
    {
        // "Installation" with the package offered at first, as Install on the confirmation page runs it.
        nv::setup::TWizardModel model(dist + "/", home.Path() + "/");
        model.GoTo(nv::setup::wpConfirm);
        model.Installer.ProgramFile = dist + "/setup";
        model.Installer.Sleep = [](int) {};
        const bool installed = model.Install();
        ASSERT_TRUE(installed) << Joined(model.Installer.Log);
    }
    ASSERT_TRUE(fs::exists(home.File("users.lst")));
    // This user has seen the first-run question of the options already (a question, not a fault).
    fs::create_directories(home.File("config/norvane"));
    nv::WriteFileAtomic(home.File("config/norvane/registry.ini"), "[Software\\Tarnwell\\Norvane 4]\nOptWizardVer=1\n");

    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        nv::TMainForm& form = *nv::MainForm();
        Note("seenAtStart", Joined(driver.seen));
        Note("listFile", form.FListFileName.empty() ? "<none>" : form.FListFileName);
        Note("operators", std::to_string(nv::UsersList ? nv::UsersList->Count() : -1));
        // Add: the new test's dialog, a ping of this computer.
        driver.Then([](QWidget* win) {
            auto* d = qobject_cast<nv::dialogs::TNorvanDlg*>(win);
            Note("dialog", d ? "test properties" : win->windowTitle().toStdString());
            if (!d) {
                if (auto* box = qobject_cast<QMessageBox*>(win)) Note("dialog.text", box->text().toStdString());
                win->close();
                return;
            }
            Note("dialog.method", std::to_string(d->SelectedMethod()));
            d->findChild<QComboBox*>("PingHostEd")->setEditText("127.0.0.1");
            nvtest::SaveShot(*d, "installed_add_test");
            d->OkButton()->click();
        });
        w.findChild<QToolButton*>("AddBtn")->click();
        nv::TTestList& tests = form.Tests();
        Note("tests", std::to_string(tests.Count()));
        // Start: monitoring runs the test.
        if (!form.IsMonitoring()) w.findChild<QToolButton*>("NorvanOnOffBtn")->click();
        Note("monitoring", form.IsMonitoring() ? "on" : "off");
        const auto result = [&tests]() -> int {
            nv::TCustomTest* t = tests.Count() > 0 ? tests.GetTest(0) : nullptr;
            return t ? t->Status : -1;
        };
        nvtest::WaitUntil([&] { const int s = result(); return s > 0 && s != 5 && s != 6; }, 20000);
        Note("status", std::to_string(result()));
        nvtest::SaveShot(w, "installed_main_window");
        // Closing asks to save the new test list: not this time.
        driver.Then([](QWidget* win) {
            auto* box = qobject_cast<QMessageBox*>(win);
            Note("closeQuestion", box ? box->text().toStdString() : win->windowTitle().toStdString());
            QAbstractButton* no = nullptr;
            for (QAbstractButton* b : win->findChildren<QAbstractButton*>())
                if (b->text().remove('&') == "No") no = b;
            if (no) no->click();
            else win->close();
        });
    };
    EXPECT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("seenAtStart"), "");
    EXPECT_EQ(run.Note("listFile"), "<none>");
    EXPECT_EQ(run.Note("operators"), "2");
    EXPECT_EQ(run.Note("dialog"), "test properties") << run.Note("dialog.text");
    EXPECT_EQ(run.Note("dialog.method"), "0");
    EXPECT_EQ(run.Note("tests"), "1");
    EXPECT_EQ(run.Note("monitoring"), "on");
    EXPECT_EQ(run.Note("status"), "1");  // "Host is alive"
    EXPECT_EQ(run.Note("closeQuestion"), "Changes to the TestList have not been saved. Save now?");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

}  // namespace
