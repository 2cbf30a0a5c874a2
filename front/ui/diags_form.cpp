/*
 * Shows lines of text in a read-only window, either beside the program or blocking it. An import's
 * lines arrive at the sink, which opens the window on demand, locks its Close button and appends
 * the text; the end of the import unlocks the button and, when a callback is set, blocks until the
 * window is hidden. Notices use the same window, built on the stack. Both blocking paths share one
 * nested event loop, so they work without a running application loop.
 */
#include "front/ui/diags_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QShortcut>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "front/ui/ui_colors.h"
#include "widgets/display_text.h"

namespace nv::ui {

TDiagsForm::TDiagsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("DiagsForm");
    setWindowTitle("Import");
    // Closing destroys the window, which empties the sink's form_; an instance on the stack must
    // switch this off.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    auto* buttons = new QHBoxLayout;
    checkBox_ = new QCheckBox("doesn't show this message again", this);
    checkBox_->setObjectName("CheckBox1");
    checkBox_->hide();
    buttons->addWidget(checkBox_);
    buttons->addStretch(1);
    close_ = new QPushButton("Close", this);
    close_->setObjectName("CloseBtn");
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    UseListColours(true);
    resize(520, 320);
}

void TDiagsForm::UseListColours(bool on) {
    // Starting from the application's palette is what lets a call with false undo the list
    // colours.
    QPalette pal = QApplication::palette(memo_);
    if (on) {
        // The list colours of the monitor's default palette.
        const TPaletteRec p = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
        pal.setColor(QPalette::Base, ToQColor(p.Colors[kListBackgroundElement].Background));
        pal.setColor(QPalette::Text, ToQColor(p.Colors[kListTextElement].Text));
    }
    memo_->setPalette(pal);
}

int TDiagsForm::AddLine(const QString& text) {
    // A text of several lines (the summary) is one entry; its line ends show as such.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // appendPlainText starts a new paragraph itself, so one final line end goes: "a\r\nb\r\n"
    // shows as two lines with no blank one after them, and takes one index.
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    memo_->appendPlainText(shown);
    return lines_++;
}

bool ShowNoticeModal(const QString& text, bool wordWrap, bool withCheckBox, QWidget* parent) {
    TDiagsForm form(parent);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.CloseButton()->setText("Ok");
    form.CloseButton()->setDefault(true);
    form.CheckBox1()->setVisible(withCheckBox);
    form.Memo()->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    form.Memo()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form.Memo()->setPlainText(shown);
    // Esc closes it as "Ok" does.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &form);
    QObject::connect(esc, &QShortcut::activated, &form, &QWidget::close);
    ShowModalUntilClosed(form);
    return withCheckBox && form.CheckBox1()->isChecked();
}

void ShowModalUntilClosed(QWidget& window) {
    // The modality of a shown window changes only when it is shown again.
    if (window.isVisible()) window.hide();
    window.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Quits the loop on a hide, which closing also causes; returning false lets the window handle
    // the event as usual.
    struct HideWatch : QObject {
        QEventLoop& loop;
        explicit HideWatch(QEventLoop& l) : loop(l) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) loop.quit();
            return false;
        }
    } watch(loop);
    window.installEventFilter(&watch);
    window.show();
    window.raise();
    window.activateWindow();
    loop.exec();
    window.removeEventFilter(&watch);
}

int TImportWindowSink::AddLine(const std::string& text) {
    // A window closed in mid-import leaves form_ null, so the next line opens another one, whose
    // indexes start again at 0.
    if (!form_) {
        form_ = new TDiagsForm(owner_);
        if (UseListColours) form_->UseListColours(UseListColours());
        form_->CloseButton()->setEnabled(false);
        form_->show();
    }
    // A line can quote the imported file; the summary's lines are the program's own.
    return form_->AddLine(EscapedText(text, TTextLines::Kept));
}

void TImportWindowSink::ImportFinished() {
    if (!form_) return;
    form_->CloseButton()->setEnabled(true);
    if (BeforeModalEnd) {
        BeforeModalEnd();
        // The callback may run code that closes the window, so form_ is tested again.
        if (form_) ShowModalUntilClosed(*form_);
        return;
    }
    form_->raise();
    form_->activateWindow();
}

}  // namespace nv::ui
