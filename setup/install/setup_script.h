#pragma once
// The installer script setup.ini of the distribution folder: one entry per line, an operation character,
// a separator and an argument, grouped into components by "[n]" section lines.
#include <string>
#include <vector>

namespace nv::setup {

// The component number of entries before the first section line: they always run.
inline constexpr int kAlwaysComponent = 99;
// Entries beyond this many are not read.
inline constexpr int kMaxSetupEntries = 255;

struct TSetupEntry {
    char Operation = 0;      // '0', '1', '2', 'D', 'I', 'R', 'U'; anything else does nothing
    std::string Argument;    // with the folder macros replaced
    std::string RawArgument; // as the script has it: commands are split into words before the macros
    int Component = kAlwaysComponent;
};

// Every "%DESTDIR%" and "%SRCDIR%" of the text, in any letter case, replaced by the folder. Each
// occurrence of the text as given is replaced once: a folder holding a macro text stays as it is.
std::string ExpandSetupMacros(const std::string& text, const std::string& destination, const std::string& source);

// The entries of a script's text, read by the rules above.
std::vector<TSetupEntry> SetupScript(const std::string& text, const std::string& destination,
                                     const std::string& source);
// The entries of the script file; EInOutError when it cannot be read.
std::vector<TSetupEntry> ReadSetupScript(const std::string& fileName, const std::string& destination,
                                         const std::string& source);

// True when a file or folder name of an entry, taken relative to a folder, leads out of it ("../x",
// "a/../../x"): such an entry reads outside the distribution or writes outside the program folder.
bool SetupNameLeavesFolder(const std::string& name);

// What an entry does in a mode (0 installation, 1 upgrade or repair).
enum class TSetupAction { None, Copy, MakeFolder, Run };
// existsInDestination: the file the entry names is already in the destination (only "0" asks).
TSetupAction SetupEntryAction(char operation, int mode, bool existsInDestination);

// A command line's words as StartProgram splits them, each with the folder macros replaced afterwards,
// so a folder with blanks stays one word.
std::vector<std::string> SetupCommandWords(const std::string& rawCommand, const std::string& destination,
                                           const std::string& source);

}  // namespace nv::setup
