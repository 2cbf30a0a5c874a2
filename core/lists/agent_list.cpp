/*
 * Reads and writes agent records in a fixed binary order, and replaces the list in memory when its
 * file has become newer. Reader and writer take their text fields from one shared sequence, which
 * keeps the two layouts alike. LoadTime ties loading to reloading: a load stamps it, and the
 * reload check compares the file's modification time with it.
 */
#include "core/lists/agent_list.h"

#include <sys/stat.h>

#include "core/files/list_keys.h"

namespace nv {

TOxaList* AgentsList = nullptr;

const std::array<const char*, 5> AgentStateNames = {"not tested", "checking..", "operable", "no answer",
                                                    "bad answer"};

TListFileFormat AgentsFileFormat() {
    TListFileFormat f;
    f.signature = "YqOxaList";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 7;
    f.key = kAgentsListKey;
    f.wrongSignatureText = "File is corrupt, or its not a OXA List file";
    f.versionText = "Unsupported file version, please download the latest version of Norvane/OXA Manager";
    f.tooFewRecordsText = "Cannot read OXA List. File may be corrupt";
    f.passwords = true;
    return f;
}

namespace {
// The texts in file order.
template <class R>
auto AgentTexts(R& r) {
    // The pointers follow the constness of R, giving the reader writable strings and the writer
    // const ones; reordering the entries changes the file layout on both sides.
    return std::array{&r.Address,        &r.Name,        &r.Password,       &r.AgentName,    &r.AgentPlatform,
                      &r.AgentVersion,   &r.AgentDeveloper, &r.Comment,     &r.AvailableTests, &r.EnabledTests,
                      &r.Reserved1[0],   &r.Reserved1[1], &r.Reserved2[0], &r.Reserved2[1], &r.Reserved2[2]};
}
}  // namespace

// The version is ignored, so every record is read with the same layout.
void TOxaList::ReadRecord(TFileStreamEx& s, TOXARec& r, uint16_t) {
    r.ID = s.ReadInt32();
    r.Port = s.ReadInt32();
    r.Timeout = s.ReadInt32();
    r.InfoState = s.ReadByte();
    r.InfoTime = CheckedDateTime(s.ReadDouble());
    for (std::string* t : AgentTexts(r)) *t = s.ReadString();
    // Kept in the record so that WriteRecord can put the same bytes back.
    s.ReadBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

// Must mirror ReadRecord step by step, since nothing written here names a field.
void TOxaList::WriteRecord(TFileStreamEx& s, const TOXARec& r) const {
    s.WriteInt32(r.ID);
    s.WriteInt32(r.Port);
    s.WriteInt32(r.Timeout);
    s.WriteByte(r.InfoState);
    s.WriteDouble(r.InfoTime);
    for (const std::string* t : AgentTexts(r)) s.WriteString(*t);
    s.WriteBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

void TOxaList::LoadFromFile(const std::string& fileName) {
    // Stamped before reading, so that a write landing during the load is newer and gets picked up
    // by the next ReloadIfChanged.
    LoadTime = Now();
    TProfileList::LoadFromFile(fileName);
}

bool TOxaList::ReloadIfChanged(const std::string& fileName) {
    struct stat st{};
    // A file that cannot be examined counts as unchanged, and the current list stays.
    if (::stat(fileName.c_str(), &st) != 0) return false;
    const TDateTime modified = UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    if (modified <= LoadTime) return false;
    TOxaList fresh;
    // The attempt counts as a load even when it fails, so a damaged file is not read again at every
    // check; a writer that finishes it later gives it a newer time.
    LoadTime = Now();
    // This stamps only the LoadTime of the fresh list, which is why this list's own was set above;
    // an exception here skips the swap.
    fresh.LoadFromFile(fileName);
    Swap(fresh);
    return true;
}

// The position in the table is the method id: 0 gives "Ping", 37 gives "Text Log". An entry
// inserted in the middle would shift all later ids.
std::string AgentTestKeyword(int methodId) {
    static const char* const kKeywords[] = {
        "Ping",        "TCP",        "URL",          "Drive Space",  "Folder Size",  "File Availability",
        "External",    "DLL",        "File Integrity", "Oracle",     "UNC",          "Interbase",
        "MS SQL",      "MySQL",      "Postgre",      "Sybase",       "Process",      "Service",
        "SNMP",        "NT Event Log", "CPU Usage",  "File Compare", "ODBC",         "SMTP",
        "POP3",        "IMAP",       "DNS",          "LDAP",         "Trace",        "Count Files",
        "RAS",         "Perf Counter", "Script",     "UDP",          "NTP",          "Radius",
        "HTTP",        "Text Log",
    };
    static_assert(std::size(kKeywords) == 38);
    // Also catches the -1 that MethodIdOfKeyword returns for an unknown keyword.
    if (methodId < 0 || methodId >= static_cast<int>(std::size(kKeywords))) return std::string();
    return kKeywords[methodId];
}

}  // namespace nv
