#include "platform/shell_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"

namespace nv {

const char* const kStartupLinkName = "Norvane.desktop";

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the default under the home folder.
std::string BaseFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeFolder() + "/" + underHome;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The characters that make a word of Exec need quotes.
bool NeedsQuotes(const std::string& word) {
    if (word.empty()) return true;
    for (const char c : word) {
        switch (c) {
            case ' ': case '\t': case '\n': case '"': case '\'': case '\\': case '>': case '<': case '~':
            case '|': case '&': case ';': case '$': case '*': case '?': case '#': case '(': case ')': case '`':
                return true;
            default:
                break;
        }
    }
    return false;
}

// One word of Exec: quoted when it needs it (with '"', '`', '$' and '\' escaped inside the quotes), and
// every '%' doubled, which Exec reads as a plain percent sign rather than a field code.
std::string ExecWord(const std::string& word) {
    std::string out;
    const bool quote = NeedsQuotes(word);
    if (quote) out += '"';
    for (const char c : word) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

// A value as a desktop entry keeps it: backslash and control characters escaped, leading blanks kept.
std::string EntryValue(const std::string& value) {
    std::string out;
    bool leading = true;
    for (const char c : value) {
        if (c != ' ') leading = false;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case ' ': out += leading ? "\\s" : " "; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string RunningProgramFile() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string StartupFolderPath() { return WithSlash(BaseFolder("XDG_CONFIG_HOME", ".config") + "/autostart"); }

std::string GetStartupFolder() {
    const std::string folder = StartupFolderPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string GetDesktopFolder() {
    const std::string home = HomeFolder();
    std::string folder;
    try {
        // The user's own file: a FIFO or a device in its place is taken for none rather than waited on or
        // read for ever, and one past a megabyte holds no list of a dozen folders.
        folder = DesktopDirFromUserDirs(
            ReadWholeFile(BaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", 1024 * 1024), home);
    } catch (const EInOutError&) {
        // No user-dirs file that can be read: the usual desktop folder.
    }
    if (folder.empty()) folder = home + "/Desktop";
    return WithSlash(folder);
}

std::string GetProgramsFolder() { return WithSlash(BaseFolder("XDG_DATA_HOME", ".local/share") + "/applications"); }

std::string DesktopDirFromUserDirs(const std::string& text, const std::string& home) {
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#') continue;
        const std::string key = "XDG_DESKTOP_DIR";
        if (line.compare(p, key.size(), key) != 0) continue;
        // KEY="value" with nothing between, as a shell reads an assignment.
        p += key.size();
        if (line.compare(p, 2, "=\"") != 0) continue;
        ++p;
        // The value in double quotes; a backslash escapes what it escapes there in a shell.
        std::string value;
        bool closed = false;
        for (size_t i = p + 1; i < line.size(); ++i) {
            const bool escape = line[i] == '\\' && i + 1 < line.size() &&
                                std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos;
            if (escape) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        found = value;  // the last assignment wins, as when the file is read by a shell
    }
    return found;
}

std::string ShellLinkText(const std::string& Target, const std::string& LinkFile, const std::string& WorkingDir,
                          const std::string& Description, const std::string& Arguments,
                          const std::string& IconFile) {
    // The shortcut is shown by its file's name, with the description as its tooltip.
    std::string name = std::filesystem::path(LinkFile).stem().string();
    if (name.empty()) name = Description;
    if (name.empty()) name = std::filesystem::path(Target).filename().string();
    std::string exec = ExecWord(Target);
    for (const std::string& word : SplitCommandLine(Arguments)) exec += " " + ExecWord(word);

    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + EntryValue(name) + "\n";
    if (!Description.empty() && Description != name) text += "Comment=" + EntryValue(Description) + "\n";
    text += "Exec=" + EntryValue(exec) + "\n";
    if (!WorkingDir.empty()) text += "Path=" + EntryValue(WorkingDir) + "\n";
    if (!IconFile.empty()) text += "Icon=" + EntryValue(IconFile) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool CreateShellLink(const std::string& Target, const std::string& LinkFile, const std::string& WorkingDir,
                     const std::string& Description, const std::string& Arguments, const std::string& IconFile) {
    try {
        WriteFileAtomic(LinkFile, ShellLinkText(Target, LinkFile, WorkingDir, Description, Arguments, IconFile),
                        0755);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

void UpdateStartupLink() {
    if (Settings()->Norvan.StartupRun) {
        // A link that cannot be written is not reported: the start-up folder is the desktop's business.
        (void)CreateShellLink(RunningProgramFile(), GetStartupFolder() + kStartupLinkName, ProgramFolder(), "Norvane",
                              "", "");
        return;
    }
    // Removing a link that is not there makes no folder for it.
    const std::string link = StartupFolderPath() + kStartupLinkName;
    if (::unlink(link.c_str()) != 0 && errno != ENOENT)
        CurrentPrompt().ShowMessage("Cannot remove the link from Startup menu");
}

}  // namespace nv
