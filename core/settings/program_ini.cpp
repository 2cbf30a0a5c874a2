#include "core/settings/program_ini.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "core/base/prompt.h"
#include "core/base/strings.h"

namespace nv {

namespace {

// Whether the file's failure is to be said now: the first time in this run.
bool FirstReport(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    return reported.insert(path).second;
}

}  // namespace

TIniFile ReadProgramIni(const std::string& path) {
    TIniFile ini(path, TIniFile::TUnreadable::Keep);
    if (!ini.ReadError().empty() && FirstReport(path)) {
        const std::string text = "Error: Cannot load settings\r\n" + ini.ReadError() +
                                 "\r\nThe program runs on its default settings and leaves the file as it is.";
        Prompt& prompt = CurrentPrompt();
        // A prompt that cannot ask writes the text where it writes its messages; a box is seen only by the
        // one at the screen, so the text goes to standard error as well.
        if (prompt.CanAsk()) std::fprintf(stderr, "%s\n", PlainLineBreaks(text).c_str());
        prompt.MessageDlg(text, TMsgDlgType::mtError, mbOK);
    }
    return ini;
}

}  // namespace nv
