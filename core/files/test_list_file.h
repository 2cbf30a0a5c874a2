#pragma once
// The test-list file (.nvl): the folder tree and all tests with their state and statistics, read in
// every version from 5 on and in the legacy fixed-record format, always written in the current
// version. A load fills temporary lists and then replaces the caller's lists with them.
#include <cstdint>
#include <functional>
#include <string>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

constexpr uint16_t kTestListFileVersion = 8;
// The key of every test-list file; it scrambles the signature too.
extern const char* const kTestListKey;
extern const char* const kTestListSignature;  // "YQNVL"

// Fills folders and tests from the file; raises EInOutError with the file's fault on failure. A file
// that cannot be opened, is empty, is not a test list or is too new leaves the lists as they were; a
// fault inside the folders, tests still missing from the test block (the file ends, or a test record
// cannot be read, before its count is reached; what was read follows the error's text), or a fault in
// a legacy file raises and leaves in the lists what was read before it (a caller that wants all or
// nothing reads into lists of its own); what the test block's error says was read names the folders and
// the tests, and no save (whether one keeps anything of it is the caller's). A test block read without
// an error but not as its bytes stand (a count below its tests, bytes after the counted tests, a count
// below 0 with bytes after it) is read in part: the tests read are loaded (every test the bytes hold
// for a count below 0, up to a record that cannot be read) and the returned note says so ("TestList
// from file "<name>" was read in part" and, on a line of its own, what was read: "Read: 4 folders and 6
// of 6 tests, ..."). Nothing is returned for a file read whole. Older files are backed up (asking when
// interactive and a user can answer) and rewritten in the current version; one whose backup copy
// cannot be made is used unconverted, the file left as it is, and the note says why. A load read in
// part, refused part-way, left unconverted or that had to repair what it read (its root restored,
// folders or tests moved into "Lost&Found") notes the file as read in part (ListReadInPart): the first save over it keeps its
// former bytes beside it.
std::string LoadTestListFile(const std::string& fileName, TFoldersList& folders, TTestList& tests, bool interactive);
// Writes the lists in the current version (temporary file, renamed over the old one; mode 0600,
// since tests hold passwords). Texts longer than 65535 bytes are refused and the old file stays. Over a
// file read in part, its bytes are kept beside it first and the copy is named in the system log
// (TListFileSave); nothing is written when they cannot be kept.
void SaveTestListFile(const std::string& fileName, const TFoldersList& folders, const TTestList& tests);

// The legacy fixed-record format (the whole file): a root folder and one test per record in it.
void LoadOldTestListFile(const std::string& bytes, TFoldersList& folders, TTestList& tests);

// Legacy records name their schedule and alert profile; the lists that know the ids install these
// lookups (-1 when the name is unknown or no lookup is installed).
struct TLegacyNameLookups {
    std::function<int32_t(const std::string&)> ScheduleId;
    std::function<int32_t(const std::string&)> ActionProfileId;
};
void SetLegacyNameLookups(TLegacyNameLookups lookups);

}  // namespace nv
