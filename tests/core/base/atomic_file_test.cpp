// The atomic writer's temporary files: named after the file they replace, locked while written, and
// removed at the next start only when no living writer holds them. The readers of regular files only:
// a FIFO, a folder or a device is refused by its kind, never opened to be read.
#include "core/base/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/core/settings_test_home.h"

using namespace nv;

namespace {

// The open and the read of a caller that gives its own text for a failed open.
std::string OpenThenRead(const std::string& path, size_t bound) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) throw EInOutError("Cannot open \"" + path + "\"");
    return ReadOpenFile(fd, path, bound);
}

class AtomicFile : public nv::testing::TempHome {
protected:
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home_)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(AtomicFile, AWriterKilledHalfWayLeavesAFileTheNextStartRemoves) {
    const std::string list = Path("list.nvl");
    WriteFile(list, "old whole list");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save under way in another process, stopped for good before it commits.
        TAtomicFileWriter out(list);
        out.Append("half a li", 9);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::set<std::string> names = Names();
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = *std::next(names.begin());
    EXPECT_EQ(temporary.rfind(std::string("list.nvl") + kTemporaryMark, 0), 0u) << temporary;

    // While its writer lives, the file is in use and stays.
    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 0);
    EXPECT_TRUE(std::filesystem::exists(Path(temporary)));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(Path(temporary)));  // nothing else cleans it
    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 1);
    EXPECT_EQ(Names(), std::set<std::string>{"list.nvl"});
    EXPECT_EQ(ReadFile(list), "old whole list");
}

TEST_F(AtomicFile, OnlyStaleTemporaryFilesOfTheNamedFileAreRemoved) {
    const std::string list = Path("list.nvl");
    const std::string mark = kTemporaryMark;
    const std::vector<std::pair<std::string, bool>> files = {
        {"list.nvl" + mark + "a1B2c3", true},     // ours, nobody writes it
        {"list.nvl" + mark + "zzzzzz", true},
        {"list.nvl.a1B2c3", false},               // another program's way of naming its temporary file
        {"other.nvl" + mark + "a1B2c3", false},   // a temporary file of another file
        {"list.nvl" + mark + "a1B2c", false},     // not the writer's pattern
        {"list.nvl" + mark + "a1B2c3d", false},
        {"xlist.nvl" + mark + "a1B2c3", false},
    };
    for (const auto& [name, stale] : files) WriteFile(Path(name), "bytes");
    std::filesystem::create_directory(Path("list.nvl" + mark + "dir123"));  // a folder is never taken
    // A writer of this process, still writing.
    TAtomicFileWriter live(list);
    live.Append("new", 3);

    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 2);
    for (const auto& [name, stale] : files) EXPECT_EQ(std::filesystem::exists(Path(name)), !stale) << name;
    EXPECT_TRUE(std::filesystem::is_directory(Path("list.nvl" + mark + "dir123")));
    live.Commit();
    EXPECT_EQ(ReadFile(list), "new");
    EXPECT_EQ(RemoveStaleTemporaryFiles(Path("nothing/here.nvl")), 0);  // a missing folder is no error
}

// A clean-up running while saves go on never takes a file being written: every save lands whole.
TEST_F(AtomicFile, CleanUpsDuringSavesNeverBreakASave) {
    const std::string list = Path("list.nvl");
    pid_t cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        for (;;) RemoveStaleTemporaryFiles(list);
    }
    for (int i = 0; i < 300; ++i) {
        const std::string text = "save " + std::to_string(i) + std::string(4096, 'x');
        ASSERT_NO_THROW(WriteFileAtomic(list, text)) << i;
        ASSERT_EQ(ReadFile(list), text);
    }
    ::kill(cleaner, SIGKILL);
    ::waitpid(cleaner, nullptr, 0);
    EXPECT_EQ(Names(), std::set<std::string>{"list.nvl"});
}

// Every kind a name may lead to, through the whole-file reader (under both its names) and
// OpenRegularFile: a regular file and a link to one are read; a FIFO (no writer ever comes), a folder,
// /dev/zero, a socket and links to a FIFO, to /dev/zero and to a folder are refused with the reason
// "not a regular file" and the type that says so; a name that leads nowhere gets the system's reason.
// Should a refusal ever wait on the FIFO, a writer opens it after a while and the wait ends in a
// failure instead of a hang; one that read /dev/zero would never end.
TEST_F(AtomicFile, OnlyARegularFileIsOpenedToBeRead) {
    WriteFile(Path("log.txt"), "line one\nline two\n");
    ASSERT_EQ(::mkfifo(Path("pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.txt"));
    std::filesystem::create_symlink(Path("log.txt"), Path("link.txt"));
    std::filesystem::create_symlink(Path("pipe.txt"), Path("pipelink.txt"));
    std::filesystem::create_symlink("/dev/zero", Path("zerolink.txt"));
    std::filesystem::create_symlink(Path("folder.txt"), Path("folderlink.txt"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket.txt");
    ASSERT_LT(socketPath.size(), sizeof at.sun_path);
    std::memcpy(at.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);

    std::atomic<bool> done{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        const int w = ::open(Path("pipe.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) ::close(w);
    });

    const struct {
        std::string name, path;
        const char* contents;  // nullptr: refused as no regular file
    } rows[] = {
        {"regular file", Path("log.txt"), "line one\nline two\n"},
        {"link to a regular file", Path("link.txt"), "line one\nline two\n"},
        {"FIFO", Path("pipe.txt"), nullptr},
        {"link to a FIFO", Path("pipelink.txt"), nullptr},
        {"folder", Path("folder.txt"), nullptr},
        {"/dev/zero", "/dev/zero", nullptr},
        {"link to /dev/zero", Path("zerolink.txt"), nullptr},
        {"link to a folder", Path("folderlink.txt"), nullptr},
        {"socket", socketPath, nullptr},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.contents) {
            EXPECT_NO_THROW(CheckRegularFile(row.path));
            EXPECT_EQ(ReadWholeFile(row.path), row.contents);
            EXPECT_EQ(OpenThenRead(row.path, kWholeFile), row.contents);
            const int fd = OpenRegularFile(row.path, O_RDWR);
            ASSERT_GE(fd, 0);
            // The handle blocks as a plain open's does.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
            continue;
        }
        const std::string why = "File \"" + row.path + "\" is not a regular file";
        EXPECT_EQ(NotRegularFileText(row.path), why);
        for (const auto read : {&ReadWholeFile, &OpenThenRead}) {
            try {
                (void)read(row.path, kWholeFile);
                ADD_FAILURE() << "read";
            } catch (const ENotRegularFile& e) {
                EXPECT_EQ(e.what(), why);
            }
        }
        for (const int flags : {O_RDONLY, O_RDWR}) {
            try {
                const int fd = OpenRegularFile(row.path, flags);
                ADD_FAILURE() << "opened: " << fd;
                if (fd >= 0) ::close(fd);
            } catch (const EInOutError& e) {  // the refusal is one of the input/output errors
                EXPECT_EQ(e.what(), why);
                EXPECT_NE(dynamic_cast<const ENotRegularFile*>(&e), nullptr);
            }
        }
        EXPECT_THROW(CheckRegularFile(row.path), ENotRegularFile);
    }
    // Refused at once: the rescuer's open of the FIFO comes only after ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    done = true;
    rescuer.join();
    ::close(sock);

    // A name that leads nowhere is left to the open and its reason.
    EXPECT_NO_THROW(CheckRegularFile(Path("none.txt")));
    errno = 0;
    EXPECT_EQ(OpenRegularFile(Path("none.txt"), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    try {
        (void)ReadWholeFile(Path("none.txt"));
        ADD_FAILURE();
    } catch (const ENotRegularFile&) {
        ADD_FAILURE() << "taken for no regular file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + Path("none.txt") + "\": No such file or directory");
    }
}

// A reader's bound: a file of up to bound bytes is read whole; one byte more is refused with the file
// and the bound named, before a byte is read, whether the name leads to the file or to a link to it. A
// file whose size says nothing of what it holds (those of /proc tell 0) is read no further than one
// byte past the bound. The reader of the system's own files reads them as they are.
TEST_F(AtomicFile, AFileLargerThanItsReadersBoundIsRefusedWithBoth) {
    const std::string big(3 * 1024 * 1024, 'x');
    WriteFile(Path("big.ini"), big);
    std::filesystem::create_symlink(Path("big.ini"), Path("biglink.ini"));
    WriteFile(Path("empty.ini"), "");
    const struct {
        const char* name;
        std::string path;
        size_t bound;
        const char* refusedAt;  // the bound as the text gives it; nullptr: read whole
    } rows[] = {
        {"under the bound", Path("big.ini"), big.size() + 1, nullptr},
        {"at the bound", Path("big.ini"), big.size(), nullptr},
        {"without a bound", Path("big.ini"), kWholeFile, nullptr},
        {"an empty file under a bound of 0", Path("empty.ini"), 0, nullptr},
        {"a byte over a bound in MB", Path("big.ini"), 2 * 1024 * 1024, "2 MB"},
        {"a link to a file over a bound in KB", Path("biglink.ini"), 3 * 1024 * 1024 - 1024, "3071 KB"},
        {"one byte over the bound", Path("big.ini"), big.size() - 1, "3145727 bytes"},
        {"a file of /proc that tells no size", "/proc/self/status", 16, "16 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.refusedAt) {
            EXPECT_EQ(ReadWholeFile(row.path, row.bound).size(), std::filesystem::file_size(row.path));
            continue;
        }
        const std::string why = "Cannot read file \"" + row.path + "\": it is larger than " + row.refusedAt;
        EXPECT_EQ(TooLargeFileText(row.path, row.bound), why);
        for (const auto read : {&ReadWholeFile, &OpenThenRead}) {
            try {
                (void)read(row.path, row.bound);
                ADD_FAILURE() << "read";
            } catch (const EInOutError& e) {  // one of the input/output errors, of its own type
                EXPECT_EQ(e.what(), why);
                EXPECT_NE(dynamic_cast<const EFileTooLarge*>(&e), nullptr);
            }
        }
    }
    EXPECT_NE(ReadSystemFile("/proc/self/status").find("VmHWM:"), std::string::npos);
    EXPECT_THROW((void)ReadSystemFile(Path("none.txt")), EInOutError);
}

// The FIFO refused is never opened at all: the kernel reports no open of it, as it does for the open that
// the test makes itself afterwards.
TEST_F(AtomicFile, AFifoRefusedIsNeverOpened) {
    const std::string fifo = Path("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_ACCESS), 0);
    const auto opens = [watch] {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                count += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
        return count;
    };
    EXPECT_THROW((void)ReadWholeFile(fifo), ENotRegularFile);
    EXPECT_THROW((void)OpenThenRead(fifo, kWholeFile), ENotRegularFile);
    EXPECT_THROW((void)OpenRegularFile(fifo, O_RDWR), ENotRegularFile);
    EXPECT_EQ(opens(), 0);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(opens(), 1);
    ::close(watch);
}

}  // namespace
