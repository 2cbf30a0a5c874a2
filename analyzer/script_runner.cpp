#include "analyzer/script_runner.h"

#include <sys/stat.h>

#include "analyzer/analyzer_settings.h"
#include "analyzer/script_log.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "platform/stop_signal.h"

namespace nv::tessaly {

namespace {

// A script is a list of commands an operator writes, a line each: one past this size is no script, and
// is not read into memory to find that out.
constexpr size_t kScriptFileBound = 16 * 1024 * 1024;

}  // namespace

bool TScriptRunner::Run(const std::string& scriptFile) {
    std::string bytes;
    try {
        // A FIFO would hold the run until a writer came, and a device such as /dev/zero never ends: what
        // is no regular file is refused unread, as is one past the bound of a script, and the reason
        // follows the usual text.
        bytes = ReadWholeFile(scriptFile, kScriptFileBound);
    } catch (const ENotRegularFile& e) {
        CurrentPrompt().ShowMessage("Cannot open script file \"" + scriptFile + "\r\n" + e.what());
        return false;
    } catch (const EFileTooLarge& e) {
        CurrentPrompt().ShowMessage("Cannot open script file \"" + scriptFile + "\r\n" + e.what());
        return false;
    } catch (const std::exception&) {
        CurrentPrompt().ShowMessage("Cannot open script file \"" + scriptFile);
        return false;
    }
    int number = 0;
    for (const std::string& line : TextLines(bytes)) {
        // The program is ending (a stop ended the command that ran): the rest is not begun.
        if (StopRequested()) {
            ++Failures;
            break;
        }
        ExecuteLine(++number, line);
    }
    // What the loads left for later (the sort of appended lists, the rows) is done once, at the end.
    if (!StopRequested()) Settle();
    return Failures == 0;
}

void TScriptRunner::Settle() {
    try {
        session_.UpdateTestList();
    } catch (const ELoadStopped&) {
        ++Failures;  // the program is ending: nothing to report
    } catch (const std::exception& e) {
        ++Failures;
        WriteScriptLog(e.what());
    }
}

void TScriptRunner::Fail(std::string& memo, const char* outcome, const char* logText, int number, const std::string& line) {
    ++Failures;
    memo += outcome;
    WriteScriptLog(std::string(logText) + std::to_string(number) + ": " + line);
}

void TScriptRunner::ExecuteLine(int number, const std::string& rawLine) {
    const std::string line = Trim(rawLine);
    if (line.empty() || line.front() == ';') return;
    Memo.push_back(line);
    if (OnMemo) OnMemo(Memo.back(), false);
    Execute(number, line, Memo.back());
    if (OnMemo) OnMemo(Memo.back(), true);
}

void TScriptRunner::Execute(int number, const std::string& line, std::string& memo) {
    // The command is recognised in lower case; the arguments keep their case, since file names on this
    // system are case-sensitive.
    const std::string lower = LowerAscii(line);
    auto begins = [&](const char* w) { return lower.rfind(w, 0) == 0; };
    try {
        if (begins("filter")) {
            const std::string from = ExpandDateMacro(GetWord(line, 2)), to = ExpandDateMacro(GetWord(line, 3));
            if (from.empty() || to.empty()) return Fail(memo, " .. missed parameter", "Missed parameter in line ", number, line);
            TDateTime a, b;
            try {
                a = StampTextToDateTime(from);
                b = StampTextToDateTime(to);
            } catch (const std::exception&) {
                return Fail(memo, " .. wrong date format", "Wrong date format specified in line ", number, line);
            }
            if (a > b) std::swap(a, b);
            session_.ApplyFilter(a, b);
            memo += " .. applied [" + DateToStr(a) + " - " + DateToStr(b) + "]";
        } else if (begins("load") || begins("append")) {
            const bool load = begins("load");
            const std::string file = ExpandDateMacro(Trim(line.substr(load ? 4 : 6)));
            // A folder, a FIFO or a device is there but is no log: it is named so, and never read (a FIFO
            // would hold the script until a writer came). The loaded logs stay as they are.
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return Fail(memo, " .. file doesn`t exist", "Non-existent file specified in line ", number, line);
            if (!S_ISREG(st.st_mode)) return Fail(memo, " .. not a regular file", "Not a regular file specified in line ", number, line);
            // The rows wait for a command that reads them: a run of appends sorts and counts once.
            if (!session_.LoadFile(file, load, true)) ++Failures;  // the store or the loader said why
        } else if (begins("createreport")) {
            std::string name = Trim(line.substr(12));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            const int index = profiles_.IndexOfName(name);
            if (index < 0) return Fail(memo, " .. report doesn`t exist", "Non-existent report specified in line ", number, line);
            const TReportProfile profile = profiles_.Item(index);
            session_.UpdateTestList();
            progress_.SetReportCount(1);
            progress_.SetReportNumber(1);
            progress_.Show();
            std::string file;
            const TReportContext ctx{session_.Store, session_.TestList.Rows, true, AnalyzerSettings(), progress_};
            const bool ok = CreateReport(profile, ctx, file);
            progress_.Hide();
            memo += ok ? ".. report generated. Destination file: " + file : std::string(".. error");
            if (!ok) ++Failures;  // the generator said why
        } else if (begins("createselectedreport") || begins("createallreport")) {
            std::string files;
            session_.UpdateTestList();
            const TReportContext ctx{session_.Store, session_.TestList.Rows, true, AnalyzerSettings(), progress_};
            const bool all = begins("createallreport");
            int wanted = 0;
            for (int i = 0; i < profiles_.Count(); ++i) wanted += all || profiles_.Item(i).Selected;
            const int made = all ? CreateAllReports(profiles_, ctx, files) : CreateSelectedReports(profiles_, ctx, files);
            memo += " .. " + std::to_string(made) + " report(s) generated";
            if (made < wanted) ++Failures;
        } else {
            Fail(memo, " .. Invalid command!", "Invalid command in line ", number, line);
        }
    } catch (const ELoadStopped&) {
        ++Failures;  // the program is ending: nothing to report
    } catch (const std::exception& e) {
        ++Failures;
        WriteScriptLog(e.what());
    }
}

}  // namespace nv::tessaly
