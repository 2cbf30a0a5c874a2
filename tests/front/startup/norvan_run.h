#pragma once
// The monitor's real start-up (RunNorvan with the program's windows and editors, on Qt's offscreen
// platform) run in a child process on a temporary program folder. Inside the child a driver answers
// the modal windows as they come (the start-up's and those the hooks' commands open), a hook looks at
// the main window (or the list manager's) once it is open, and everything seen is noted in a file that
// the test reads after the child has ended. The test process itself never creates a Qt object, so each
// run starts from nothing, as the program does.
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/modal_driver.h"
#include "tests/support/temp_home.h"

class QMenuBar;

namespace nv::ui {
class TMainWindow;
}

namespace nvtest {

class NorvanWindowRun {
public:
    explicit NorvanWindowRun(const TempHome& home) : home_(home) {}

    // Given the driver right after the application object exists: steps for the modal windows in the
    // order they will come.
    std::function<void(ModalDriver&)> ModalSteps;
    // Once the main window is open, with the driver for the modal windows its commands open; the run
    // closes the window afterwards (its close query and layout saving run as at a user's close).
    std::function<void(nv::ui::TMainWindow&, ModalDriver&)> OnMainWindow;
    // The same for the list manager's window ("/nvlmanager").
    std::function<void(QWidget&, ModalDriver&)> OnListManager;

    // Run as a user whom file permissions bind: as root the child becomes nobody (65534) before the
    // program starts; the program folder must be that user's then (HandOverHome).
    bool Unprivileged = false;

    // The Qt platform of the child: offscreen, or "xcb" on the display the test's DISPLAY names (where a
    // real window system's view of the windows matters).
    std::string Platform = "offscreen";

    // How long a run may take before it is killed.
    int TimeLimitSeconds = 90;
    // Runs the program with args; false when it did not end within the time limit (then killed).
    bool Run(const std::vector<std::string>& args);
    int ExitCode = -1;
    // What the child noted (Note), and the titles of the modal windows it saw ("modal.seen", joined
    // by "|") and of those no step was left for ("modal.unexpected").
    std::map<std::string, std::string> Notes;
    std::string Note(const std::string& key) const {
        const auto it = Notes.find(key);
        return it == Notes.end() ? "<none>" : it->second;
    }

private:
    const TempHome& home_;
};

// In the child: notes a value for the test.
void Note(const std::string& key, const std::string& value);
// In the child: runs the event loop until cond holds; false after ms milliseconds.
bool WaitUntil(const std::function<bool()>& cond, int ms = 10000);

// A virtual X display (Xvfb) named in DISPLAY while the object lives, for runs with Platform "xcb": the
// windows on a real window system, driven by real pointer and key events, on a screen of the given size
// ("1280x1024x24"). Usable() is false when Xvfb or xdotool is missing (the test skips).
class VirtualDisplayForRuns {
public:
    explicit VirtualDisplayForRuns(const std::string& screen = "1024x768x24");
    ~VirtualDisplayForRuns();
    VirtualDisplayForRuns(const VirtualDisplayForRuns&) = delete;
    VirtualDisplayForRuns& operator=(const VirtualDisplayForRuns&) = delete;
    bool Usable() const { return usable_; }

private:
    std::shared_ptr<void> display_;
    bool usable_ = false;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

// In the child on a virtual display: makes the window the active one (the window system's input focus);
// false when it did not become so.
bool ActivateOnDisplay(QWidget& window);
// In the child on a virtual display: opens the menu of the menu bar's item `menu` with a real click and
// clicks its item `item` (object names, e.g. "File1", "Save1"); false when the menu did not open or the
// item is not in it.
bool ClickMenuItem(QMenuBar& bar, const char* menu, const char* item);
// In the child on a virtual display: selects the list's test of that title with a click on its row.
void SelectTest(nv::ui::TMainWindow& w, const std::string& title);
// In the child on a virtual display: selects the list's test of that title with a click on its row and
// opens its editor from the menu (noted under "<title>.menu"); returns once no modal window is left open.
void EditTest(nv::ui::TMainWindow& w, const std::string& title);

// In the child on a virtual display: a picture of the whole screen as name.png in the folder
// NORVANE_UI_SHOTS names (nothing when it is not set), to look at what a run showed.
void Screenshot(const std::string& name);

// Gives the program folder and everything in it to the user an unprivileged run becomes (as root).
void HandOverHome(const TempHome& home);

// A settings file entry: section, key, value.
struct IniEntry {
    std::string Section, Key, Value;
};

// A program folder for the runs: the sample lists (the operator "local" with every right), the user's
// first-run mark set, and norvan.ini with the given entries over what keeps start-up quiet on a machine
// without network (no Internet check, start-up problems ignored, monitoring not started, no list file).
void PrepareHome(const TempHome& home, const std::vector<IniEntry>& settings);

// A run on the virtual display (Platform "xcb") of a program folder made by PrepareHome that loads the
// list file at start-up and ends without asking.
NorvanWindowRun XcbRunOfList(const TempHome& home, const std::string& list);

// The system log's text in the program folder (wherever the settings put it there), empty without one.
std::string SystemLogOf(const TempHome& home);

// The system log's line of a damaged list's save: what the save wrote, as the line says it ("with the 12
// tests read"), and the copy that keeps the file's former bytes.
std::string DamagedListSavedLine(const std::string& file, const std::string& what, const std::string& copy);

// The independent generator's list of 38 tests broken off after its twelfth test, written at path;
// returns its bytes.
std::string WriteListCutAfterItsTwelfthTest(const std::string& path);

// The question the start-up asks about that list at path, bytes long, as a note shows it: the box's
// caption, "|", and its text (a line break as the characters \r\n).
std::string CutListQuestionNote(const std::string& path, size_t bytes);

// In the child: how many of the main window's rows are tests (a folder's row ends with its path's
// backslash).
int TestRowsOf(nv::ui::TMainWindow& w);

// What a run that noted the main window's title ("title") and its rows of tests ("rows", TestRowsOf)
// shows after the answer to that question about the list at path, its bytes before the run original.
// Yes: the twelve under the file's name, the File menu's Save enabled before anything changed ("save
// before"), and once saved, the former bytes kept beside the list in "<name>.damaged.~nv" and the twelve
// on disk (read by the independent reader).
void ExpectCutListKept(const NorvanWindowRun& run, const std::string& path, const std::string& original);
// No: a new list without tests, the file as it was and no copy of it beside it.
void ExpectCutListRefused(const NorvanWindowRun& run, const std::string& path, const std::string& original);

}  // namespace nvtest
