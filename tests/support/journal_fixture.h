#pragma once
// Journal files for the event-log tests, written by systemd-journal-remote from export-format text that
// tests/support/journal_fixture.py builds, and the entries an event-log test must report, found by the
// same script in journalctl's JSON output (an oracle written from the check's rules, not from our code).
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace nvtest {

struct JournalEntrySpec {
    int64_t t = 0;  // microseconds since 1970
    std::string host = "alpha";
    std::string msg = "";
    std::string ident = "";  // SYSLOG_IDENTIFIER, when not empty
    std::string source = ""; // EVENT_SOURCE, when not empty
    int prio = -1;          // PRIORITY, when not negative
    int64_t id = -1;        // EVENT_ID, when not negative
    int type = -1;          // EVENT_TYPE, when not negative
    int64_t uid = -1;       // _UID, when not negative
    std::string transport = "";  // _TRANSPORT, when not empty
};

inline std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

inline std::string JournalFixtureScript() {
    std::ifstream in(std::string(NV_SOURCE_DIR) + "/tests/support/journal_fixture.py", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Appends the entries to the journal file (created when missing; its name must end in ".journal").
inline void AppendJournal(const std::string& file, const std::vector<JournalEntrySpec>& entries) {
    std::string input;
    for (const auto& e : entries) {
        std::string o = "{\"t\": " + std::to_string(e.t) + ", \"host\": " + JsonText(e.host) + ", \"msg\": " + JsonText(e.msg);
        if (!e.ident.empty()) o += ", \"ident\": " + JsonText(e.ident);
        if (!e.source.empty()) o += ", \"source\": " + JsonText(e.source);
        if (e.prio >= 0) o += ", \"prio\": " + std::to_string(e.prio);
        if (e.id >= 0) o += ", \"id\": " + std::to_string(e.id);
        if (e.type >= 0) o += ", \"type\": " + std::to_string(e.type);
        if (e.uid >= 0) o += ", \"uid\": " + std::to_string(e.uid);
        if (!e.transport.empty()) o += ", \"transport\": " + JsonText(e.transport);
        input += o + "}\n";
    }
    RunPython(JournalFixtureScript(), {"write", file}, input);
}

// The messages of the entries after the cursor (all when empty) that a test with these record values
// (a JSON object: Source, CheckComp, CompList, CheckID, IDList, CheckDescr, DescrList, CheckType,
// TypeSet) reports, oldest first.
inline std::vector<std::string> OracleMatches(const std::string& file, const std::string& recJson,
                                              const std::string& afterCursor) {
    const std::string query =
        "{\"rec\": " + recJson + ", \"after\": " + (afterCursor.empty() ? "null" : JsonText(afterCursor)) + "}";
    const std::string out = RunPython(JournalFixtureScript(), {"match", file}, query);
    std::vector<std::string> lines;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace nvtest
