/*
 * Turns the text of a setup script into a list of entries and decides what an entry does in a
 * given mode. SetupScript reads line by line, carrying the current component from each section
 * line to the entries after it, and stores every argument both raw and with its macros replaced.
 * The remaining functions work on one entry's name, operation or command at a time. Apart from
 * reading the script file, nothing here touches the disk or starts a program; the results only
 * tell the caller what to do.
 */
#include "setup/install/setup_script.h"

#include <cctype>
#include <charconv>

#include "core/base/atomic_file.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"

namespace nv::setup {

namespace {

// The script takes at most kMaxSetupEntries lines of a file name and a few words each; comments and
// blank lines beside them stay far below this.
constexpr size_t kSetupScriptBound = 16 * 1024 * 1024;

// Only the text is upper-cased, so macro must be given in capitals or it never matches. The cast
// is needed because toupper is undefined for negative char values.
bool MatchesAt(const std::string& text, size_t pos, const char* macro) {
    for (size_t i = 0; macro[i]; ++i) {
        if (pos + i >= text.size()) return false;
        if (std::toupper(static_cast<unsigned char>(text[pos + i])) != macro[i]) return false;
    }
    return true;
}

// The decimal number of a section line's brackets; false when the text is not one.
bool SectionNumber(const std::string& inner, int& number) {
    if (inner.empty()) return false;
    const char* first = inner.data();
    const char* last = first + inner.size();
    if (*first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Trailing characters ("3x") and overflow are both refused. number stays untouched then, so in
    // SetupScript a section line without a valid number leaves the previous component in force.
    if (ec != std::errc() || end != last) return false;
    number = value;
    return true;
}

}  // namespace

std::string ExpandSetupMacros(const std::string& text, const std::string& destination, const std::string& source) {
    static constexpr char kDest[] = "%DESTDIR%";
    static constexpr char kSrc[] = "%SRCDIR%";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (MatchesAt(text, i, kDest)) {
            out += destination;
            // sizeof counts the closing null, hence the - 1: "%DESTDIR%" advances by 9.
            i += sizeof kDest - 1;
        } else if (MatchesAt(text, i, kSrc)) {
            out += source;
            i += sizeof kSrc - 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<TSetupEntry> SetupScript(const std::string& text, const std::string& destination,
                                     const std::string& source) {
    std::vector<TSetupEntry> entries;
    int component = kAlwaysComponent;
    for (const std::string& raw : TextLines(text)) {
        const std::string line = Trim(raw);
        // The shortest entry is an operation, a separator and one character of argument, so
        // line[0] and substr(2) below are always valid.
        if (line.size() < 3 || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            SectionNumber(line.substr(1, line.size() - 2), component);
            continue;
        }
        // Checked after comments and section lines are skipped, so only real entries count towards
        // the limit.
        if (entries.size() == static_cast<size_t>(kMaxSetupEntries)) break;
        TSetupEntry e;
        e.Operation = line[0];
        // The separator at line[1] is dropped unchecked: "D=docs" and "D docs" both give the
        // argument "docs".
        e.RawArgument = line.substr(2);
        e.Argument = ExpandSetupMacros(e.RawArgument, destination, source);
        e.Component = component;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TSetupEntry> ReadSetupScript(const std::string& fileName, const std::string& destination,
                                         const std::string& source) {
    // A FIFO would hold the installer until a writer came, and /dev/zero never ends: what is no regular
    // file is refused unread, and a file past the bound is no setup script.
    return SetupScript(ReadWholeFile(fileName, kSetupScriptBound), destination, source);
}

// Tracks the depth below the folder part by part, and fails as soon as it drops under zero, even
// if later parts would come back. "a/../b" goes 1, 0, 1 and stays inside; "a/../../x" goes 1, 0,
// -1 and leaves. Only the text is judged, so symbolic links are not noticed here.
bool SetupNameLeavesFolder(const std::string& name) {
    int depth = 0;
    size_t start = 0;
    // start may equal the size after a trailing '/' or for an empty name; that last part is empty
    // and changes nothing.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// Any mode other than 0 counts as an upgrade. Operations are case-sensitive, so 'd' does nothing.
// In an upgrade '0' fills in a missing file but keeps one already present, while '1' and '2'
// replace it.
TSetupAction SetupEntryAction(char operation, int mode, bool existsInDestination) {
    const bool install = mode == 0;
    switch (operation) {
        case '0': return install || !existsInDestination ? TSetupAction::Copy : TSetupAction::None;
        case '1': return TSetupAction::Copy;
        case '2': return install ? TSetupAction::None : TSetupAction::Copy;
        case 'D': return TSetupAction::MakeFolder;
        case 'I': return install ? TSetupAction::Run : TSetupAction::None;
        case 'R': return TSetupAction::Run;
        case 'U': return install ? TSetupAction::None : TSetupAction::Run;
        default: return TSetupAction::None;
    }
}

// Pass the entry's RawArgument, not Argument: with the destination "/opt/my app/", "%DESTDIR%run
// -q" gives the two words "/opt/my app/run" and "-q", whereas the expanded text would also split
// inside the folder.
std::vector<std::string> SetupCommandWords(const std::string& rawCommand, const std::string& destination,
                                           const std::string& source) {
    std::vector<std::string> words = SplitCommandLine(rawCommand);
    for (std::string& w : words) w = ExpandSetupMacros(w, destination, source);
    return words;
}

}  // namespace nv::setup
