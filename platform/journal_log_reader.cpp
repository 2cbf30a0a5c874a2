// The event log read from the journal with sd-journal.
#include <sys/stat.h>
#include <systemd/sd-journal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/event_log.h"
#include "platform/event_log_reader.h"
#include "platform/journal_event_fields.h"

namespace nv {

namespace {

// Takes either sign: sd-journal returns negative error numbers, while errno after stat is
// positive.
std::string ErrorText(int negErrno) { return std::strerror(negErrno < 0 ? -negErrno : negErrno); }

bool IsAbsolutePath(const std::string& log) { return !log.empty() && log[0] == '/'; }

bool SameText(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && ::strncasecmp(a.c_str(), b, a.size()) == 0;
}

// Owns the journal handle and its read position. Newest or Older must have returned true before
// Entry is called, since Entry reads whatever entry the position is on.
class JournalLogReader final : public EventLogReader {
public:
    explicit JournalLogReader(sd_journal* j) : j_(j) {}
    ~JournalLogReader() override { sd_journal_close(j_); }
    JournalLogReader(const JournalLogReader&) = delete;
    JournalLogReader& operator=(const JournalLogReader&) = delete;

    bool Newest() override {
        // Seeking to the tail selects no entry yet; the step back lands on the last one, and
        // returns 0 when nothing matches.
        Check(sd_journal_seek_tail(j_), "seek");
        return Check(sd_journal_previous(j_), "read") > 0;
    }
    bool Older() override { return Check(sd_journal_previous(j_), "read") > 0; }

    EventLogEntry Entry() override {
        EventLogEntry e;
        uint64_t usec = 0;
        Check(sd_journal_get_realtime_usec(j_, &usec), "read");
        // Capped so that a huge unsigned time does not turn negative in the signed field.
        e.RealtimeUsec = static_cast<int64_t>(usec > uint64_t(INT64_MAX) ? uint64_t(INT64_MAX) : usec);
        char* cursor = nullptr;
        Check(sd_journal_get_cursor(j_, &cursor), "read");
        e.Cursor = cursor;
        std::free(cursor);
        ParseJournalCursor(e.Cursor, e.SeqnumId, e.Sequence);

        // The library's data pointer is valid only until the next enumerate call, so each field is
        // copied. The views are made once the vector is complete, because its growth moves the
        // strings and would leave earlier views dangling.
        std::vector<std::string> copies;
        const void* data = nullptr;
        size_t length = 0;
        sd_journal_restart_data(j_);
        while (sd_journal_enumerate_data(j_, &data, &length) > 0)
            copies.emplace_back(static_cast<const char*>(data), length);
        std::vector<std::string_view> fields(copies.begin(), copies.end());
        JournalEventFields(fields, [this](uint32_t uid) { return AccountName(uid); }, e);
        return e;
    }

    bool IsAt(const std::string& cursor) override {
        // An error counts as "not there" here instead of throwing.
        return !cursor.empty() && sd_journal_test_cursor(j_, cursor.c_str()) > 0;
    }

private:
    // Passes non-negative results through, so Newest and Older can tell a step (above 0) from the
    // end of the journal (0).
    int Check(int rc, const char* what) {
        if (rc < 0) throw EEventLogReadError(std::string("Cannot ") + what + " the journal: " + ErrorText(rc));
        return rc;
    }
    std::string AccountName(uint32_t uid) {
        // An empty name is kept too, so an unknown uid is also looked up just once.
        auto it = accounts_.find(uid);
        if (it == accounts_.end()) it = accounts_.emplace(uid, SystemAccountName(uid)).first;
        return it->second;
    }

    sd_journal* j_;
    std::map<uint32_t, std::string> accounts_;  // one look-up per account and run
};

}  // namespace

// An absolute path in log wins over everything else; otherwise another computer's entries are read
// from remoteFolder, and this computer's from its own journal. The matches added afterwards narrow
// what the reader steps through.
std::unique_ptr<EventLogReader> OpenJournalLog(const std::string& computer, const std::string& log,
                                               const std::string& remoteFolder) {
    const bool local = IsThisComputer(computer);
    sd_journal* j = nullptr;
    int rc = 0;
    std::string where;
    if (IsAbsolutePath(log) || !local) {
        where = IsAbsolutePath(log) ? log : remoteFolder;
        struct stat st {};
        if (::stat(where.c_str(), &st) != 0) throw EEventLogReadError("Cannot open the journal " + where + ": " + ErrorText(errno));
        if (S_ISDIR(st.st_mode)) {
            rc = sd_journal_open_directory(&j, where.c_str(), 0);
        } else {
            // The library expects a list of paths ended by a null pointer.
            const char* files[] = {where.c_str(), nullptr};
            rc = sd_journal_open_files(&j, files, 0);
        }
    } else {
        where = "of this computer";
        rc = sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY);
    }
    if (rc < 0) throw EEventLogReadError("Cannot open the journal " + where + ": " + ErrorText(rc));
    // From here the reader owns j, so a throw below still closes it.
    auto reader = std::make_unique<JournalLogReader>(j);
    if (!local) {
        // Leading backslashes are dropped: \\srv1 selects "_HOSTNAME=srv1".
        const size_t start = computer.find_first_not_of('\\');
        const std::string match = "_HOSTNAME=" + (start == std::string::npos ? std::string() : computer.substr(start));
        rc = sd_journal_add_match(j, match.data(), match.size());
        if (rc < 0) throw EEventLogReadError("Cannot select the computer in the journal: " + ErrorText(rc));
    }
    if (SameText(log, "Security")) {
        static const char kAudit[] = "_TRANSPORT=audit";
        // The size leaves out the terminating zero, which would otherwise become part of the
        // value. Matches on different fields must all hold, so together with a host name this
        // gives only that host's audit entries.
        rc = sd_journal_add_match(j, kAudit, sizeof kAudit - 1);
        if (rc < 0) throw EEventLogReadError("Cannot select audit entries in the journal: " + ErrorText(rc));
    }
    return reader;
}

}  // namespace nv
