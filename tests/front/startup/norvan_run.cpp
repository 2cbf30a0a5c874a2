/*
 * Runs the monitor in a forked child process, so that each run has its own environment, home
 * folder and exit code. The child wraps the functions that create the application and open its
 * windows; once a window is open, a timer calls the test's hook and then closes the window. Hooks
 * report through Note, which appends to a file in the home, and after the child ends the parent
 * reads that file into Notes. A home is therefore prepared first, then run, then checked. The
 * remaining helpers drive the child's windows with real X input or compare notes and files with
 * expected results.
 */
#include "tests/front/startup/norvan_run.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "dialogs/install_editor_slots.h"
#include "front/startup.h"
#include "front/ui/main_window.h"
#include "front/ui/main_window_face.h"
#include "front/ui/nvl_window.h"
#include "front/ui/test_list_model.h"
#include "core/model/test_classes.h"
#include "front/ui/main_menu.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_input.h"

namespace nvtest {
namespace {

// Set only in the child, right after the fork, so Note belongs in hooks and not in the test body.
std::string g_notesFile;
// Serves as both user and group id. HandOverHome gives the files to it and Run switches the child
// to it, so the two must agree for the child to write in its home.
constexpr uid_t kNobody = 65534;

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : "|") + s;
    return out;
}

// Ends the run once the hook has looked: the window's own close, then the event loop.
void CloseAndQuit(QWidget& window, ModalDriver* driver) {
    // Taken before the close, so these notes cover the boxes met up to the end of the hook.
    if (driver) {
        Note("modal.seen", Joined(driver->seen));
        Note("modal.unexpected", Joined(driver->unexpected));
        Note("modal.unexpectedTexts", Joined(driver->unexpectedTexts));
    }
    // A refused close leaves the event loop running; unless something else ends the child, Run
    // kills it at the time limit.
    if (window.close()) QCoreApplication::quit();
    else Note("close", "refused");
}

}  // namespace

// Line breaks become the two-character texts \n and \r, which keeps each note on one line of the
// file; expected values must be written with these escapes. The stream is closed within the
// statement, so a note already written survives _exit or a kill.
void Note(const std::string& key, const std::string& value) {
    std::string v;
    for (const char c : value) v += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    std::ofstream(g_notesFile, std::ios::app) << key << '\t' << v << '\n';
}

// The condition is tested before the clock, so one that already holds returns true at once, even
// with ms of 0. Events are processed between tests, which lets the window react; a condition that
// is constantly false thus makes a pause in which the program still works. A handler that blocks
// inside processEvents can stretch the wait past ms.
bool WaitUntil(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void PrepareHome(const TempHome& home, const std::vector<IniEntry>& settings) {
    // A home that already has its program files, from an installation or an earlier run, keeps
    // them.
    if (!std::filesystem::exists(home.File("users.lst")))
        RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "'");
    std::filesystem::create_directories(home.File("config/norvane"));
    std::ofstream(home.File("config/norvane/registry.ini")) << "[Software\\Tarnwell\\Norvane 4]\nOptWizardVer=1\n";
    std::vector<IniEntry> all = {{"Norvan", "CheckInternetConnection", "0"},
                                 {"Environ", "ErrorHandlerMode", "1"},
                                 {"Environ", "StartStopMode", "1"},
                                 {"Environ", "FileLoadMode", "0"}};
    // A setting with the section and key of a default replaces it, any other is added.
    // XcbRunOfList, for example, turns FileLoadMode from 0 to 1 and adds LoadFileName.
    for (const IniEntry& e : settings) {
        bool replaced = false;
        for (IniEntry& a : all)
            if (a.Section == e.Section && a.Key == e.Key) a.Value = e.Value, replaced = true;
        if (!replaced) all.push_back(e);
    }
    // Written into the file as it is (keeping what earlier runs saved there), one section at a time.
    std::map<std::string, std::vector<IniEntry>> sections;
    for (const IniEntry& e : all) sections[e.Section].push_back(e);
    std::ostringstream py;
    // Without optionxform=str the parser would write the keys in lower case; interpolation=None
    // keeps a percent sign in a value literal.
    py << "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
          "c.optionxform=str\nc.read(sys.argv[1])\n";
    for (const auto& [section, entries] : sections) {
        py << "c.has_section('" << section << "') or c.add_section('" << section << "')\n";
        // Names and values are placed in Python string literals as they are, so they must hold no
        // single quote, backslash or line break.
        for (const IniEntry& e : entries) py << "c.set('" << section << "','" << e.Key << "','" << e.Value << "')\n";
    }
    py << "c.write(open(sys.argv[1],'w'),space_around_delimiters=False)\n";
    std::ofstream(home.File("prepare.py")) << py.str();
    RunTool("python3 '" + home.File("prepare.py") + "' '" + home.File("norvan.ini") + "'");
}

// The child inherits DISPLAY from the test process, so a VirtualDisplayForRuns must be alive while
// the returned run is executed.
NorvanWindowRun XcbRunOfList(const TempHome& home, const std::string& list) {
    PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                       {"Environ", "LoadFileName", list},
                       {"Misc", "PromptBeforeExit", "0"}});
    NorvanWindowRun run(home);
    run.Platform = "xcb";
    return run;
}

// Takes the first system.txt found at any depth, and returns an empty string when there is none.
std::string SystemLogOf(const TempHome& home) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.Path()))
        if (e.is_regular_file() && e.path().filename() == "system.txt") return nv::ReadWholeFile(e.path().string());
    return {};
}

std::string DamagedListSavedLine(const std::string& file, const std::string& what, const std::string& copy) {
    return "The damaged list file \"" + file + "\" was saved " + what + "; its former bytes are kept in \"" + copy +
           "\"";
}

// Returns the bytes as written, to be compared later with the kept copy or the untouched file.
std::string WriteListCutAfterItsTwelfthTest(const std::string& path) {
    RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + path + "' 8 12");
    return nv::ReadWholeFile(path);
}

// The doubled backslashes are intended: the text is compared with a note, in which Note has
// already escaped the line breaks.
std::string CutListQuestionNote(const std::string& path, size_t bytes) {
    return "Error|Cannot load TestList from file \"" + path +
           "\"\\rCannot read list of tests. File may be damaged\\r\\nRead: all " + std::to_string(bytes) +
           " bytes of the file, which hold 4 folders and 12 of the 38 tests it announces.\\r\\n\\r\\nOnly 12 tests "
           "was loaded\\r\\nDo you want to see saved tests";
}

int TestRowsOf(nv::ui::TMainWindow& w) {
    int rows = 0;
    // A first column that ends in a backslash marks a row that is not counted as a test.
    for (int row = 0; row < w.ListModel().rowCount(); ++row)
        if (!w.ListModel().index(row, 0).data().toString().endsWith('\\')) ++rows;
    return rows;
}

namespace {

// Only the last extension is replaced: "a/list.nvl" gives "a/list.damaged.~nv".
std::string DamagedCopyOf(const std::string& path) {
    return std::filesystem::path(path).replace_extension(".damaged.~nv").string();
}

}  // namespace

// Expects that the shortened list was saved over the file during the run: the former bytes are in
// the damaged copy, and the file itself reads as 12 tests. The hook must have noted title, rows
// and "save before".
void ExpectCutListKept(const NorvanWindowRun& run, const std::string& path, const std::string& original) {
    EXPECT_EQ(run.Note("title"), "YQ-Norvane  [" + path + "]");
    EXPECT_EQ(run.Note("rows"), "12");
    EXPECT_EQ(run.Note("save before"), "enabled");
    EXPECT_EQ(nv::ReadWholeFile(DamagedCopyOf(path)), original);
    EXPECT_EQ(ReadNvlWithPython(path).size(), 12u);
}

// The counterpart of ExpectCutListKept: nothing was saved, so the file keeps its bytes and no
// damaged copy exists.
void ExpectCutListRefused(const NorvanWindowRun& run, const std::string& path, const std::string& original) {
    EXPECT_EQ(run.Note("title"), "YQ-Norvane  [new list]");
    EXPECT_EQ(run.Note("rows"), "0");
    EXPECT_EQ(nv::ReadWholeFile(path), original);
    EXPECT_FALSE(std::filesystem::exists(DamagedCopyOf(path)));
}

// Call it after the home is filled and before an Unprivileged run. Only root can give files away,
// so for other users it does nothing. lchown changes a symbolic link itself and not its target.
void HandOverHome(const TempHome& home) {
    if (::geteuid() != 0) return;
    (void)!::chown(home.Path().c_str(), kNobody, kNobody);
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.Path()))
        (void)!::lchown(e.path().c_str(), kNobody, kNobody);
}

// True means that the child ended within TimeLimitSeconds, not that it succeeded; ExitCode tells
// that. If the fork fails, ExitCode and Notes keep their former values.
bool NorvanWindowRun::Run(const std::vector<std::string>& args) {
    const std::string notes = home_.File("notes.txt");
    // Note appends, so notes of an earlier run in the same home would otherwise be read again.
    std::filesystem::remove(notes);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        g_notesFile = notes;
        ::setenv("NORVANE_HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
        ::setenv("NORVANE_REGISTRY", home_.File("registry.ini").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", Platform.c_str(), 1);
        if (Platform == "offscreen") ::setenv("DISPLAY", ":nv-offscreen", 1);  // windows are shown (drawn off screen)
        // The groups are dropped before the user, since after setuid the process may no longer
        // change them. A failure ends the child with 126, which the test sees as ExitCode.
        if (Unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        // Static, so the lambdas below use it without capturing it and see the driver that
        // CreateApplication sets later.
        static ModalDriver* driver = nullptr;
        nv::dialogs::InstallEditorSlots();
        nv::TWindowFace face = nv::ui::MainWindowFace();
        // The original function is captured by value and called first by its replacement, so the
        // real start-up still takes place; the two window functions below follow the same pattern.
        const auto create = face.CreateApplication;
        face.CreateApplication = [this, create](int& argc, char** argv) {
            auto app = create(argc, argv);
            driver = new ModalDriver;  // lives as long as the process
            // Given here, the steps are already in place for a box that appears before a window is
            // open.
            if (ModalSteps) ModalSteps(*driver);
            return app;
        };
        const auto open = face.OpenMainWindow;
        face.OpenMainWindow = [this, open](nv::TMainForm& form) {
            std::shared_ptr<void> w = open(form);
            auto* window = static_cast<nv::ui::TMainWindow*>(w.get());
            // The hook runs from the event loop, after the opening function has returned. With the
            // window as context object, the timer does not fire if the window is destroyed first.
            QTimer::singleShot(200, window, [this, window] {
                if (OnMainWindow) OnMainWindow(*window, *driver);
                CloseAndQuit(*window, driver);
            });
            return w;
        };
        const auto manager = face.OpenListManager;
        face.OpenListManager = [this, manager]() {
            std::shared_ptr<void> w = manager();
            // The void pointer is cast to the concrete window type before it becomes a QWidget
            // pointer; a direct cast would skip the base class address adjustment.
            QWidget* window = static_cast<nv::ui::TNVLWindow*>(w.get());
            QTimer::singleShot(200, window, [this, window] {
                if (OnListManager) OnListManager(*window, *driver);
                CloseAndQuit(*window, driver);
            });
            return w;
        };
        nv::SetWindowFace(face);
        std::vector<std::string> words{"norvan"};
        words.insert(words.end(), args.begin(), args.end());
        // The pointers refer into words, which must not change from here on. The closing null is
        // not counted in argc: with no args, argc is 1.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // The child leaves through _exit, so exit handlers and static destructors copied from the
        // test process do not run in it.
        const int rc = nv::RunNorvan(static_cast<int>(words.size()), argv.data());
        ::_exit(rc);
    }
    int status = 0;
    bool ended = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds); std::chrono::steady_clock::now() < end;) {
        // WNOHANG keeps the wait from blocking, so the time limit holds even when the child hangs.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The second, blocking wait reaps the killed child and fills status, giving an ExitCode of 128
    // + 9 = 137.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Notes.clear();
    std::ifstream in(notes);
    for (std::string line; std::getline(in, line);) {
        // Split at the first tab, so a value may contain tabs but a key may not. When a key was
        // noted twice, the later value stays.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) Notes[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return ended;
}

// Without xdotool or a display name the object stays unusable and DISPLAY is untouched, which lets
// tests skip.
VirtualDisplayForRuns::VirtualDisplayForRuns(const std::string& screen) {
    if (!std::filesystem::exists("/usr/bin/xdotool")) return;
    auto display = std::make_shared<VirtualDisplay>(screen);
    if (display->Name().empty()) return;
    const char* old = std::getenv("DISPLAY");
    hadDisplay_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    oldDisplay_ = old ? old : "";
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    display_ = display;
    usable_ = true;
}

VirtualDisplayForRuns::~VirtualDisplayForRuns() {
    if (!usable_) return;
    // A DISPLAY that was set but empty is restored as empty, and one that was absent is removed
    // again.
    if (hadDisplay_)
        ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// Activation under X is asynchronous and may be ignored, so it is requested up to 20 times with
// 500 ms for each, about 10 seconds after the window is visible.
bool ActivateOnDisplay(QWidget& window) {
    WaitUntil([&] { return window.isVisible(); }, 5000);
    for (int attempt = 0; attempt < 20; ++attempt) {
        window.raise();
        window.activateWindow();
        if (WaitUntil([&] { return QApplication::activeWindow() == &window; }, 500)) return true;
    }
    return false;
}

// The item is matched by object name, not by its visible text. True means that the popup closed
// after the click; it says nothing about the result of the command.
bool ClickMenuItem(QMenuBar& bar, const char* menu, const char* item) {
    QAction* top = nv::ui::FindMenuItem(bar, menu);
    if (!top || !top->menu()) return false;
    XClick(bar.mapToGlobal(bar.actionGeometry(top).center()));
    QMenu* popup = top->menu();
    if (!WaitUntil([popup] { return popup->isVisible(); }, 5000)) return false;
    WaitUntil([] { return false; }, 200);  // the popup placed and drawn
    for (QAction* a : popup->actions())
        if (a->objectName() == item) {
            XClick(popup->mapToGlobal(popup->actionGeometry(a).center()));
            return WaitUntil([popup] { return !popup->isVisible(); }, 5000);
        }
    // An open popup would catch the clicks that follow, so it is closed when the item is not
    // found.
    popup->close();
    return false;
}

// Does nothing unless NORVANE_UI_SHOTS names a folder. It captures the root window, so popups and
// other windows on the display are included.
void Screenshot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_UI_SHOTS");
    if (!folder || !*folder) return;
    WaitUntil([] { return false; }, 300);  // the last changes drawn
    RunTool("timeout 20 import -window root '" + std::string(folder) + "/" + name + ".png'");
}

// Rows without a test are passed over. With duplicate titles each match is clicked and the last
// stays selected; with no match the selection is unchanged.
void SelectTest(nv::ui::TMainWindow& w, const std::string& title) {
    QTableView& list = w.HostList();
    for (int r = 0; r < w.ListModel().rowCount(); ++r) {
        nv::TCustomTest* t = w.ListModel().TestAt(r);
        if (!t || t->Title != title) continue;
        XClick(list.viewport()->mapToGlobal(list.visualRect(w.ListModel().index(r, 0)).center()));
        WaitUntil([&list, r] { return list.currentIndex().row() == r; }, 5000);
    }
}

void EditTest(nv::ui::TMainWindow& w, const std::string& title) {
    SelectTest(w, title);
    Note(title + ".menu", ClickMenuItem(*w.menuBar(), "Test1", "Edit1") ? "yes" : "no");
    // Waits up to a minute for a dialog opened by the command to be gone, so that the caller's
    // next input reaches the main window.
    WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000);
}

}  // namespace nvtest
