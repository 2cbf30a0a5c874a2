/*
 * Turns the raw data fields of one journal entry into the columns of an EventLogEntry, and takes
 * the sequence id and number out of a journal cursor. JournalEventFields searches the field list
 * anew for each name and falls back to a default when a value is missing or is not a clean number.
 * User names come through the lookup passed in; SystemAccountName is one that asks the user
 * database.
 */
#include "platform/journal_event_fields.h"

#include <pwd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace nv {

namespace {

// The value of the first field called name, or nothing.
bool FieldValue(const std::vector<std::string_view>& fields, std::string_view name, std::string_view& value) {
    for (std::string_view f : fields) {
        // Testing for '=' right after the name keeps "_UID" from matching a longer name such as
        // "_UID_X=5". "MESSAGE=" counts as found, with an empty value.
        if (f.size() > name.size() && f[name.size()] == '=' && f.substr(0, name.size()) == name) {
            value = f.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

// A whole decimal number without sign or blanks around it.
template <class T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // from_chars stops at the first character it cannot use, so "12x" fails on the end check; out
    // keeps its old value on failure.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

uint32_t TypeOfPriority(std::string_view priority) {
    unsigned p = 6;
    if (!ParseNumber(priority, p)) p = 6;
    if (p <= 3) return 1;
    if (p == 4) return 2;
    return 4;
}

}  // namespace

void JournalEventFields(const std::vector<std::string_view>& fields, const AccountNameLookup& accountName,
                        EventLogEntry& entry) {
    std::string_view v;
    // The || stops at the first hit, so v still holds the value that matched.
    entry.Source = FieldValue(fields, "EVENT_SOURCE", v) || FieldValue(fields, "SYSLOG_IDENTIFIER", v)
                       ? std::string(v)
                       : std::string();
    entry.Computer = FieldValue(fields, "_HOSTNAME", v) ? std::string(v) : std::string();
    entry.Description = FieldValue(fields, "MESSAGE", v) ? std::string(v) : std::string();

    entry.User = "n/a";
    uint32_t uid = 0;
    if (FieldValue(fields, "_UID", v) && ParseNumber(v, uid) && accountName) {
        std::string name = accountName(uid);
        if (!name.empty()) entry.User = std::move(name);
    }

    entry.EventId = 0;
    if (FieldValue(fields, "EVENT_ID", v) && !ParseNumber(v, entry.EventId)) entry.EventId = 0;

    uint32_t type = 0;
    if (FieldValue(fields, "EVENT_TYPE", v) && ParseNumber(v, type)) {
        entry.Type = type;
    } else if (FieldValue(fields, "_TRANSPORT", v) && v == "audit") {
        // Reads Description, so it must be filled before the type is decided.
        entry.Type = entry.Description.find("res=failed") != std::string::npos ? 16 : 8;
    } else {
        entry.Type = FieldValue(fields, "PRIORITY", v) ? TypeOfPriority(v) : 4;
    }
}

bool ParseJournalCursor(std::string_view cursor, std::string& seqnumId, uint64_t& sequence) {
    bool found = false;
    seqnumId.clear();
    while (!cursor.empty()) {
        const size_t semi = cursor.find(';');
        const std::string_view part = cursor.substr(0, semi);
        if (part.size() >= 2 && part[1] == '=') {
            if (part[0] == 's') seqnumId = std::string(part.substr(2));
            // "i=1f" gives 31.
            if (part[0] == 'i') found = ParseNumber(part.substr(2), sequence, 16);
        }
        if (semi == std::string_view::npos) break;
        cursor.remove_prefix(semi + 1);
    }
    return found;
}

std::string SystemAccountName(uint32_t uid) {
    std::vector<char> buffer(4096);
    passwd pw{};
    passwd* result = nullptr;
    // The buffer doubles from 4096 bytes up to 1 MiB while the record does not fit.
    while (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return result && result->pw_name ? std::string(result->pw_name) : std::string();
}

}  // namespace nv
