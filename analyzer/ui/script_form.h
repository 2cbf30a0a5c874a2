#pragma once
// The script window: with a display, script mode shows each command of the script with its outcome
// and closes itself, ending the program, when the script is done.
#include <QMainWindow>
#include <QTimer>

#include <string>

#include "analyzer/script_runner.h"

class QPlainTextEdit;

namespace nv::tessaly {

class TScriptForm : public QMainWindow {
    Q_OBJECT
public:
    TScriptForm(TAnalyzerSession& session, TReportsList& profiles, TReportProgress& progress, const std::string& scriptFile);

    // Runs the script once (the timer's first tick does it), lists each command as it runs and closes
    // the window.
    void RunScript();
    bool Ran() const { return ran_; }
    bool Succeeded() const { return succeeded_; }

    QPlainTextEdit* LogMemo = nullptr;
    QTimer Timer1;

private:
    // Lists a command as it begins, and again with its outcome when it is done.
    void ShowEntry(const std::string& entry, bool done);
    TScriptRunner runner_;
    int entryStart_ = 0;  // where the command being run begins in LogMemo
    std::string scriptFile_;
    bool ran_ = false;
    bool succeeded_ = false;
};

}  // namespace nv::tessaly
