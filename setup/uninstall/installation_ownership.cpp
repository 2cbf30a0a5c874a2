#include "setup/uninstall/installation_ownership.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>

#include "core/base/atomic_file.h"

namespace nv::setup {

namespace {

// The text of a small regular file (a link to one counts); nothing when there is none, it is something
// else (a FIFO is never waited on), it is larger than a megabyte, or it cannot be read.
std::optional<std::string> SmallFileText(const std::string& path) {
    try {
        return ReadWholeFile(path, 1 << 20);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---- service units, as systemd reads them ----

// The logical lines of a unit file: blanks around them taken away, comments dropped, a line ending in a
// backslash continued on the next (comment lines in between do not count).
std::vector<std::string> UnitLogicalLines(const std::string& text) {
    std::vector<std::string> out;
    std::string pending;
    bool continuing = false;
    for (const std::string& raw : SplitLines(text)) {
        const std::string line = TrimBlanks(raw);
        if (!line.empty() && (line[0] == '#' || line[0] == ';')) continue;
        std::string joined = continuing ? pending + line : line;
        if (!joined.empty() && joined.back() == '\\') {
            joined.back() = ' ';
            pending = joined;
            continuing = true;
            continue;
        }
        continuing = false;
        pending.clear();
        out.push_back(joined);
    }
    if (continuing) out.push_back(pending);
    return out;
}

// The first word of an ExecStart value as systemd takes it: the prefixes that change how the command
// runs (not which program) skipped, "%%" one "%", quotes and C escapes taken away. Empty when it cannot
// be known from the text (another specifier, an unknown escape, an open quote).
std::string ExecStartProgram(const std::string& value) {
    size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    while (i < value.size() && (value[i] == '-' || value[i] == '@' || value[i] == ':' || value[i] == '+' || value[i] == '!'))
        ++i;
    std::string word;
    char quote = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0') return {};
        if (!quote && IsBlank(c)) break;
        if (c == '%') {
            if (i + 1 < value.size() && value[i + 1] == '%') {
                word += '%';
                ++i;
                continue;
            }
            return {};  // filled in by systemd from the unit's name, the host, the user...
        }
        if (!quote && (c == '"' || c == '\'')) {
            quote = c;
            continue;
        }
        if (quote && c == quote) {
            quote = 0;
            continue;
        }
        if (c != '\\') {
            word += c;
            continue;
        }
        if (++i >= value.size()) return {};
        switch (const char e = value[i]) {
            case 'a': word += '\a'; break;
            case 'b': word += '\b'; break;
            case 'f': word += '\f'; break;
            case 'n': word += '\n'; break;
            case 'r': word += '\r'; break;
            case 't': word += '\t'; break;
            case 'v': word += '\v'; break;
            case 's': word += ' '; break;
            case '\\':
            case '"':
            case '\'': word += e; break;
            case 'x': {
                if (i + 2 >= value.size()) return {};
                const int h = HexDigit(value[i + 1]), l = HexDigit(value[i + 2]);
                if (h < 0 || l < 0 || (h == 0 && l == 0)) return {};
                word += static_cast<char>(h * 16 + l);
                i += 2;
                break;
            }
            default: {
                // Three octal digits, or nothing systemd would take.
                if (i + 2 >= value.size()) return {};
                int v = 0;
                for (size_t k = 0; k < 3; ++k) {
                    const char d = value[i + k];
                    if (d < '0' || d > '7') return {};
                    v = v * 8 + (d - '0');
                }
                if (v == 0 || v > 255) return {};
                word += static_cast<char>(v);
                i += 2;
                break;
            }
        }
    }
    if (quote) return {};
    return word;
}

// ---- desktop entries, as the desktop reads them ----

// A string value with its escapes taken away; nothing when it holds one the format does not have.
std::optional<std::string> EntryString(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i >= value.size()) return std::nullopt;
        switch (value[i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// The values of the [Desktop Entry] group (a later value of a key replaces an earlier one).
std::optional<std::string> EntryKey(const std::string& text, const std::string& key) {
    std::optional<std::string> found;
    bool inGroup = false;
    for (std::string line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            inGroup = trimmed == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos) continue;
        if (TrimBlanks(trimmed.substr(0, eq)) != key) continue;
        size_t v = eq + 1;
        while (v < trimmed.size() && (trimmed[v] == ' ' || trimmed[v] == '\t')) ++v;
        found = trimmed.substr(v);
    }
    return found;
}

// The program an Exec value starts: its first word as the desktop splits the command line (double and
// single quotes, backslashes), "%%" one "%". Empty when a field code or an open quote leaves it unknown.
std::string ExecProgram(const std::string& exec) {
    size_t i = 0;
    while (i < exec.size() && IsBlank(exec[i])) ++i;
    std::string word;
    char quote = 0;
    for (; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '\0') return {};
        if (c == '%') {
            if (i + 1 < exec.size() && exec[i + 1] == '%') {
                word += '%';
                ++i;
                continue;
            }
            return {};
        }
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word += c;
            continue;
        }
        if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\\n").find(exec[i + 1]) != std::string_view::npos) {
                if (exec[++i] != '\n') word += exec[i];
            } else {
                word += c;
            }
            continue;
        }
        if (IsBlank(c)) break;
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\') {
            if (++i >= exec.size()) return {};
            if (exec[i] != '\n') word += exec[i];
        } else {
            word += c;
        }
    }
    if (quote) return {};
    return word;
}

}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// A path through these names whatever process follows it (its own files, folders and descriptors): the
// uninstaller would find its own there, not those of the program that is started.
bool NamesTheProcess(const std::vector<std::string>& parts) {
    if (parts.size() < 2) return false;
    if (parts[0] == "dev") return parts[1] == "fd";
    if (parts[0] != "proc") return false;
    const std::string& p = parts[1];
    return p == "self" || p == "thread-self" ||
           (!p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

}  // namespace

TResolvedPath ResolvePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return {TPathKind::Unresolvable, {}};
    // Walked as the system walks it, one name at a time, every link on the way read and followed (a ".."
    // after a link climbs from where the link leads). What the walk has reached is always a real folder.
    struct Part {
        std::string name;
        bool fromLink;  // a name of a link's target: missing, the link leads nowhere
    };
    std::deque<Part> pending;
    for (std::string& p : PathParts(path)) pending.push_back({std::move(p), false});
    std::vector<std::string> reached;
    std::vector<std::string> missing;  // a missing name and what follows it, kept as spelled
    int links = 0;
    while (!pending.empty()) {
        Part part = std::move(pending.front());
        pending.pop_front();
        if (!missing.empty()) {
            missing.push_back(part.name);
            continue;
        }
        if (part.name == ".") continue;
        if (part.name == "..") {
            if (!reached.empty()) reached.pop_back();
            continue;
        }
        reached.push_back(part.name);
        if (NamesTheProcess(reached)) return {TPathKind::ProcessBound, {}};
        const std::string next = JoinParts(reached);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // A missing name may still be ours to judge by its place; no access, or a file where a
            // folder should be, leaves the program unknown; so does a link to a name that is not there.
            if (errno != ENOENT) return {TPathKind::Unresolvable, {}};
            if (part.fromLink) return {TPathKind::Dangling, {}};
            reached.pop_back();
            missing.push_back(part.name);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) continue;
        // A circle of links, as the system counts them.
        if (++links > 40) return {TPathKind::Dangling, {}};
        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {TPathKind::Unresolvable, {}};
        target.resize(static_cast<size_t>(n));
        reached.pop_back();
        if (target[0] == '/') reached.clear();
        const std::vector<std::string> targetParts = PathParts(target);
        for (auto it = targetParts.rbegin(); it != targetParts.rend(); ++it) pending.push_front({*it, true});
    }
    // Below a missing name nothing exists, so no link can change where the rest lies.
    std::filesystem::path real(JoinParts(reached));
    for (const std::string& m : missing) real /= m;
    std::string resolved = real.lexically_normal().string();
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();  // "missing/.." leaves one
    // Spelled through the process's own names after a missing one ("missing/../../proc/self").
    if (NamesTheProcess(PathParts(resolved))) return {TPathKind::ProcessBound, {}};
    return {TPathKind::Resolved, resolved};
}

std::optional<std::string> ResolvedPath(const std::string& path) {
    TResolvedPath r = ResolvePath(path);
    if (r.kind != TPathKind::Resolved) return std::nullopt;
    return std::move(r.path);
}

bool PathInsideFolder(const std::string& path, const std::string& folder) {
    // Judged where the path really leads: a link inside the folder may start another folder's program,
    // and a link elsewhere may start one of ours.
    const std::optional<std::string> p = ResolvedPath(path);
    const std::optional<std::string> f = ResolvedPath(folder);
    if (!p || !f) return false;
    const std::string under = *f == "/" ? *f : *f + "/";
    if (*p == *f || p->rfind(under, 0) == 0) return true;
    // The same folder reached another way (mounted there a second time): one of the folders on the way,
    // all of them real folders now, is it.
    struct stat target {};
    if (::stat(f->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
    for (std::filesystem::path up = *p; !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
        if (up == up.root_path()) break;
    }
    return false;
}

std::vector<std::string> UnitTextPrograms(const std::vector<std::string>& texts) {
    std::vector<std::string> programs;
    for (const std::string& text : texts) {
        std::string section;
        for (const std::string& line : UnitLogicalLines(text)) {
            if (line.empty()) continue;
            if (line.front() == '[') {
                section = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos || section != "Service") continue;
            if (TrimBlanks(line.substr(0, eq)) != "ExecStart") continue;
            const std::string value = TrimBlanks(line.substr(eq + 1));
            // An empty assignment drops every command set before it (an override's usual first line).
            if (value.empty()) programs.clear();
            else programs.push_back(ExecStartProgram(value));
        }
    }
    return programs;
}

std::vector<std::string> UnitPrograms(const std::string& unitFile) {
    const std::optional<std::string> unit = SmallFileText(unitFile);
    if (!unit) return {};
    std::vector<std::string> texts = {*unit};
    // Drop-ins beside the unit change it as systemd loads it; one that cannot be read leaves it unknown.
    std::vector<std::string> dropIns;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(unitFile + ".d", ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0) dropIns.push_back(e.path().string());
    }
    std::sort(dropIns.begin(), dropIns.end(), [](const std::string& a, const std::string& b) {
        return std::filesystem::path(a).filename() < std::filesystem::path(b).filename();
    });
    for (const std::string& file : dropIns) {
        const std::optional<std::string> text = SmallFileText(file);
        if (!text) return {""};
        texts.push_back(*text);
    }
    return UnitTextPrograms(texts);
}

bool UnitOfFolder(const std::string& unitFile, const std::string& folder) {
    const std::vector<std::string> programs = UnitPrograms(unitFile);
    if (programs.empty()) return false;
    return std::all_of(programs.begin(), programs.end(),
                       [&](const std::string& p) { return PathInsideFolder(p, folder); });
}

std::string DesktopEntryTextProgram(const std::string& entryText) {
    const auto exec = EntryKey(entryText, "Exec");
    if (!exec) return {};
    const std::optional<std::string> command = EntryString(*exec);
    return command ? ExecProgram(*command) : std::string();
}

std::string DesktopEntryProgram(const std::string& linkFile) {
    const std::optional<std::string> text = SmallFileText(linkFile);
    return text ? DesktopEntryTextProgram(*text) : std::string();
}

TEntryOwner DesktopEntryOwner(const std::string& linkFile, const std::string& folder) {
    // The working folder says nothing: a link that only starts there runs another folder's program.
    const std::string program = DesktopEntryProgram(linkFile);
    if (program.empty()) return TEntryOwner::Unknown;
    // A bare name is found on the search path, never in the program folder.
    if (program[0] != '/') return TEntryOwner::Elsewhere;
    switch (ResolvePath(program).kind) {
        case TPathKind::Resolved: break;
        // A link on the way that leads nowhere (or in a circle) hides whose program it was.
        case TPathKind::Dangling: return TEntryOwner::Dangling;
        // The process that starts the link decides where that leads, not the uninstaller.
        case TPathKind::ProcessBound: return TEntryOwner::ProcessBound;
        case TPathKind::Unresolvable: return TEntryOwner::Unknown;
    }
    return PathInsideFolder(program, folder) ? TEntryOwner::Ours : TEntryOwner::Elsewhere;
}

}  // namespace nv::setup
