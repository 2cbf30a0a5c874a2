/*
 * Shows the text and progress of a running operation in a window that does not block its caller.
 * Open comes first for each operation: it empties the log and sets the scale by which SetProgress
 * reduces positions.
 */
#include "agenttools/manager/ui/log_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <climits>

#include "widgets/display_text.h"

namespace nv::mgr {

TLogForm::TLogForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogForm");
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ProgressBar1");
    layout->addWidget(progress_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    row->addWidget(close);
    layout->addLayout(row);
    resize(480, 320);
}

void TLogForm::Open(const std::string& caption, int64_t progressMax) {
    setWindowTitle(WindowTitle(caption));
    memo_->clear();
    // The bar counts in int, so the maximum is halved until it fits. For 5,000,000,000 one halving
    // gives 2,500,000,000, still above INT_MAX; the second gives 1,250,000,000, so shift_ ends at
    // 2.
    shift_ = 0;
    while ((progressMax >> shift_) > INT_MAX) ++shift_;
    progress_->setRange(0, static_cast<int>(progressMax >> shift_));
    progress_->setValue(0);
    show();
    raise();
    // Lets the window paint before the operation goes on; keys and clicks stay queued meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A line quotes what an agent answered: its control bytes show escaped, its line breaks as lines.
void TLogForm::AddLine(const std::string& text) { memo_->appendPlainText(EscapedText(text, TTextLines::Kept)); }

void TLogForm::AppendToLastLine(const std::string& text) {
    if (memo_->document()->isEmpty()) {
        AddLine(text);
        return;
    }
    // A separate cursor leaves the operator's selection in the memo alone, and insertText
    // continues the last line where appendPlainText would start a new one.
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(EscapedText(text, TTextLines::Kept));
}

// Uses the shift Open chose: with shift_ 2, position 2,500,000,000 becomes 625,000,000, half of
// that bar.
void TLogForm::SetProgress(int64_t position) { progress_->setValue(static_cast<int>(position >> shift_)); }

QStringList TLogForm::Lines() const { return memo_->toPlainText().split('\n'); }

}  // namespace nv::mgr
