#include "engine/probes/file_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"
#include "engine/probes/path_access.h"
#include "engine/probes/share_access.h"

namespace nv {

namespace {

constexpr size_t kWindow = 65536;
constexpr size_t kCompareBlock = 20480;

bool IsWordByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void LowerInPlace(char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] + 32);
}

// The size of a file whose contents are to be read. A local name that leads to a FIFO, device, socket or
// folder is refused before its size says anything: such a size (0, or a folder's) would otherwise pass
// for a file's and decide the comparison unread.
int64_t ContentSize(TFileAccess& files, const std::string& name) {
    struct stat st {};
    if (!files.Stat(name, st)) throw EInOutError("Cannot open file \"" + name + "\". " + SystemErrorText(errno));
    if (!IsSharePath(name) && !S_ISREG(st.st_mode)) throw ENotRegularFile(NotRegularFileText(name));
    return st.st_size;
}

// Fills buffer from the open file until it is full or the file ends; the number of bytes read.
size_t ReadFull(TFileAccess& files, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const size_t n = files.Read(buffer + got, size - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

int64_t SearchInFile(TFileAccess& files, const std::string& fileName, const std::string& rawText, bool caseSensitive,
                     bool wholeWord) {
    // The file first, as its open would: an empty text does not make a FIFO or a folder searchable.
    const int64_t fileSize = ContentSize(files, fileName);
    if (rawText.empty()) return -1;
    std::string text = rawText;
    if (!caseSensitive) LowerInPlace(text.data(), text.size());
    const size_t len = text.size();
    if (fileSize < static_cast<int64_t>(len)) return -1;
    size_t window = len * 3 >= kWindow + 1 ? len * 3 : kWindow;
    window = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(window), fileSize));
    window = std::max(window, len);

    files.Open(fileName);
    std::vector<char> buf(window);
    size_t carried = 0;      // bytes kept at the buffer's start from the previous window
    int64_t bufStart = 0;    // file offset of buf[0]
    int prevByte = -1;       // the byte before buf[0]; -1 at the file's start
    // No further than the file was long: one written as fast as it is read would never end.
    int64_t left = fileSize;
    for (;;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(window - carried), left));
        const size_t got = ReadFull(files, buf.data() + carried, want);
        left -= static_cast<int64_t>(got);
        const size_t n = carried + got;
        const bool atEnd = got < want || left == 0;  // the file ended inside this window
        if (got > 0 && !caseSensitive) LowerInPlace(buf.data() + carried, got);
        const std::string_view view(buf.data(), n);
        bool undecided = false;
        for (size_t pos = view.find(text); pos != std::string_view::npos; pos = view.find(text, pos + 1)) {
            if (!wholeWord) return bufStart + static_cast<int64_t>(pos) + 1;
            const int before = pos > 0 ? static_cast<unsigned char>(view[pos - 1]) : prevByte;
            if (before >= 0 && IsWordByte(static_cast<unsigned char>(before))) continue;
            const size_t after = pos + len;
            if (after < n) {
                if (IsWordByte(static_cast<unsigned char>(view[after]))) continue;
                return bufStart + static_cast<int64_t>(pos) + 1;
            }
            // At the window's end only the file's end is a word bound; otherwise the next window decides.
            if (atEnd || bufStart + static_cast<int64_t>(n) >= fileSize) return bufStart + static_cast<int64_t>(pos) + 1;
            undecided = true;
        }
        if (got == 0 || atEnd) break;
        (void)undecided;  // the occurrence lies in the carried bytes and is checked again
        // Carry the last len bytes over so that a match across two windows is found.
        const size_t keep = std::min(len, n);
        prevByte = n > keep ? static_cast<unsigned char>(buf[n - keep - 1]) : prevByte;
        std::memmove(buf.data(), buf.data() + n - keep, keep);
        bufStart += static_cast<int64_t>(n - keep);
        carried = keep;
    }
    files.Close();
    return -1;
}

int64_t SearchInFile(const std::string& fileName, const std::string& text, bool caseSensitive, bool wholeWord) {
    TFileAccess files;
    return SearchInFile(files, fileName, text, caseSensitive, wholeWord);
}

int64_t FileContainsFile(TFileAccess& files, const std::string& fileName, const std::string& secondFileName) {
    const int64_t size = ContentSize(files, secondFileName);
    if (size > kContainedFileLimit) throw EInOutError("The size of the second file cannot exceed 8Mb");
    std::string contents(static_cast<size_t>(size), '\0');
    files.Open(secondFileName);
    contents.resize(ReadFull(files, contents.data(), contents.size()));
    files.Close();
    return SearchInFile(files, fileName, contents, true, false);
}

int64_t FileContainsFile(const std::string& fileName, const std::string& secondFileName) {
    TFileAccess files;
    return FileContainsFile(files, fileName, secondFileName);
}

bool FilesEqual(TFileAccess& files, const std::string& fileName, const std::string& secondFileName) {
    const int64_t size = ContentSize(files, fileName);
    if (size != ContentSize(files, secondFileName)) return false;
    TFileAccess other(files.Stopped());
    files.Open(fileName);
    other.Open(secondFileName);
    std::vector<char> a(kCompareBlock), b(kCompareBlock);
    // As far as the files were long: two names of one file written as fast as it is read would never end.
    for (int64_t left = size; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kCompareBlock), left));
        const size_t na = ReadFull(files, a.data(), want);
        const size_t nb = ReadFull(other, b.data(), want);
        const size_t common = std::min(na, nb);
        if (std::memcmp(a.data(), b.data(), common) != 0) return false;
        // A file that became shorter while being read is not equal to the other.
        if (na != nb) return false;
        if (na < want) return true;
        left -= static_cast<int64_t>(na);
    }
    return true;
}

bool FilesEqual(const std::string& fileName, const std::string& secondFileName) {
    TFileAccess files;
    return FilesEqual(files, fileName, secondFileName);
}

}  // namespace nv
