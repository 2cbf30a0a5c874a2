#include "front/ui/sender_window.h"

#include <QHBoxLayout>

#include "widgets/display_text.h"

namespace nv {

TSenderWindow::TSenderWindow(QWidget* parent) : QDialog(parent) {
    LogMemo = new QPlainTextEdit(this);
    LogMemo->setReadOnly(true);
    StatusLabel = new QLabel(this);
    StopBtn = new QPushButton("&Stop", this);
    CancelBtn = new QPushButton("C&ancel", this);
    SendBtn = new QPushButton("S&end", this);
    CloseBtn = new QPushButton("&Close", this);
}

QHBoxLayout* TSenderWindow::ButtonRow() {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StatusLabel, 1);
    for (QPushButton* b : {StopBtn, CancelBtn, SendBtn, CloseBtn}) buttons->addWidget(b);
    return buttons;
}

void TSenderWindow::ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines, bool scrollToEnd) {
    QString text;
    // The lines quote what the servers answered: their tabs and line breaks show as such, their other
    // control bytes escaped.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + EscapedText(lines[i], TTextLines::Kept);
    if (memo->toPlainText() == text) return;
    memo->setPlainText(text);
    if (scrollToEnd) memo->moveCursor(QTextCursor::End);
}

}  // namespace nv
