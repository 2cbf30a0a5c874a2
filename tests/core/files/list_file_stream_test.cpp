// Saves larger than the stream's in-memory piece go to the temporary file as they grow: the file must
// hold exactly what the stream was given, a save that fails half-way must leave the old file and no
// temporary file, and the part already passed on cannot be written over.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/files/list_file_stream.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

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
