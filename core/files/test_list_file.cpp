// Reading and writing the test-list file: signature, version, folder block, test block; backups
// and conversion of older files.
#include "core/files/test_list_file.h"

#include "core/files/damaged_list_file.h"
#include "core/files/list_keys.h"

#include <utility>

#include "core/files/list_file_stream.h"
#include "core/lists/profile_list.h"
#include "core/base/prompt.h"

namespace nv {

const char* const kTestListKey = kTestListFileKey;
const char* const kTestListSignature = "YQNVL";

namespace {

const char* const kBackupExtension = ".~nv";

// The loaded lists replace the caller's; the views see every old entry leave and every new one
// arrive.
void ReplaceLists(TFoldersList& folders, TTestList& tests, TFoldersList& newFolders, TTestList& newTests) {
    tests.Clear(true);
    folders.Clear(true);
    folders.TakeFrom(newFolders);
    tests.TakeFrom(newTests);
    if (folders.OnAddFolder)
        for (int i = 0; i < folders.Count(); ++i) folders.OnAddFolder(folders, *folders.GetFolder(i));
    if (tests.OnAddTest)
        for (int i = 0; i < tests.Count(); ++i) tests.OnAddTest(tests, *tests.GetTest(i));
}

}  // namespace

std::string LoadTestListFile(const std::string& fileName, TFoldersList& folders, TTestList& tests,
                             bool interactive) {
    int version = 0;
    TFoldersList newFolders;
    TTestList newTests;
    // How far the read got once the lists were touched: what was read up to a fault is handed over
    // too, repaired as a whole file would be, so the caller can offer the user what could be saved.
    enum { kUntouched, kFolders, kTests } stage = kUntouched;
    // A load that had to move folders or tests into "Lost&Found" did not read the file as it is: its
    // first save keeps the former bytes beside it, as that of a file read in part does.
    bool repaired = false;
    // What a test block read in part kept, said to the caller; empty when it was read whole.
    std::string note;
    // Why an older file whose backup copy could not be made is used as it is, unconverted.
    std::string unconverted;
    // What the test block's load said it read (kept with the file's note when the block raises).
    std::string whatWasRead;
    try {
        TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
        s.key = kTestListKey;
        if (s.Size() == 0) throw EInOutError("File is empty");
        const uint8_t first = s.ReadByte();
        if (first <= 3) {
            unconverted = BackupCopyRefusal(fileName, kBackupExtension, interactive);
            version = first;
            stage = kTests;  // the legacy reader makes its root folder before the first record
            LoadOldTestListFile(s.Bytes(), newFolders, newTests);
        } else {
            s.Seek(0);
            std::string signature;
            try {
                signature = s.ReadString();
            } catch (const EStreamError&) {
                // A length that runs past the file or is absurd: not our file.
                throw EInOutError("File is corrupt, or is not a NVL file");
            }
            if (signature != kTestListSignature) throw EInOutError("File is corrupt, or is not a NVL file");
            version = s.ReadWord();
            if (version > kTestListFileVersion)
                throw EInOutError("Unsupported file version, please download the latest version of Norvane");
            if (version < kTestListFileVersion)
                unconverted = BackupCopyRefusal(fileName, kBackupExtension, interactive);
            stage = kFolders;
            newFolders.LoadFromStream(s, version);
            const int foldersRead = newFolders.Count();
            repaired = RepairOrphanFolders(newFolders);
            stage = kTests;
            // Tests still missing raise, with what was read after the error's text. A block read without
            // an error but not as its bytes stand (a count below its tests, bytes after them, a count
            // below 0) is used as it was read, and the note says what was read: a record that stopped a
            // count below 0 heads it.
            TListFrame frame;
            bool refused = true;  // until the test block's load returns
            const std::string read = LoadListFile(
                fileName,
                [&] {
                    const bool whole = newTests.LoadFromStream(s, version, frame);
                    refused = false;
                    return whole;
                },
                [&] {
                    // The folders were read whatever became of the tests: a list of folders alone is named
                    // by them. A refused load names no save: whether anything of it is kept is the caller's
                    // (the window asks; a service, Append and the list manager go on without it).
                    TReadInPartWords words;
                    words.record = "test";
                    words.before = foldersRead <= 0   ? std::string("no folder")
                                   : foldersRead == 1 ? std::string("1 folder")
                                                      : std::to_string(foldersRead) + " folders";
                    words.namesSave = !refused;
                    return whatWasRead = frame.ReadInPart(newTests.Count(), s.Size(), 0, words);
                },
                [&] { return newTests.Count(); });
            // The frame's text starts a line of its own.
            if (!read.empty())
                note = "TestList from file \"" + fileName + "\" was read in part\r\n" +
                       read.substr(read.find_first_not_of("\r\n"));
            repaired = newTests.RepairOrphanTests(newFolders) || repaired;
        }
    } catch (...) {
        if (stage == kUntouched) throw;
        // Folders that stopped before the first one was read leave nothing to repair: no root is made
        // (nor warned of) for a load that is refused.
        if (stage == kFolders && newFolders.Count() > 0) RepairOrphanFolders(newFolders);
        newTests.RepairOrphanTests(newFolders);
        ReplaceLists(folders, tests, newFolders, newTests);
        // Whoever saves over the file next (the monitor that kept what was read, the list manager, a
        // script's save under this name) keeps its bytes beside it first.
        NoteListReadInPart(fileName, tests.Count(), whatWasRead);
        throw;
    }
    ReplaceLists(folders, tests, newFolders, newTests);
    if (repaired || !note.empty())
        NoteListReadInPart(fileName, tests.Count(), whatWasRead);
    else
        NoteListReadWhole(fileName);
    if (!unconverted.empty()) {
        // Used unconverted: the file stays as it is, and the first save over it keeps its bytes beside it,
        // as the backup copy would have.
        note = NoteListUnconverted(fileName, tests.Count(), unconverted) + (note.empty() ? "" : "\r\n" + note);
    }
    if (version != 0 && version < kTestListFileVersion && !repaired && note.empty())
        SaveTestListFile(fileName, folders, tests);
    return note;
}

void SaveTestListFile(const std::string& fileName, const TFoldersList& folders, const TTestList& tests) {
    TListFileSave save(fileName, "test");
    TFileStreamEx s(fileName, TFileStreamEx::fmCreate, 0600, true);
    s.key = kTestListKey;
    s.WriteString(kTestListSignature);
    s.WriteWord(kTestListFileVersion);
    folders.SaveToStream(s);
    tests.SaveToStream(s);
    s.Commit();
    save.Saved(tests.Count());
}

}  // namespace nv
