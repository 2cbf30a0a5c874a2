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

    // Runs the script once (the timer's first tick does it), lists the commands and closes the window.
    void RunScript();
    bool Ran() const { return ran_; }
    bool Succeeded() const { return succeeded_; }

    QPlainTextEdit* LogMemo = nullptr;
    QTimer Timer1;

private:
    TScriptRunner runner_;
    std::string scriptFile_;
    bool ran_ = false;
    bool succeeded_ = false;
};

}  // namespace nv::tessaly
