// Saves larger than the stream's in-memory piece go to the temporary file as they grow: the file must
// hold exactly what the stream was given, a save that fails half-way must leave the old file and no
// temporary file, and the part already passed on cannot be written over. A list is read only from a
// regular file.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/base/atomic_file.h"
#include "core/files/damaged_list_file.h"
#include "core/files/list_file_stream.h"
#include "core/files/test_list_file.h"
#include "core/lists/holiday_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using nv::TFileStreamEx;

namespace {

constexpr int kRecords = 300000;  // about 4.5 MB, several pieces

// Writes the same records into any stream: a number, a keyed string and a double per record.
void WriteRecords(TFileStreamEx& s, int count) {
    s.key = "Key";
    for (int i = 0; i < count; ++i) {
        s.WriteInt32(i);
        s.WriteString("rec" + std::to_string(i));
        s.WriteDouble(i * 0.5);
    }
}

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace

TEST(FileStreamTest, LargeSaveHoldsExactlyTheStreamedBytes) {
    nvtest::TempHome home;
    const std::string path = home.File("big.bin");
    TFileStreamEx s(path, TFileStreamEx::fmCreate, 0600, true);
    WriteRecords(s, kRecords);
    EXPECT_EQ(s.Position(), s.Size());
    const int64_t size = s.Size();
    s.Commit();

    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), size);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesIn(home.Path()), 1u) << "a temporary file stayed behind";

    // Python reads the records back on its own: number, keyed string (XOR with the key from its second
    // byte on), double; it prints the count, the last record and whether every record matched.
    const std::string verdict = nvtest::RunPython(R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
key = b'Key'
pos = 0; n = 0; ok = True; last = None
while pos < len(data):
    (i,) = struct.unpack_from('<i', data, pos); pos += 4
    (l,) = struct.unpack_from('<i', data, pos); pos += 4
    raw = data[pos:pos + l]; pos += l
    text = bytes(b ^ key[(k + 1) % len(key)] for k, b in enumerate(raw)).decode()
    (d,) = struct.unpack_from('<d', data, pos); pos += 8
    ok = ok and i == n and text == 'rec%d' % n and d == n * 0.5
    last = (i, text, d); n += 1
print(n, last, ok)
)", {path});
    EXPECT_EQ(verdict, std::to_string(kRecords) + " (299999, 'rec299999', 149999.5) True");
}

TEST(FileStreamTest, SaveAbandonedHalfWayKeepsTheOldFile) {
    nvtest::TempHome home;
    const std::string path = home.File("list.bin");
    nv::WriteFileAtomic(path, "old contents");
    {
        TFileStreamEx s(path, TFileStreamEx::fmCreate);
        WriteRecords(s, kRecords);  // pieces have gone to the temporary file by now
        // no Commit: the save failed
    }
    EXPECT_EQ(nv::ReadWholeFile(path), "old contents");
    EXPECT_EQ(FilesIn(home.Path()), 1u) << "the temporary file of the abandoned save stayed behind";
}

TEST(FileStreamTest, SeekIntoThePartPassedOnIsRefused) {
    nvtest::TempHome home;
    TFileStreamEx s(home.File("x.bin"), TFileStreamEx::fmCreate);
    WriteRecords(s, kRecords);
    EXPECT_THROW(s.Seek(0), nv::EStreamError);
    // Writing over the part still held in memory works as in any stream.
    const int64_t end = s.Size();
    s.Seek(end - 8);
    s.WriteDouble(1.0);
    EXPECT_EQ(s.Size(), end);
    s.Commit();
}

TEST(FileStreamTest, SmallMemoryStreamsAreUnchanged) {
    auto s = TFileStreamEx::InMemory();
    WriteRecords(s, 3);
    s.Seek(0);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.ReadString(), "rec0");
    EXPECT_EQ(s.ReadDouble(), 0.0);
}

// Keyed strings larger than the in-memory stage, strings written over earlier bytes after a Seek back,
// and an overlong text refused before a byte of it is written: the bytes read back are the ones given.
TEST(FileStreamTest, KeyedStringsOfEverySizeAndPlaceReadBack) {
    auto s = TFileStreamEx::InMemory();
    s.key = "A much longer key than most texts";
    const std::string big(60000, 'x'), mid(5000, 'm');
    s.WriteString("first");
    s.WriteString(big);
    s.WriteInt32(7);
    s.WriteString(mid);
    s.WriteString("");
    const int64_t end = s.Size();
    EXPECT_THROW(s.WriteString(std::string(65536, 'y')), nv::EStreamError);
    EXPECT_EQ(s.Size(), end);
    s.Seek(0);
    s.WriteString("FIRST");  // the same length, over the first string
    s.Seek(0);
    EXPECT_EQ(s.ReadString(), "FIRST");
    EXPECT_EQ(s.ReadString(), big);
    EXPECT_EQ(s.ReadInt32(), 7);
    EXPECT_EQ(s.ReadString(), mid);
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_TRUE(s.AtEnd());
    // The scrambling is the documented one: XOR with the key from its second character on.
    auto t = TFileStreamEx::InMemory();
    t.key = "Key";
    t.WriteString("abcd");
    const std::string& b = t.Bytes();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b.substr(0, 4), std::string("\x04\0\0\0", 4));
    EXPECT_EQ(b[4], static_cast<char>('a' ^ 'e'));
    EXPECT_EQ(b[5], static_cast<char>('b' ^ 'y'));
    EXPECT_EQ(b[6], static_cast<char>('c' ^ 'K'));
    EXPECT_EQ(b[7], static_cast<char>('d' ^ 'e'));
}

// Every list loader over every kind of name that is no regular file: a FIFO that no writer opens, a link
// to it, /dev/zero and a link to it, a folder and a socket. Each load is refused at once with the reason
// "is not a regular file", as one of the input/output errors the start-up and the editors report; the
// list stays as it was and nothing is noted as read in part, so no later save keeps a "damaged" copy of
// it; the FIFO is still a FIFO.
TEST(FileStreamTest, AListIsReadOnlyFromARegularFile) {
    nvtest::TempHome home;
    const std::string fifo = home.File("pipe.lst");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink(fifo, home.File("pipelink.lst"));
    std::filesystem::create_symlink("/dev/zero", home.File("zero.lst"));
    std::filesystem::create_directory(home.File("folder.lst"));
    const std::string socketPath = home.File("socket.lst");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof at.sun_path);
    std::memcpy(at.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);


    const struct {
        const char* kind;
        std::string path;
    } names[] = {
        {"FIFO", fifo},
        {"link to a FIFO", home.File("pipelink.lst")},
        {"/dev/zero", "/dev/zero"},
        {"link to /dev/zero", home.File("zero.lst")},
        {"folder", home.File("folder.lst")},
        {"socket", socketPath},
    };
    // Each loader with what it holds before the load: the load must leave that.
    nv::TSchedulesList schedules;
    schedules.AddNew("Weekdays");
    nv::TUsersList users;
    nv::TDayList holidays;
    nv::TUDVList variables;
    variables.SetValue("site", "north");
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    const struct {
        const char* list;
        std::function<void(const std::string&)> load;
    } loaders[] = {
        {"stream", [](const std::string& path) { nv::TFileStreamEx s(path, TFileStreamEx::fmOpenRead); }},
        {"schedules", [&](const std::string& path) { schedules.LoadFromFile(path, false); }},
        {"operators", [&](const std::string& path) { users.LoadFromFile(path); }},
        {"holidays", [&](const std::string& path) { holidays.LoadFromFile(path); }},
        {"variables", [&](const std::string& path) { variables.LoadFromFile(path); }},
        {"test list", [&](const std::string& path) { nv::LoadTestListFile(path, folders, tests, false); }},
    };
    for (const auto& name : names) {
        const std::string why = nv::NotRegularFileText(name.path);
        for (const auto& loader : loaders) {
            SCOPED_TRACE(std::string(name.kind) + ", " + loader.list);
            try {
                loader.load(name.path);
                ADD_FAILURE() << "loaded";
            } catch (const nv::EInOutError& e) {  // what the start-up and the editors report for a list
                EXPECT_EQ(e.what(), why);
                EXPECT_NE(dynamic_cast<const nv::ENotRegularFile*>(&e), nullptr);
            }
            EXPECT_FALSE(nv::ListReadInPart(name.path));
        }
        EXPECT_GE(schedules.IndexOfName("Weekdays"), 0);
        EXPECT_EQ(variables.ExpandVariables("%udv_site%"), "north");
        EXPECT_EQ(folders.Count(), 1);
        // The copy kept before a conversion reads the list file as the load does.
        try {
            nv::KeepBackupCopy(name.path, ".~ls");
            ADD_FAILURE() << name.kind << ": a copy was kept";
        } catch (const nv::EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    ::close(sock);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A regular file and a link to one are read as before.
    nv::WriteFileAtomic(home.File("plain.lst"), "bytes");
    std::filesystem::create_symlink(home.File("plain.lst"), home.File("plainlink.lst"));
    for (const char* name : {"plain.lst", "plainlink.lst"}) {
        TFileStreamEx s(home.File(name), TFileStreamEx::fmOpenRead);
        EXPECT_EQ(s.Bytes(), "bytes") << name;
    }
}
