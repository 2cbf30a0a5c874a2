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
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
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
#include "tests/support/temp_account.h"
#include "tests/support/temp_home.h"

using namespace nv::setup;
using namespace nvtest::setup;

namespace {

namespace fs = std::filesystem;

// The modes the programs' own writers give the lists of a fresh program folder (written by the tool
// that makes them), by file name.
std::map<std::string, mode_t> WriterModes() {
    nvtest::TempHome home;
    nvtest::RunTool("'" NV_BUILD_DIR "/front/nv_sample_home' '" + home.Path() + "' >/dev/null");
    std::map<std::string, mode_t> modes;
    for (const auto& e : fs::directory_iterator(home.Path()))
        if (e.path().extension() == ".lst") modes[e.path().filename().string()] = ModeOf(e.path().string());
    return modes;
}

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

    // Everything the script copies arrived: a list with the mode the programs' own writers give it, the
    // settings (which hold passwords) 0600, anything else with the distribution's mode.
    const std::map<std::string, mode_t> writers = WriterModes();
    ASSERT_EQ(writers.at("users.lst"), 0600u);
    for (const auto& e : ReadSetupScript(dist + "/setup.ini", dest, dist + "/")) {
        if (e.Operation != '0' && e.Operation != '1') continue;
        EXPECT_EQ(nv::ReadWholeFile(dest + e.Argument), nv::ReadWholeFile(dist + "/" + e.Argument)) << e.Argument;
        const mode_t expected = e.Argument == "norvan.ini"       ? 0600
                                : writers.count(e.Argument) != 0 ? writers.at(e.Argument)
                                                                 : ModeOf(dist + "/" + e.Argument);
        EXPECT_EQ(ModeOf(dest + e.Argument), expected) << e.Argument;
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
    EXPECT_TRUE(uninstall.RemoveUninstallEntry());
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

// Installs from the distribution as the account, in a child process that has become it: the log's lines,
// then the closing message after a line "--box--" (none when nothing failed).
std::string InstallAs(const nvtest::TempAccount& account, const std::string& dist, const std::string& dest) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(account.Gid()) != 0 || ::setuid(account.Uid()) != 0) {
            out = "no switch to the account";
        } else {
            TSetupInstaller in;
            in.Source = dist + "/";
            in.Destination = dest;
            in.ProgramFile = dist + "/setup";
            in.Sleep = [](int) {};
            for (int c : {0, 1, 3, 4, 6}) in.Checked[c] = true;
            std::string box;
            in.ShowWarning = [&box](const std::string& text) { box = text; };
            in.RunSetupScript(0);
            for (const std::string& l : in.Log) out += l + "\n";
            if (!box.empty()) out += "--box--\n" + box;
        }
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

TEST_F(DistInstall, AnOrdinaryUserInstallsFromADistributionRootLaidOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "root lays the distribution out and makes the ordinary user";
    nvtest::TempAccount account("nvinst");
    if (!account.Made()) GTEST_SKIP() << "no account could be made";
    // Laid out by root with the strictest umask: every file is still readable by whoever installs.
    nvtest::RunTool("umask 077; NV_DIST_NO_BUILD=1 bash '" NV_SOURCE_DIR "/scripts/make_dist' '" NV_BUILD_DIR "' '" +
                    dist + "' >/dev/null");
    EXPECT_EQ(ModeOf(dist + "/users.lst"), 0644u);
    EXPECT_EQ(ModeOf(dist + "/Examples"), 0755u);
    // The user reaches the distribution and owns the home the sandbox points HOME and XDG at.
    ::chmod(box.Root().c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(box.Path("home")))
        ASSERT_EQ(::lchown(e.path().c_str(), account.Uid(), account.Gid()), 0) << e.path();
    ASSERT_EQ(::chown(box.Path("home").c_str(), account.Uid(), account.Gid()), 0);
    const std::string home = box.Path("home/norvane4/");

    const std::string out = InstallAs(account, dist, home);
    const std::string log = out.substr(0, out.find("--box--"));
    // Only the service step fails (the unit folder is root's), and the closing message names it alone.
    for (const std::string& line : nv::TextLines(log)) {
        if (line.starts_with("starting norvan /installservice")) {
            EXPECT_NE(line.find("Error: "), std::string::npos) << line;
            EXPECT_NE(line.find(nv::SystemErrorText(EACCES)), std::string::npos) << line;
        } else if (line != "Done") {
            EXPECT_TRUE(line.ends_with(" .. Ok")) << line;
        }
    }
    EXPECT_NE(log.find("copying file users.lst .. Ok\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find("--box--") + 8), SetupErrorsMessage({"starting norvan /installservice"})) << out;
    EXPECT_NE(out.find("Failed:\r  starting norvan /installservice"), std::string::npos) << out;
    // The installed lists are the user's, with their writers' modes, and the operators load.
    const std::map<std::string, mode_t> writers = WriterModes();
    for (const char* list : {"users.lst", "actions.lst", "proxies.lst", "agents.lst", "holidays.lst"}) {
        struct stat st {};
        ASSERT_EQ(::stat((home + list).c_str(), &st), 0) << list;
        EXPECT_EQ(st.st_uid, account.Uid()) << list;
        EXPECT_EQ(st.st_mode & 07777, writers.at(list)) << list;
        EXPECT_EQ(nv::ReadWholeFile(home + list), nv::ReadWholeFile(dist + "/" + list)) << list;
    }
    nv::TUsersList users;
    users.LoadFromFile(home + "users.lst");
    EXPECT_EQ(users.Count(), 2);

    // A distribution laid out as before, its lists readable by root alone: each copy that fails says
    // why, and the closing message names every one of them.
    for (const char* list : {"users.lst", "agents.lst"}) ::chmod((dist + "/" + list).c_str(), 0600);
    const std::string again = InstallAs(account, dist, box.Path("home/second/"));
    for (const char* list : {"users.lst", "agents.lst"}) {
        const std::string line = std::string("copying file ") + list + " .. Error: Cannot open file \"" + dist + "/" +
                                 list + "\": " + nv::SystemErrorText(EACCES) + "\n";
        EXPECT_NE(again.find(line), std::string::npos) << again;
    }
    EXPECT_EQ(again.substr(again.find("--box--") + 8),
              SetupErrorsMessage({"copying file users.lst", "copying file agents.lst", "starting norvan /installservice"}))
        << again;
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
    // The line says why, in the monitor's own words.
    const auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.starts_with("starting norvan /installservice .. Error: Cannot create service");
    });
    std::string all;
    for (const std::string& l : log) all += l + "\n";
    ASSERT_NE(line, log.end()) << all;
    EXPECT_NE(line->find(nv::SystemErrorText(ENOTDIR)), std::string::npos) << *line;
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, SetupErrorsMessage({"starting norvan /installservice"}));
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

TEST_F(DistInstall, AnInstalledTelnetRelayListensOnThisComputersLoopbackOnlyAndAnUpgradeKeepsItsSettings) {
    ASSERT_EQ(Install().back(), "Done");
    EXPECT_EQ(nvtest::RunPython("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                                "c.read(sys.argv[1])\nprint(c['Telnet']['Address'])",
                                {dest + "velmora.ini"}),
              "127.0.0.1");
    // The installed relay as it starts from its folder (no window, its own port 23), in a network
    // namespace of the test's with an address on an interface other than loopback: a telnet client that
    // reaches the computer's network address must find nothing listening.
    if (std::system("unshare -rn true 2>/dev/null") != 0) GTEST_SKIP() << "no network namespace here";
    const std::string run =
        "set -e\n"
        "ip link set lo up\n"
        "ip link add nvtest0 type veth peer name nvtest1\n"
        "ip addr add 10.211.0.1/24 dev nvtest0\n"
        "ip link set nvtest0 up; ip link set nvtest1 up\n"
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$1\" > \"$2\" 2>&1 & pid=$!\n"
        "/usr/bin/python3 - <<'PY'\n"
        "import socket, time\n"
        "def connect(address):\n"
        "    s = socket.socket()\n"
        "    s.settimeout(2)\n"
        "    try:\n"
        "        s.connect((address, 23))\n"
        "        s.recv(1)\n"
        "        return 'accepted'\n"
        "    except ConnectionRefusedError:\n"
        "        return 'refused'\n"
        "    except OSError as e:\n"
        "        return 'accepted' if isinstance(e, socket.timeout) else str(e)\n"
        "    finally:\n"
        "        s.close()\n"
        "loopback = 'refused'\n"
        "for i in range(100):\n"
        "    loopback = connect('127.0.0.1')\n"
        "    if loopback != 'refused': break\n"
        "    time.sleep(0.1)\n"
        "print('loopback', loopback)\n"
        "print('network', connect('10.211.0.1'))\n"
        "PY\n"
        "kill -TERM $pid; st=0; wait $pid || st=$?; echo \"status $st\"\n";
    nv::WriteFileAtomic(box.Path("listen.sh"), run, 0755);
    std::string verdict;
    EXPECT_NO_THROW(verdict = nvtest::RunTool("unshare -rn bash '" + box.Path("listen.sh") + "' '" + dest + "velmora' '" +
                                              box.Path("velmora.out") + "' 2>&1"));
    const std::string said = fs::exists(box.Path("velmora.out")) ? nv::ReadWholeFile(box.Path("velmora.out")) : "";
    EXPECT_EQ(verdict, "loopback accepted\nnetwork refused\nstatus 0\n") << said;

    // The operator opens it to his network; an upgrade keeps his choice.
    nv::WriteFileAtomic(dest + "velmora.ini", "[Telnet]\nAddress=10.211.0.1\nPort=2323\n");
    ASSERT_EQ(Install(1).back(), "Done");
    EXPECT_EQ(nv::ReadWholeFile(dest + "velmora.ini"), "[Telnet]\nAddress=10.211.0.1\nPort=2323\n");
}

TEST_F(DistInstall, AnOrdinaryUserGetsTheReasonOfTheServiceStepAndTheProgramGroupWithTheUninstaller) {
    // As root the installation runs in a child as nobody, whose home the sandbox's is; the units' folder
    // stays root's (as any other user it is made read-only).
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    ::chmod(box.Root().c_str(), 0755);
    ::chmod(box.Units().c_str(), 0555);
    if (root) {
        for (const std::string& mine : {box.Path("home"), dist}) {
            ASSERT_EQ(::chown(mine.c_str(), nobody, nobody), 0);
            for (const auto& e : fs::recursive_directory_iterator(mine))
                ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0) << e.path();
        }
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (root && !(::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0)) {
            out = "no switch to nobody";
        } else {
            // The wizard's run as its Install and Done buttons drive it, with the choices it offers.
            TWizardModel model(dist + "/", DefaultDestination());
            model.Installer.ProgramFile = dist + "/setup";
            model.Installer.Sleep = [](int) {};
            model.Package = 2;
            model.GoTo(wpConfirm);
            model.Install();
            model.Installer.CreateShortcuts(model.DesktopIconChecked(), model.ProgramGroupChecked(), false);
            out = model.Installer.Destination + "\n" + (model.ProgramGroupEnabled() ? "group offered\n" : "no group\n");
            for (const std::string& l : model.Installer.Log) out += l + "\n";
        }
        [[maybe_unused]] auto n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    ::chmod(box.Units().c_str(), 0755);

    const std::string home = box.Path("home/norvane4/");
    ASSERT_EQ(out.rfind(home + "\ngroup offered\n", 0), 0u) << out;
    // The service's line says why and what to do about it.
    const std::string line = "starting norvan /installservice .. Error: Cannot create service";
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string said = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(said.find(nv::SystemErrorText(EACCES)), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with(" (this needs root: run " + home + "norvan /installservice as root later)")) << said;
    EXPECT_FALSE(fs::exists(box.Units() + "/NorvanService.service"));
    // The rest is installed, the group in the user's own menu, with the uninstaller's link that another
    // desktop tool takes for valid, and the entry in the user's own store.
    EXPECT_TRUE(fs::exists(home + "norvan"));
    EXPECT_EQ(nv::ReadWholeFile(home + "UnInstal"), nv::ReadWholeFile(dist + "/setup"));
    for (const char* link : {"UnInstall.desktop", "Norvane.desktop", "Telnet Service.desktop"}) {
        EXPECT_TRUE(fs::exists(box.Group() + link)) << link;
        EXPECT_NO_THROW(nvtest::RunTool("desktop-file-validate '" + box.Group() + link + "' 2>&1")) << link;
    }
    EXPECT_NE(nv::ReadWholeFile(box.Group() + "UnInstall.desktop").find("Exec=" + home + "UnInstal"), std::string::npos);
    EXPECT_EQ(nvtest::RunPython("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
                                "c.optionxform=str\nc.read(sys.argv[1])\n"
                                "print([c[s]['UninstallString'] for s in c.sections() if s.endswith('Norvane 4')])",
                                {box.UserRegistry()}),
              "['" + home + "UnInstal']");
}

}  // namespace
