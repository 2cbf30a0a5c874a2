#pragma once
// Small services around the settings: the program folder, data-file paths, the log-file names of the
// settings, the "HHNNSS" time texts of the scheduler keys, help pages and sound files, and the process-wide
// lists that start-up fills.
#include <memory>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

struct TSettings;

// The folder of the running program, or $NORVANE_HOME when set; always ends in '/'.
std::string ProgramFolder();
// The folder of the HTML help pages: program folder + "help/".
std::string HelpFolder();

// Empty stays empty; a name with a folder part becomes a full path (relative to the current folder); a
// bare name becomes program folder + subFolder + "/" + name when that sub-folder exists, otherwise
// program folder + name.
std::string ResolveDataFilePath(const std::string& name, const std::string& subFolder);
// Drops every '"' from the log and report file names of s and resolves each in the "Logs" sub-folder.
void ResolveLogFileNames(TSettings& s);

// Six characters "HHNNSS" give that time of day; any other length, non-digits or an impossible time give 0.
TDateTime HhnnssToTime(const std::string& text);
std::string TimeToHhnnss(TDateTime time);

// The program plays one sound at a time (paplay, else aplay), without waiting: a sound already playing is
// not cut off and the new one does not start. False for an empty name, a missing file, another sound still
// playing, or when no player could be started.
bool PlaySoundFile(const std::string& fileName);
// Plays the file over and over, starting the player again each time it ends, until StopSoundLoop; the same
// one-sound rule holds. A player that ends with an error ends the loop (it would otherwise spin).
bool PlaySoundLoop(const std::string& fileName);
// Ends the loop and stops the player now playing (by its process id); nothing when no sound plays.
void StopSoundLoop();
// Whether a player started by this program is still running.
bool SoundPlaying();

// The error shown when a help page cannot be opened.
extern const char* const kHelpNotAvailableText;
// Opens a help topic. The topic is what the windows build: the help location followed by
// "::/HTML/mframe.htm#" and the page; the page opens from the help folder in the desktop's browser
// (xdg-open). Returns an empty text on success, else kHelpNotAvailableText for the caller to show.
std::string ShowHelpTopic(const std::string& topic);
// The help location the windows put in front of "::/": the help folder without its trailing '/'.
std::string HelpFile();

// The proxy-bypass list (loaded at start-up from prbypass.lst) and the paging device names. Snapshots:
// any thread reads, the main thread replaces.
std::shared_ptr<const std::vector<std::string>> ProxyBypassList();
void SetProxyBypassList(std::vector<std::string> list);
std::shared_ptr<const std::vector<std::string>> PagingDeviceNames();
void SetPagingDeviceNames(std::vector<std::string> list);

}  // namespace nv
