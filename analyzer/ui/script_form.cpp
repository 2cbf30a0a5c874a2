#include "analyzer/ui/script_form.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "widgets/display_text.h"

namespace nv::tessaly {

TScriptForm::TScriptForm(TAnalyzerSession& session, TReportsList& profiles, TReportProgress& progress,
                         const std::string& scriptFile)
    : runner_(session, profiles, progress), scriptFile_(scriptFile) {
    setWindowTitle(WindowTitle("Quillet. Script: " + scriptFile));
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
    runner_.OnMemo = [this](const std::string& entry, bool done) { ShowEntry(entry, done); };
    succeeded_ = runner_.Run(scriptFile_);
    runner_.OnMemo = nullptr;
    std::fflush(stdout);
    close();
}

void TScriptForm::ShowEntry(const std::string& entry, bool done) {
    // A line can quote the script file and the logs it read. The entry comes again with its outcome
    // appended: it takes the place of what was shown of it.
    QTextDocument& doc = *LogMemo->document();
    if (!done) {
        entryStart_ = doc.isEmpty() ? 0 : doc.characterCount();
        LogMemo->appendPlainText(EscapedText(entry, TTextLines::Kept));
    } else {
        QTextCursor cursor(&doc);
        cursor.setPosition(entryStart_);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(EscapedText(entry, TTextLines::Kept));
        std::printf("%s\n", entry.c_str());
    }
    // The run holds the event loop up until the script ends: the window is painted here, or the user
    // would see it blank until it closes. Only the painting and the program's own events are let in.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace nv::tessaly
