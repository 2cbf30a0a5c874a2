#include "analyzer/ui/script_form.h"

#include <QPlainTextEdit>
#include <cstdio>

#include "widgets/display_text.h"

namespace nv::tessaly {

TScriptForm::TScriptForm(TAnalyzerSession& session, TReportsList& profiles, TReportProgress& progress,
                         const std::string& scriptFile)
    : runner_(session, profiles, progress), scriptFile_(scriptFile) {
    setWindowTitle(QString::fromStdString("Quillet. Script: " + scriptFile));
    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    setCentralWidget(LogMemo);
    resize(520, 320);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { RunScript(); });
    Timer1.start();
}

void TScriptForm::RunScript() {
    Timer1.stop();
    if (ran_) return;
    ran_ = true;
    succeeded_ = runner_.Run(scriptFile_);
    for (const auto& line : runner_.Memo) {
        // A line can quote the script file and the logs it read.
        LogMemo->appendPlainText(EscapedText(line, TTextLines::Kept));
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    close();
}

}  // namespace nv::tessaly
