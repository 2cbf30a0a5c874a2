#include "core/base/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"

namespace nv {
namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// A settings file holds sections of short lines: the largest the programs write stay far below a
// megabyte, so one past this bound is no settings file, and is not read into memory to find that out.
constexpr size_t kSettingsFileBound = 16 * 1024 * 1024;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Names compare without regard to ASCII case.
std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The key table's entry for a key of a section (the length first, so no two pairs of names meet).
std::string KeyEntry(const std::string& foldedSection, const std::string& foldedKey) {
    return std::to_string(foldedSection.size()) + ":" + foldedSection + foldedKey;
}

// Text as a settings file holds it: no NUL and no other control character but tab, CR, LF and the
// end-of-file mark some older editors put last (0x1A). Bytes of 0x80 and above are left alone (UTF-8,
// or an older file's code page).
bool IsSettingsText(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != 0x1A) || b == 0x7F) return false;
    }
    return true;
}

std::string NoLineBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

}  // namespace

TIniFile::TIniFile(std::string fileName, TUnreadable unreadable) : fileName_(std::move(fileName)) {
    // Only a name that leads nowhere is a missing file: a folder or a file this user may not read in
    // its place is reported, never taken for an empty file and then replaced.
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    std::string text;
    try {
        // A FIFO, a device or a folder in the file's place is refused unread: the open waits for no
        // writer, and /dev/zero is never read until the memory runs out.
        text = ReadWholeFile(fileName_, kSettingsFileBound);
        // Binary bytes: another kind of file, or one damaged beyond repair. Its lines are not taken for
        // settings, and keys are never appended to it.
        if (!IsSettingsText(text))
            throw EInOutError("Cannot read file \"" + fileName_ + "\": it is not a settings file (it holds binary bytes)");
    } catch (const EInOutError& e) {
        if (unreadable == TUnreadable::Raise) throw;
        readError_ = e.what();
        keepUnreadable_ = unreadable == TUnreadable::Keep;
        return;
    }
    existed_ = true;
    Parse(text);
}

TIniFile TIniFile::FromText(std::string fileName, const std::string& text) {
    TIniFile ini(std::string{});
    ini.fileName_ = std::move(fileName);
    ini.existed_ = true;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(const std::string& text) {
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
            if (first) eol_ = "\r\n";
        }
        first = false;
        Line line;
        line.raw = raw;
        const std::string t = Trim(raw);
        if (!t.empty() && t[0] == '[') {
            const size_t close = t.find(']');
            line.kind = LineKind::Section;
            line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t[0] != ';') {
            const size_t eq = t.find('=');
            if (eq != std::string::npos && eq > 0) {
                line.kind = LineKind::Key;
                line.name = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
            }
        }
        lines_.push_back(std::move(line));
    }
    Reindex();
}

void TIniFile::Reindex() {
    sectionIndex_.clear();
    keyIndex_.clear();
    bool first = false;  // in the first occurrence of its section: its keys are the ones found
    std::string section;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == LineKind::Section) {
            section = Folded(l.name);
            first = sectionIndex_.emplace(section, i).second;
        } else if (l.kind == LineKind::Key && first) {
            keyIndex_.emplace(KeyEntry(section, Folded(l.name)), i);
        }
    }
}

size_t TIniFile::FindSection(const std::string& section) const {
    const auto it = sectionIndex_.find(Folded(section));
    return it == sectionIndex_.end() ? npos : it->second;
}

size_t TIniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
    return i;
}

size_t TIniFile::FindKey(const std::string& section, const std::string& key) const {
    const auto it = keyIndex_.find(KeyEntry(Folded(section), Folded(key)));
    return it == keyIndex_.end() ? npos : it->second;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const size_t i = FindKey(section, key);
    return i == npos ? def : lines_[i].value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const size_t i = FindKey(section, key);
    if (i == npos) return def;
    const std::string& v = lines_[i].value;
    const char* b = v.data();
    const char* e = v.data() + v.size();
    if (b != e && *b == '+') ++b;
    int out = 0;
    auto [p, ec] = std::from_chars(b, e, out);
    if (ec != std::errc() || p != e || b == e) return def;
    return out;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const size_t i = FindKey(section, key);
    if (i == npos) return def;
    const std::string& v = lines_[i].value;
    double out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || p != v.data() + v.size() || v.empty()) return def;
    return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string sec = NoLineBreaks(section);
    const std::string name = NoLineBreaks(key);
    const std::string val = NoLineBreaks(value);
    size_t i = FindKey(sec, name);
    if (i != npos) {
        Line& line = lines_[i];
        if (line.value == Trim(val)) return;
        line.value = Trim(val);
        line.raw = line.name + "=" + val;
        modified_ = true;
        return;
    }
    Line line;
    line.kind = LineKind::Key;
    line.name = Trim(name);
    line.value = Trim(val);
    line.raw = line.name + "=" + val;
    size_t h = FindSection(sec);
    if (h == npos) {
        if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Line{});
        Line header;
        header.kind = LineKind::Section;
        header.name = Trim(sec);
        header.raw = "[" + header.name + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
        Reindex();
    } else {
        // After the last key of the section, so comments and blank lines before the next section stay there.
        const size_t end = SectionEnd(h);
        size_t at = h + 1;
        for (size_t k = h + 1; k < end; ++k)
            if (lines_[k].kind == LineKind::Key) at = k + 1;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        Reindex();
    }
    modified_ = true;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    WriteString(section, key, std::string(buf, p));
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != npos; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) != npos;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && FindSection(lines_[i].name) == i) out.push_back(lines_[i].name);
    return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> out;
    const size_t h = FindSection(section);
    if (h == npos) return out;
    const size_t end = SectionEnd(h);
    for (size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == LineKind::Key && FindKey(section, lines_[i].name) == i) out.push_back(lines_[i].name);
    return out;
}

void TIniFile::EraseSection(const std::string& section) {
    size_t h;
    while ((h = FindSection(section)) != npos) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                     lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(h)));
        Reindex();
        modified_ = true;
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    const size_t i = FindKey(section, key);
    if (i == npos) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    Reindex();
    modified_ = true;
}

std::string TIniFile::Text() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol_;
    }
    return out;
}

void TIniFile::UpdateFile() {
    if (!readError_.empty()) {
        if (keepUnreadable_) return;
        throw EInOutError(readError_);
    }
    if (!modified_ && existed_) return;
    WriteFileAtomic(fileName_, Text(), mode_.value_or(0644), mode_.has_value());
    existed_ = true;
    modified_ = false;
}

}  // namespace nv
