#include "analyzer/script_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "analyzer/analyzer_settings.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/strings.h"

namespace nv::tessaly {

namespace {

// Whether the log file's refusal was said: once is enough, every later line is refused the same way.
std::atomic<bool> gRefusalSaid{false};

// The log file opened to append, made when missing; -1 when it cannot be opened. Only a regular file is
// written: a FIFO would hold the run at its first line until a reader came, and a device or a folder is
// no log. Such a name is looked at before the open, and the open itself waits for nothing.
int OpenScriptLog(const std::string& name, bool& notRegular) {
    struct stat st {};
    notRegular = ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (notRegular) return -1;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        // Something else took the name meanwhile (a FIFO without a reader refuses a waitless open).
        notRegular = ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void WriteScriptLog(const std::string& message) {
    if (!ScriptMode) {
        CurrentPrompt().ShowMessage(message);
        return;
    }
    // Nobody watches a script run: each message also goes to standard error, where the caller sees it
    // with or without a -log: file.
    const std::string shown = ReplaceAll("\r\n", "\n", message, true);
    std::fprintf(stderr, "%s\n", shown.c_str());
    if (ScriptLogFileName.empty()) return;
    const std::string line = "[" + FormatDateTime("c", Now()) + "]  Script: " + ScriptFileName + "  " + message + "\n";
    bool notRegular = false;
    const int fd = OpenScriptLog(ScriptLogFileName, notRegular);
    if (fd < 0) {
        // The caller sees on standard error why the file holds none of the run's messages.
        if (notRegular && !gRefusalSaid.exchange(true))
            std::fprintf(stderr, "%s\n", NotRegularFileText(ScriptLogFileName).c_str());
        return;
    }
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;  // a write error only closes the file
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

int TScriptModePrompt::MessageDlg(const std::string& text, TMsgDlgType /*type*/, int buttons) {
    WriteScriptLog(text);
    return SilentAnswer(buttons);
}

}  // namespace nv::tessaly
