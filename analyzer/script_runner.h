#pragma once
// Script mode: runs a script file of simple commands (filter, load, append, createreport,
// createselectedreport, createallreport) without anybody there, one command per line; each failure
// becomes a line of the script log and the script goes on, and the run counts as failed.
#include <functional>
#include <string>
#include <vector>

#include "analyzer/analyzer_session.h"
#include "analyzer/report_generator.h"
#include "analyzer/report_profiles.h"

namespace nv::tessaly {

class TScriptRunner {
public:
    TScriptRunner(TAnalyzerSession& session, TReportsList& profiles, TReportProgress& progress)
        : session_(session), profiles_(profiles), progress_(progress) {}

    // Runs the whole file; false when it cannot be opened (reported with "Cannot open script file") or
    // when a command failed, so that whoever started the script can tell. A stop of the program (see
    // StopRequested) ends the run before its next command, and the run counts as failed.
    bool Run(const std::string& scriptFile);
    // One line as read; number counts every line of the file.
    void ExecuteLine(int number, const std::string& rawLine);

    // One entry per executed command with its outcome, as the script window lists them.
    std::vector<std::string> Memo;
    // Called when a command's entry is added (done false) and again when its outcome is in it (done
    // true), so that a window lists the commands as they run.
    std::function<void(const std::string& entry, bool done)> OnMemo;
    // The commands that failed so far.
    int Failures = 0;

private:
    void Execute(int number, const std::string& line, std::string& memo);
    void Fail(std::string& memo, const char* outcome, const char* logText, int number, const std::string& line);
    // Brings the test list up to the store after the last command; a failure counts as one.
    void Settle();
    TAnalyzerSession& session_;
    TReportsList& profiles_;
    TReportProgress& progress_;
};

}  // namespace nv::tessaly
