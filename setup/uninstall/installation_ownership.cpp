#include "setup/uninstall/installation_ownership.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nv::setup {

namespace {

// The text of a small regular file (a link to one counts); empty when there is none.
std::string SmallFileText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the first "key=" line (blanks around the '=' allowed) of a section-less reading.
std::string FirstValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key, 0) != 0) continue;
        size_t i = key.size();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        return line.substr(i);
    }
    return {};
}

}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool PathInsideFolder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (path.empty() || folder.empty() || path[0] != '/') return false;
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path f = (fs::path(folder) / "").lexically_normal();
    const std::string ps = p.string(), fs_ = f.string();
    if (ps == fs_ || (ps + "/") == fs_ || ps.rfind(fs_, 0) == 0) return true;
    // Another spelling of the same folder: one of the folders on the way is it.
    struct stat target {};
    if (::stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
    for (fs::path up = p; !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
        if (up == up.root_path()) break;
    }
    return false;
}

std::string UnitProgram(const std::string& unitFile) { return UnitTextProgram(SmallFileText(unitFile)); }

std::string UnitTextProgram(const std::string& unitText) {
    const std::string exec = FirstValue(unitText, "ExecStart");
    std::string word;
    size_t i = 0;
    // Prefixes that change how the command runs, not which program it is.
    while (i < exec.size() && (exec[i] == '-' || exec[i] == '@' || exec[i] == ':' || exec[i] == '+' || exec[i] == '!'))
        ++i;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
    } else {
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
    }
    std::string out;
    for (size_t k = 0; k < word.size(); ++k) {
        out += word[k];
        if (word[k] == '%' && k + 1 < word.size() && word[k + 1] == '%') ++k;
    }
    return out;
}

std::string DesktopEntryFolder(const std::string& linkFile) { return DesktopEntryTextFolder(SmallFileText(linkFile)); }

std::string DesktopEntryTextFolder(const std::string& entryText) {
    const std::string value = FirstValue(entryText, "Path");
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: out += value[i]; break;
        }
    }
    return out;
}

}  // namespace nv::setup
