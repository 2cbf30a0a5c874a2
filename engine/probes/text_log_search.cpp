#include "engine/probes/text_log_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/text/expressions.h"

namespace nv {

namespace {

constexpr size_t kBlockSize = 10240;
constexpr int64_t kUnixTo1601Seconds = 11644473600LL;

// The write stamp as the rest of the system keeps it: 100 ns units since 1601-01-01 UTC.
int64_t WriteStamp(const struct stat& st) {
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + kUnixTo1601Seconds) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogPosition& state,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, std::string& matchedLine,
                      std::string& error, int64_t& sizeAtMatch) {
    matchedLine.clear();
    error.clear();
    struct stat named {};
    if (::stat(fileName.c_str(), &named) != 0 || S_ISDIR(named.st_mode)) {
        error = "File \"" + BaseName(fileName) + "\" not found";
        return -1;
    }
    const bool sameFile = state.Device == static_cast<uint64_t>(named.st_dev) &&
                          state.Inode == static_cast<uint64_t>(named.st_ino);
    if (state.Started && sameFile && state.Size != 0 && state.Size == named.st_size && state.Stamp != 0 &&
        state.Stamp == WriteStamp(named))
        return 0;

    int64_t result = 0;
    try {
        int fd = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) break;
        }
        if (fd < 0) throw EInOutError("Cannot open file");
        FileHandle file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw EInOutError(std::strerror(errno));
        const int64_t size = st.st_size;
        const bool replaced = state.Started && (state.Device != static_cast<uint64_t>(st.st_dev) ||
                                                state.Inode != static_cast<uint64_t>(st.st_ino));
        state.Device = static_cast<uint64_t>(st.st_dev);
        state.Inode = static_cast<uint64_t>(st.st_ino);

        if (!state.Started) {
            // The first call marks where the log ends now; an empty log is marked at its start, so its
            // first lines are new lines for the next call.
            state.Started = true;
            state.Position = size > 0 ? size - 1 : 0;
        } else {
            if (replaced || size < state.Position || state.Position < 0) state.Position = 0;
            if (::lseek(fd, static_cast<off_t>(state.Position), SEEK_SET) < 0) throw EInOutError(std::strerror(errno));

            std::vector<char> pending;  // bytes after the position not yet consumed by a whole line
            size_t head = 0;            // start of the unconsumed part of pending
            std::vector<char> block(kBlockSize);
            bool stop = false;
            while (!stop) {
                const ssize_t n = ::read(fd, block.data(), block.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw EInOutError(std::strerror(errno));
                }
                if (n == 0) break;
                if (head > 0) {
                    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(head));
                    head = 0;
                }
                pending.insert(pending.end(), block.begin(), block.begin() + n);
                for (;;) {
                    size_t start = head;
                    while (start < pending.size() && IsLineEnd(pending[start])) ++start;
                    size_t end = start;
                    while (end < pending.size() && !IsLineEnd(pending[end])) ++end;
                    if (start == pending.size() || end == pending.size()) break;  // no whole line yet
                    const int64_t count = static_cast<int64_t>(end + 1 - head);
                    const std::string line(pending.data() + start, end - start);
                    state.Position += count;
                    head = end + 1;
                    const int64_t match =
                        useExpression ? (MatchTextExpression(line, pattern, caseSensitive, wholeWord) ? 1 : 0)
                                      : SearchTextPos(line, pattern, caseSensitive, wholeWord);
                    if (match != 0) {
                        result = state.Position - count + match;
                        matchedLine = line;
                        sizeAtMatch = size;
                        if (!findAll) {
                            stop = true;
                            break;
                        }
                    }
                }
            }
        }
        // After a first match the saved size and stamp stay, so the next call reads on from the new
        // position even when the file has not changed since.
        if (result == 0 || findAll) {
            state.Size = size;
            state.Stamp = WriteStamp(st);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return -1;
    }
    return result;
}

}  // namespace nv
