#include "engine/probes/text_log_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"
#include "core/text/expressions.h"

namespace nv {

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr int64_t kUnixTo1601Seconds = 11644473600LL;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsWordByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A to Z made a to z, written without branches so the compiler can do many bytes per step.
void LowerInto(const char* in, char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        out[i] = static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
    }
}

int64_t WriteStamp(const struct stat& st) {
    const int64_t seconds = st.st_mtim.tv_sec + kUnixTo1601Seconds;
    if (seconds < 0) return 0;
    return seconds * 10000000LL + st.st_mtim.tv_nsec / 100;
}

std::string BaseName(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The first occurrence of pat in line (both already lowered when the search ignores case) as SearchTextPos
// finds it: 1-based, 0 for none.
size_t FindInLine(std::string_view line, std::string_view pat, bool wholeWord) {
    for (size_t pos = line.find(pat); pos != std::string_view::npos; pos = line.find(pat, pos + 1)) {
        if (!wholeWord) return pos + 1;
        const bool freeBefore = pos == 0 || !IsWordByte(static_cast<unsigned char>(line[pos - 1]));
        const size_t after = pos + pat.size();
        const bool freeAfter = after >= line.size() || !IsWordByte(static_cast<unsigned char>(line[after]));
        if (freeBefore && freeAfter) return pos + 1;
    }
    return 0;
}


}  // namespace

int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogScanState& state,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, TTextLogMatch& match,
                      const std::function<bool()>& stopped) {
    match = TTextLogMatch{};
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        match.ErrorText = "File \"" + BaseName(fileName) + "\" not found";
        return -1;
    }
    const bool identityKnown = state.Inode != 0 || state.Device != 0;
    const bool sameFile = !identityKnown || (state.Device == static_cast<uint64_t>(st.st_dev) &&
                                             state.Inode == static_cast<uint64_t>(st.st_ino));
    if (sameFile && state.SavedSize != 0 && state.SavedSize == st.st_size && state.SavedStamp != 0 &&
        state.SavedStamp == WriteStamp(st))
        return 0;

    int64_t result = 0;
    try {
        // A FIFO would hold the open until a writer came, and a device such as /dev/zero never ends: what
        // is no regular file is refused at once (ENotRegularFile names it), without the tries below.
        int fd = -1;
        for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            fd = OpenRegularFile(fileName, O_RDONLY);
        }
        if (fd < 0) throw EInOutError("Cannot open file");
        const TFd file(fd);
        // The file as opened: it may have been replaced since the stat above.
        if (::fstat(fd, &st) != 0) throw EInOutError(SystemErrorText(errno));
        const int64_t size = st.st_size;
        const int64_t stamp = WriteStamp(st);
        const bool replaced = identityKnown && (state.Device != static_cast<uint64_t>(st.st_dev) ||
                                                state.Inode != static_cast<uint64_t>(st.st_ino));
        state.Device = static_cast<uint64_t>(st.st_dev);
        state.Inode = static_cast<uint64_t>(st.st_ino);

        const bool firstCall = !state.Started && state.SavedSize == 0 && state.SavedStamp == 0 && !identityKnown;
        state.Started = true;
        if (firstCall) {
            // Only what is written from now on counts. An empty log starts at 0, so its first lines are read.
            state.Position = size > 0 ? size - 1 : 0;
        } else {
            if (replaced || size < state.Position || state.Position < 0) state.Position = 0;
            if (::lseek(fd, state.Position, SEEK_SET) < 0) throw EInOutError(SystemErrorText(errno));

            std::string pat = pattern;
            if (!caseSensitive) LowerInto(pat.data(), pat.data(), pat.size());
            // A pattern with a line end can never occur inside a line.
            const bool plainNeverMatches = pat.empty() || pat.find_first_of("\r\n") != std::string::npos;
            std::vector<char> buf, low;
            size_t have = 0;  // bytes in buf, buf[0] being at state.Position
            bool stop = false;
            // What the log held when opened: one written as fast as it is read would never end. The rest
            // is the next call's (the saved size below is this one).
            int64_t unread = size - state.Position;
            while (unread > 0) {
                if (stopped && stopped()) throw EInOutError("Reading file \"" + fileName + "\" was stopped");
                if (buf.size() < have + kBlock) buf.resize(have + kBlock);
                const size_t want = static_cast<size_t>(std::min<int64_t>(unread, static_cast<int64_t>(kBlock)));
                ssize_t got;
                do got = ::read(fd, buf.data() + have, want);
                while (got < 0 && errno == EINTR);
                if (got < 0) throw EInOutError(SystemErrorText(errno));
                if (got == 0) break;
                unread -= got;
                const size_t oldHave = have;
                have += static_cast<size_t>(got);
                const char* data = buf.data();
                if (!caseSensitive && !useExpression) {
                    if (low.size() < buf.size()) low.resize(buf.size());
                    LowerInto(buf.data() + oldHave, low.data() + oldHave, have - oldHave);
                }
                const char* search = (!caseSensitive && !useExpression) ? low.data() : data;
                size_t cur = 0;  // bytes of buf consumed
                while (cur < have) {
                    if (!useExpression) {
                        // Skip lines that cannot match: jump to the line that holds the next occurrence.
                        const void* hit = plainNeverMatches ? nullptr
                                                            : ::memmem(search + cur, have - cur, pat.data(), pat.size());
                        const size_t limit = hit ? static_cast<size_t>(static_cast<const char*>(hit) - search) : have;
                        // The last line ending before limit that follows line content ends the lines skipped.
                        size_t k = limit;
                        while (k > cur && !IsLineEnd(data[k - 1])) --k;          // start of limit's line content
                        while (k > cur && IsLineEnd(data[k - 1])) --k;           // its leading line ends
                        if (k > cur) {
                            // data[k] is the line end that closes the line before: consume through it.
                            state.Position += static_cast<int64_t>(k + 1 - cur);
                            cur = k + 1;
                        }
                        if (!hit) break;
                    }
                    size_t s = cur;
                    while (s < have && IsLineEnd(data[s])) ++s;
                    if (s >= have) break;
                    size_t e = s;
                    while (e < have && !IsLineEnd(data[e])) ++e;
                    if (e >= have) break;  // no line end yet: read again once it is written
                    const int64_t count = static_cast<int64_t>(e + 1 - cur);
                    state.Position += count;
                    cur = e + 1;
                    const std::string_view line(data + s, e - s);
                    size_t found = 0;
                    if (useExpression)
                        found = MatchTextExpression(line, pattern, caseSensitive, wholeWord) ? 1 : 0;
                    else
                        found = FindInLine(std::string_view(search + s, e - s), pat, wholeWord);
                    if (found) {
                        result = state.Position - count + static_cast<int64_t>(found);
                        match.Line.assign(line);
                        match.SizeAtMatch = size;
                        if (!findAll) {
                            stop = true;
                            break;
                        }
                    }
                }
                if (stop) break;
                // Keep the unfinished line for the next block.
                std::memmove(buf.data(), buf.data() + cur, have - cur);
                if (!caseSensitive && !useExpression) std::memmove(low.data(), low.data() + cur, have - cur);
                have -= cur;
            }
        }
        if (result == 0 || findAll) {
            state.SavedSize = size;
            state.SavedStamp = stamp;
        }
    } catch (const std::exception& e) {
        match.ErrorText = e.what();
        return -1;
    }
    return result;
}

int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogPosition& position,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, std::string& matchedLine,
                      std::string& errorText, int64_t& sizeAtMatch, const std::function<bool()>& stopped) {
    TTextLogScanState state;
    state.Position = position.Position;
    state.SavedSize = position.Size;
    state.SavedStamp = position.Stamp;
    state.Device = position.Device;
    state.Inode = position.Inode;
    state.Started = position.Started;
    TTextLogMatch match;
    const int64_t result =
        TextLogSearch(fileName, pattern, state, useExpression, findAll, caseSensitive, wholeWord, match, stopped);
    position.Position = state.Position;
    position.Size = state.SavedSize;
    position.Stamp = state.SavedStamp;
    position.Device = state.Device;
    position.Inode = state.Inode;
    position.Started = state.Started;
    matchedLine = match.Line;
    errorText = match.ErrorText;
    sizeAtMatch = match.SizeAtMatch;
    return result;
}

}  // namespace nv
