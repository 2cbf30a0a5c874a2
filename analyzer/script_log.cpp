#include "analyzer/script_log.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "analyzer/analyzer_settings.h"
#include "core/base/datetime.h"
#include "core/base/strings.h"

namespace nv::tessaly {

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
    const int fd = ::open(ScriptLogFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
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
