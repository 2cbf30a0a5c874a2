// The distribution `make dist` lays out (scripts/make_dist over this build's programs), installed in a
// sandbox through the wizard's buttons: every step "Ok", the monitor's service from the script's "I" line
// judged by systemd's own tools, the links by desktop-file-validate; and the setup program itself
// started from the distribution folder.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/test_list_file.h"
#include "core/files/test_text_import.h"
#include "core/lists/user_list.h"
#include "core/model/test_list.h"
#include "setup/install/setup_script.h"
#include "setup/install/wizard_form.h"
#include "setup/uninstall/uninstall_model.h"
#include "tests/support/qt_app.h"
#include "tests/setup/install/setup_sandbox.h"
#include "tests/support/run_tool.h"

using namespace nv::setup;
using namespace nvtest::setup;

namespace {

namespace fs = std::filesystem;

class DistInstall : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        nv::SetPrompt(&prompt);
        nvtest::RunTool("NV_DIST_NO_BUILD=1 bash '" NV_SOURCE_DIR "/scripts/make_dist' '" NV_BUILD_DIR "' '" + dist +
                        "' >/dev/null");
    }
    void TearDown() override { nv::SetPrompt(nullptr); }
    // The whole wizard with the third package and the given mode; the log's lines.
    std::vector<std::string> Install(int mode = 0) {
        TWizardModel model(dist + "/", dest);
        model.Installer.ProgramFile = dist + "/setup";
        model.Installer.Sleep = [](int) {};
        TWizardForm form(model);
        form.show();
        (mode == 0 ? form.ModeRadio1 : form.ModeRadio2)->click();
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        EXPECT_EQ(form.Pages->currentIndex(), wpConfirm);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        form.RunCheck->setChecked(false);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        return nv::TextLines(form.LogMemo->toPlainText().toStdString());
    }

    SetupSandbox box;
    std::string dist = box.Path("dist");
    std::string dest = box.Path("opt/norvane4/");
    nv::ScriptedPrompt prompt;
};

TEST_F(DistInstall, EveryStepSucceedsAndTheServiceUnitPassesSystemdsChecks) {
    const auto log = Install();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Done");
    for (size_t i = 0; i + 1 < log.size(); ++i) EXPECT_TRUE(log[i].ends_with(" .. Ok")) << log[i];
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "starting norvan /installservice .. Ok"), log.end());

    // Everything the script copies arrived with the distribution's mode.
    for (const auto& e : ReadSetupScript(dist + "/setup.ini", dest, dist + "/")) {
        if (e.Operation != '0' && e.Operation != '1') continue;
        EXPECT_EQ(nv::ReadWholeFile(dest + e.Argument), nv::ReadWholeFile(dist + "/" + e.Argument)) << e.Argument;
        EXPECT_EQ(ModeOf(dest + e.Argument), ModeOf(dist + "/" + e.Argument)) << e.Argument;
    }
    EXPECT_EQ(ModeOf(dest + "norvan"), 0755u);
    EXPECT_EQ(nv::ReadWholeFile(dest + "UnInstal"), nv::ReadWholeFile(dist + "/setup"));
    // The printable manual is a PDF another reader takes for one.
    const std::string manual = nvtest::RunTool("pdftotext '" + dest + "manual.pdf' -");
    EXPECT_NE(manual.find("Norvane 4 manual"), std::string::npos) << manual;
    EXPECT_NE(manual.find("Removing"), std::string::npos) << manual;

    const std::string unit = box.Units() + "/NorvanService.service";
    const std::string text = nv::ReadWholeFile(unit);
    EXPECT_NE(text.find("ExecStart=\"" + dest + "norvan\" \"/service\"\n"), std::string::npos) << text;
    std::string verdict;
    EXPECT_NO_THROW(verdict = nvtest::RunTool("systemd-analyze verify '" + unit + "' 2>&1"));
    EXPECT_EQ(verdict.find("NorvanService"), std::string::npos) << verdict;
    EXPECT_EQ(nvtest::RunTool("systemctl --root='" + box.Path("root") + "' is-enabled NorvanService.service"),
              "enabled\n");

    for (const std::string& folder : {box.Desktop(), box.Group()})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NO_THROW(nvtest::RunTool("desktop-file-validate '" + e.path().string() + "' 2>&1")) << e.path();
    EXPECT_TRUE(fs::exists(box.Group() + "Telnet Service.desktop"));
    EXPECT_TRUE(fs::exists(box.Group() + "Manual.desktop"));

    // An upgrade runs no "I" line: the installed unit is not touched a second time.
    const auto again = Install(1);
    EXPECT_EQ(std::find(again.begin(), again.end(), "starting norvan /installservice .. Ok"), again.end());
    for (size_t i = 0; i + 1 < again.size(); ++i) EXPECT_TRUE(again[i].ends_with(" .. Ok")) << again[i];
}

TEST_F(DistInstall, TheInstalledUninstallerTakesBackEverythingTheInstallationPutThere) {
    // Install and uninstall meet only through the files, links, keys and units one leaves and the other
    // finds: whatever the installation writes, the uninstaller must know by name.
    const auto log = Install();
    ASSERT_EQ(log.back(), "Done");
    ASSERT_TRUE(fs::exists(box.Units() + "/NorvanService.service"));
    const auto registryText = [&] {
        return nv::ReadWholeFile(::geteuid() == 0 ? box.SystemRegistry() : box.UserRegistry());
    };
    ASSERT_NE(registryText().find("UnInstal"), std::string::npos);

    TUninstallModel uninstall(dest, dest + "UnInstal");
    uninstall.Sleep = [](int) {};
    for (const auto& name : TUninstallModel::ServiceNames()) uninstall.RemoveService(name);
    EXPECT_EQ(uninstall.RemoveProgramGroup(), uninst::kResultOk);
    EXPECT_EQ(uninstall.RemoveDesktopIcon(), uninst::kResultOk);
    EXPECT_TRUE(uninstall.RemoveRegistryKeys());
    EXPECT_EQ(uninstall.RemoveProgramFiles(), uninst::kResultOk);
    ASSERT_TRUE(uninstall.Complete());
    uninstall.Finish();

    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(box.Units() + "/NorvanService.service"));
    EXPECT_FALSE(fs::exists(box.Group()));
    EXPECT_FALSE(fs::exists(box.Desktop() + "Norvane.desktop"));
    EXPECT_EQ(registryText().find("UnInstal"), std::string::npos) << registryText();
    EXPECT_NE(nvtest::RunTool("systemctl --root='" + box.Path("root") + "' is-enabled NorvanService.service 2>&1; true"),
              "enabled\n");
}

TEST_F(DistInstall, AFreshInstallationHasTheListsItNeedsAndAnUpgradeKeepsTheOperatorsOwn) {
    const auto log = Install();
    ASSERT_EQ(log.back(), "Done");
    // Every list the monitor loads at start, and its settings naming no test list yet.
    for (const char* list : {"holidays.lst", "schedule.lst", "Palettes.lst", "MailList.lst", "RepPList.lst",
                             "prbypass.lst", "proxies.lst", "actions.lst", "users.lst", "udvmacro.lst", "agents.lst",
                             "HostName.lst", "norvan.ini"})
        EXPECT_TRUE(fs::exists(dest + list)) << list;
    EXPECT_EQ(ModeOf(dest + "users.lst"), 0600u);  // it holds the operators' passwords
    nv::TUsersList users;
    users.LoadFromFile(dest + "users.lst");
    ASSERT_EQ(users.Count(), 2);
    for (const char* name : {"admin", "local"}) {
        const nv::TUserRec* u = users.FindByName(name);
        ASSERT_NE(u, nullptr) << name;
        EXPECT_EQ(u->Rights, 0x1FFF) << name;
        EXPECT_EQ(u->Password, "") << name;
        EXPECT_EQ(u->Addresses, "127.0.0.1\r\n::1") << name;
    }
    EXPECT_EQ(nvtest::RunPython("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                                "c.read(sys.argv[1])\nprint(repr(c['Norvane']['FileList']))",
                                {dest + "norvan.ini"}),
              "''");

    // The operator edits the operators and a profile; an upgrade replaces the programs and keeps both.
    nv::TUserRec night;
    night.Name = "night";
    night.Password = "s3cret";
    night.Rights = 32;
    users.Add(night, false);
    users.SaveToFile(dest + "users.lst");
    nv::WriteFileAtomic(dest + "prbypass.lst", "*.example.net\n");
    const std::string edited = nv::ReadWholeFile(dest + "users.lst");
    nv::WriteFileAtomic(dest + "norvan", "an older monitor\n", 0755, true);
    const auto again = Install(1);
    ASSERT_EQ(again.back(), "Done");
    EXPECT_EQ(nv::ReadWholeFile(dest + "users.lst"), edited);
    EXPECT_EQ(ModeOf(dest + "users.lst"), 0600u);
    EXPECT_EQ(nv::ReadWholeFile(dest + "prbypass.lst"), "*.example.net\n");
    EXPECT_EQ(nv::ReadWholeFile(dest + "norvan"), nv::ReadWholeFile(dist + "/norvan"));
    // A list the folder lacks is brought on an upgrade too.
    fs::remove(dest + "agents.lst");
    Install(1);
    EXPECT_EQ(nv::ReadWholeFile(dest + "agents.lst"), nv::ReadWholeFile(dist + "/agents.lst"));
    EXPECT_EQ(nv::ReadWholeFile(dest + "users.lst"), edited);
}

TEST_F(DistInstall, TheInstalledMonitorStartsAsAServiceWithoutAnError) {
    ASSERT_EQ(Install().back(), "Done");
    // The installed program itself, in its folder (no NORVANE_HOME), for three seconds, then stopped as
    // systemd stops it. Where no system log is reachable its events come on standard error.
    const std::string run =
        "\"$1\" /service 2> \"$2\" & p=$!; sleep 3; kill -TERM $p; wait $p; echo $?";
    const std::string status =
        nvtest::RunTool("bash -c '" + run + "' run '" + dest + "norvan' '" + box.Path("service.err") + "'");
    const std::string events = nv::ReadWholeFile(box.Path("service.err"));
    EXPECT_EQ(status, "0\n") << events;
    EXPECT_EQ(events.find("Error"), std::string::npos) << events;
    EXPECT_EQ(events.find("Cannot"), std::string::npos) << events;
    if (events.find("events are printed here") != std::string::npos) {
        EXPECT_NE(events.find("NorvanService: Service started"), std::string::npos) << events;
        EXPECT_NE(events.find("NorvanService: Service stopped"), std::string::npos) << events;
    }
}

TEST_F(DistInstall, TheSizesShownAreWhatTheInstallationCopies) {
    TWizardModel model(dist + "/", dest);
    model.Package = 2;
    model.GoTo(wpConfirm);
    const std::string summary = model.SummaryText();
    Install();
    // Measured apart from the installer: every file of the program folder that came from the
    // distribution (the uninstaller, the logs and what the programs write are not copies), each rounded
    // up to a Kb.
    const std::string measured = nvtest::RunPython(
        "import os,sys\ndest,dist=sys.argv[1],sys.argv[2]\nkb=0\n"
        "for root,dirs,files in os.walk(dest):\n"
        "  for f in files:\n"
        "    rel=os.path.relpath(os.path.join(root,f),dest)\n"
        "    if os.path.isfile(os.path.join(dist,rel)): kb+=(os.path.getsize(os.path.join(root,f))+1023)//1024\n"
        "print('%d,%d Mb' % (kb,(kb+1023)//1024))",
        {dest, dist});
    const size_t comma = measured.find(',');
    const long long kb = std::stoll(measured.substr(0, comma));
    EXPECT_GT(kb, 10000);  // the programs are megabytes
    EXPECT_EQ(summary, " (5 component(s) selected. Total size: " + GroupThousands(kb) + " Kb)");
    EXPECT_EQ(model.PackageSizeText(2), measured.substr(comma + 1));
    // The agent and the web front end are not in the distribution: not included, never installed.
    EXPECT_EQ(model.ComponentSizeText(2), "not included");
    EXPECT_EQ(model.ComponentSizeText(5), "not included");
    EXPECT_FALSE(model.Checked[2] || model.Checked[5]);

    // The packages and the components as the operator sees them for this distribution.
    TWizardModel shown(dist + "/", dest);
    TWizardForm form(shown);
    form.show();
    QTest::mouseClick(form.NextBtn, Qt::LeftButton);
    nvtest::SaveShot(form, "setup_dist_packages");
    form.PackageButtons[kCustomPackage]->click();
    QTest::mouseClick(form.NextBtn, Qt::LeftButton);
    ASSERT_EQ(form.Pages->currentIndex(), wpComponents);
    EXPECT_EQ(form.SummaryLabel->text().toStdString(), summary);
    nvtest::SaveShot(form, "setup_dist_components");
}

TEST_F(DistInstall, TheInstalledExamplesLoadAndImportWithoutErrors) {
    Install();
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    ASSERT_NO_THROW(nv::LoadTestListFile(dest + "Examples/sample.nvl", folders, tests, false));
    EXPECT_GT(tests.Count(), 0);
    nv::TTestList imported;
    std::vector<std::string> problems;
    const int errors = nv::ImportTestsFromFile(
        dest + "Examples/hosts.txt", imported, tests,
        [&](const std::string& text, bool isError) { if (isError) problems.push_back(text); }, folders);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(imported.Count(), 2);
}

TEST_F(DistInstall, AServiceThatCannotBeInstalledFailsTheInstallation) {
    // Where the units cannot be written (as an ordinary user, /etc/systemd/system), the "I" line's
    // program ends with an error, and that is the installation's "Error".
    PutFile(box.Path("no-units"), "", 0644);
    ::setenv("NORVANE_UNIT_DIR", box.Path("no-units/system").c_str(), 1);
    const auto log = Install();
    EXPECT_NE(std::find(log.begin(), log.end(), "starting norvan /installservice .. Error"), log.end());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, kSetupErrorsWarning);
}

TEST_F(DistInstall, TheSetupProgramStartsTheWizardFromTheDistributionFolder) {
    // The real program under its own name: it shows the splash and the wizard and waits for the
    // operator; it must still be running, not ended by a failure, and end on SIGTERM.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = dist + "/setup";
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 150 && ended == 0; ++i) {
        ::usleep(10000);
        ended = ::waitpid(pid, &status, WNOHANG);
    }
    EXPECT_EQ(ended, 0) << "setup ended with status " << status;
    if (ended == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    // Nothing was installed without the operator.
    EXPECT_FALSE(fs::exists(dest));
}

}  // namespace
