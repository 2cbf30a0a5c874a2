/*
 * Opens a log by the viewer mode set for its kind. OpenLogFile leaves mode 0 to the caller, hands
 * the file to xdg-open in mode 1 and otherwise runs the configured command through
 * RunViewerCommand. That one splits the command into words, puts in the file name and tries
 * several start folders in turn. The cause of a failure travels in errno up to the message, so
 * calls added in between must preserve it.
 */
#include "front/main_form/log_opening.h"

#include <cerrno>

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings.h"

namespace nv {

namespace {

// Changes A to Z only and keeps the length, so offsets found in the result also fit the original
// text.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The comparison is exact: PrivateLogKind lowers the name first and passes lower-case endings.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// A kind other than 0 or 2 is treated as text.
int ViewerModeOfKind(int kind) {
    const auto& v = Settings()->LogViewers;
    switch (kind) {
        case 0: return v.HTMLViewerMode;
        case 2: return v.DBFViewerMode;
        default: return v.TextViewerMode;
    }
}

int PrivateLogKind(const std::string& fileName) {
    const std::string lower = Lower(fileName);
    if (EndsWith(lower, ".htm") || EndsWith(lower, ".html")) return 0;
    if (EndsWith(lower, ".dbf")) return 2;
    return 1;
}

std::string ReplaceLogMacro(const std::string& text, const std::string& fileName) {
    static const std::string kMacro = "%log%";
    const std::string lower = Lower(text);
    std::string out;
    size_t from = 0;
    // "view %LOG% -r" with "/a.log": at is 5, out becomes "view /a.log", from moves to 10 and the
    // rest " -r" is appended below. The search runs over the original text, so a macro inside
    // fileName is not replaced again.
    for (size_t at; (at = lower.find(kMacro, from)) != std::string::npos; from = at + kMacro.size())
        out += text.substr(from, at - from) + fileName;
    return out + text.substr(from);
}

std::vector<std::string> ViewerCommandWords(const std::string& command, const std::string& fileName) {
    std::vector<std::string> words;
    for (const std::string& w : SplitCommandLine(command)) words.push_back(ReplaceLogMacro(w, fileName));
    return words;
}

// Gives three entries, in the order of trying; a text without a slash yields an empty one.
std::vector<std::string> ViewerCommandFolders(const std::string& command, const std::string& fileName) {
    const std::vector<std::string> words = ViewerCommandWords(command, fileName);
    std::vector<std::string> folders = {FolderOf(ReplaceLogMacro(command, fileName))};
    folders.push_back(words.empty() ? std::string() : FolderOf(words.front()));
    folders.push_back(std::string());
    return folders;
}

bool RunViewerCommand(const std::string& command, const std::string& fileName) {
    const std::vector<std::string> words = ViewerCommandWords(command, fileName);
    if (words.empty() || words.front().empty()) {
        // Nothing has been started here, so errno is set by hand for the caller's message.
        errno = ENOENT;
        return false;
    }
    int err = ENOENT;
    for (const std::string& folder : ViewerCommandFolders(command, fileName)) {
        if (StartProgramArgs(words, folder, false)) return true;
        // Saved at once, before another call can change errno; after several failures the last one
        // is reported.
        err = errno;
    }
    errno = err;
    return false;
}

TLogOpen OpenLogFile(const std::string& fileName, int kind) {
    const auto& v = Settings()->LogViewers;
    const int mode = ViewerModeOfKind(kind);
    if (mode == 0) return TLogOpen::BuiltInViewer;
    bool ok;
    if (mode == 1) {
        // The desktop's handler for the file, started without a shell.
        ok = StartProgramArgs({"xdg-open", fileName}, {}, false);
    } else {
        // Reached for every mode other than 0 and 1.
        const std::string& command = kind == 0 ? v.HTMLViewerCmd : kind == 2 ? v.DBFViewerCmd : v.TextViewerCmd;
        ok = RunViewerCommand(command, fileName);
    }
    if (ok) return TLogOpen::Started;
    CurrentPrompt().ShowMessage("Error: " + SystemErrorText(errno));
    return TLogOpen::Failed;
}

}  // namespace nv
