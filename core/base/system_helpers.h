#pragma once
// Operating-system services: error texts, the system's version text and starting programs.
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

namespace nv {

// The system's message for an error code (errno values), at most 199 characters.
std::string SystemErrorText(int code);

// A module's own message table: returns the text for a code, or the empty text when it has none.
using ModuleMessageTable = std::string (*)(int code);
// The module's text when it has one for the code, else the system's; at most 255 characters.
std::string ModuleErrorText(int code, ModuleMessageTable module = nullptr);

// "<system> <major>.<minor>  Build <rest of the release>  <version>", e.g.
// "Linux 6.1  Build 0-18-amd64  #1 SMP ..."; empty when the system does not answer.
std::string WindowsVersionText();

// The account a program is started as.
struct UserToken {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts the program of a command line split into arguments (double quotes group words; no shell
// ever sees it) in directory (empty: the current one). With wait it blocks until the program ends;
// without, the child is reaped in the background. With a token the program runs as that user, which
// needs the right to switch to it (root, or the caller's own ids). Show mode has no effect here.
// Returns whether the process was created; on false errno holds the reason.
bool StartProgram(const std::string& commandLine, const std::string& directory, bool wait, uint16_t showMode,
                  const UserToken* userToken = nullptr);

// StartProgram over arguments already split (argv[0] the program, looked up in PATH).
bool StartProgramArgs(const std::vector<std::string>& args, const std::string& directory, bool wait,
                      const UserToken* userToken = nullptr);

// Starts the program argv[0] (looked up in PATH when it has no "/") with these arguments, in directory
// (empty: the current one; a folder that cannot be entered fails the start), holding only descriptors 0 to
// 2 of ours, as the token's user when given, in a process group of its own when ownGroup
// is set (its id is then the process id). The caller waits for it. Returns the process id, or -1 with
// errno holding the reason.
pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& directory, const UserToken* userToken,
                   bool ownGroup);

// The argument split StartProgram uses: blanks and tabs separate words outside double quotes;
// quotes are removed, "" inside quotes gives one quote character.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The word as a command line holds it: in double quotes (each quote in it doubled) when it is empty or
// holds a blank, tab or quote, so that SplitCommandLine gives it back as one word.
std::string QuoteCommandWord(const std::string& word);

// The program file a start runs for argv[0]: a name without "/" is looked up in PATH (the first
// executable found); any other name, or one found nowhere, is given back as it is.
std::string ResolveProgram(const std::string& name);

}  // namespace nv
