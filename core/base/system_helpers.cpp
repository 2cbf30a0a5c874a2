/*
 * Starts other programs, and supplies error texts and a description of the running system. A
 * command line passes from StartProgram through SplitCommandLine to StartProgramArgs and then
 * SpawnProgram, which uses posix_spawnp for the current user and SpawnAsUser when a user token is
 * given. Either way a failed start gives -1 with the reason in errno. Every started child has to
 * be waited for once: StartProgramArgs sees to that, while direct callers of SpawnProgram must do
 * it themselves.
 */
#include "core/base/system_helpers.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <linux/close_range.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

// Both ways of starting a program pass this environment on unchanged.
extern char** environ;

namespace nv {

namespace {

std::string Cut(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Repeats the wait when a signal interrupts it. The result is the raw wait status, not an exit
// code.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

}  // namespace

std::string ResolveProgram(const std::string& name) {
    // A name with a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos) return name;
    const char* envPath = ::getenv("PATH");
    std::string paths = envPath ? envPath : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With <= an empty last entry still counts: "/bin:" has size 5, and the round at start 5 tries
    // the current directory.
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        const std::string candidate = (end > start ? paths.substr(start, end - start) : std::string(".")) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    // Nothing found: the bare name goes back, with no sign to the caller that the search failed.
    return name;
}

namespace {

// The program gets standard input, output and error only: every descriptor above 2 (sockets, log files,
// the monitor's own pipes) is closed when it starts. Async-signal-safe.
void CloseInheritedDescriptors() {
    // Marks the descriptors close-on-exec instead of closing them at once, because SpawnAsUser's
    // pipe must stay open to report a failed execve.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Where close_range is refused, each descriptor is marked singly, up to 65536 at most.
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// Fork, switch to the user, exec; an exec failure comes back through a close-on-exec pipe so the
// caller learns that no program was started. Only async-signal-safe calls run in the child.
pid_t SpawnAsUser(const std::string& program, char* const argv[], const std::string& directory,
                  const UserToken& token, bool ownGroup, int& error) {
    // O_CLOEXEC is what signals success: a working execve closes the child's write end, and the
    // parent reads end of file.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // Replacing the supplementary groups needs root; without it the step is skipped, since
    // setgroups would fail.
    const bool switchGroups = ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        int err = 0;
        if (ownGroup && ::setpgid(0, 0) != 0) err = errno;
        // Groups first, then the group id, the user id last: after setuid the process would no
        // longer have the right to change its groups.
        if (!err && switchGroups && ::setgroups(1, &token.gid) != 0) err = errno;
        if (!err && ::setgid(token.gid) != 0) err = errno;
        if (!err && ::setuid(token.uid) != 0) err = errno;
        // Comes after the switch, so the directory is entered with the new user's rights.
        if (!err && !directory.empty() && ::chdir(directory.c_str()) != 0) err = errno;
        if (!err) {
            CloseInheritedDescriptors();
            ::execve(program.c_str(), argv, environ);
            // Reached only when execve failed, as it does not return otherwise.
            err = errno;
        }
        (void)!::write(fds[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(fds[1]);
    int childError = 0;
    ssize_t n;
    // Blocks until the child has either started the program (0 bytes) or sent its errno. The
    // parent's own write end must be closed by now, or end of file would never come.
    while ((n = ::read(fds[0], &childError, sizeof childError)) < 0 && errno == EINTR) {}
    ::close(fds[0]);
    if (n > 0) {
        // The child that reported an error is about to exit; it is reaped here because the caller
        // gets no pid for it.
        WaitForChild(pid);
        error = childError;
        return -1;
    }
    return pid;
}

}  // namespace

std::string SystemErrorText(int code) {
    char buf[256];
    // This strerror_r returns the text, which need not be in buf, so only the returned pointer may
    // be used.
    const char* text = ::strerror_r(code, buf, sizeof buf);
    return Cut(text ? text : "", 199);
}

std::string ModuleErrorText(int code, ModuleMessageTable module) {
    if (module) {
        std::string text = module(code);
        // An empty text means the module does not know the code; the system's text is used then.
        if (!text.empty()) return Cut(std::move(text), 255);
    }
    char buf[256];
    const char* text = ::strerror_r(code, buf, sizeof buf);
    return Cut(text ? text : "", 255);
}

std::string WindowsVersionText() {
    struct utsname u {};
    if (::uname(&u) != 0) return {};
    const std::string release = u.release;
    // "6.1.0-18-amd64": major 6, minor 1, the rest "0-18-amd64" stands for the build.
    const size_t dot1 = release.find('.');
    const size_t dot2 = dot1 == std::string::npos ? std::string::npos : release.find('.', dot1 + 1);
    std::string version = release, build;
    // A release with fewer than two dots is shown whole as the version, without a build part.
    if (dot2 != std::string::npos) {
        version = release.substr(0, dot2);
        build = release.substr(dot2 + 1);
    }
    std::string text = std::string(u.sysname) + " " + version;
    if (!build.empty()) text += "  Build " + build;
    return text + "  " + u.version;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            // Only inside quotes does a doubled quote stand for one quote character: "a""b" is the
            // single word a"b.
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            // Set even when nothing stands between the quotes, so "" yields an empty argument.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) args.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    // Also takes a word whose closing quote is missing; it runs to the end of the line.
    if (inWord) args.push_back(current);
    return args;
}

// The counterpart of SplitCommandLine, which gives the word back unchanged. An empty word needs
// its quotes or it would vanish.
std::string QuoteCommandWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string quoted = "\"";
    for (const char c : word) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

pid_t SpawnProgram(const std::vector<std::string>& arguments, const std::string& directory,
                   const UserToken* userToken, bool ownGroup) {
    // argv needs writable strings. The pointers lead into this copy, so it must not change before
    // the program is started.
    std::vector<std::string> args = arguments;
    if (args.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int error = 0;
    if (userToken) {
        // Without root, only a token naming the current user and group is accepted; others are
        // refused before any fork.
        const bool permitted =
            ::geteuid() == 0 || (userToken->uid == ::geteuid() && userToken->gid == ::getegid());
        if (!permitted) {
            errno = EPERM;
            return -1;
        }
        // execve does no PATH search, and ResolveProgram allocates memory, so it has to run here,
        // before the fork.
        pid = SpawnAsUser(ResolveProgram(args[0]), argv.data(), directory, *userToken, ownGroup, error);
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        // After the chdir: the program keeps only descriptors 0 to 2.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (ownGroup) {
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
            // Group 0 makes the child the leader of a new group bearing its own pid.
            posix_spawnattr_setpgroup(&attr, 0);
        }
        // Returns the error number instead of setting errno; it is stored there last, after the
        // cleanup calls.
        error = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) pid = -1;
    }
    if (pid < 0) errno = error;
    return pid;
}

bool StartProgram(const std::string& commandLine, const std::string& directory, bool wait, uint16_t /*showMode*/,
                  const UserToken* userToken) {
    return StartProgramArgs(SplitCommandLine(commandLine), directory, wait, userToken);
}

// True means only that the program started; its exit status is dropped, even with wait.
bool StartProgramArgs(const std::vector<std::string>& args, const std::string& directory, bool wait,
                      const UserToken* userToken) {
    const pid_t pid = SpawnProgram(args, directory, userToken, false);
    if (pid < 0) return false;
    if (wait) {
        WaitForChild(pid);
    } else {
        // Nobody waits for the program, but it must not linger as a zombie when it ends.
        try {
            // pid is captured by value, since the detached thread outlives this call.
            std::thread([pid] { WaitForChild(pid); }).detach();
        } catch (const std::system_error&) {
            WaitForChild(pid);  // no thread to spare: waiting is better than leaving a zombie
        }
    }
    return true;
}

}  // namespace nv
