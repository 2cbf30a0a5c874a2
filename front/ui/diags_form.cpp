#include "front/ui/diags_form.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "front/ui/ui_colors.h"

namespace nv::ui {

TDiagsForm::TDiagsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("DiagsForm");
    setWindowTitle("Import");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton("Close", this);
    close_->setObjectName("CloseBtn");
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    // The list colours of the monitor's default palette.
    const TPaletteRec p = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, ToQColor(p.Colors[kListBackgroundElement].Background));
    pal.setColor(QPalette::Text, ToQColor(p.Colors[kListTextElement].Text));
    memo_->setPalette(pal);
    resize(520, 320);
}

int TDiagsForm::AddLine(const QString& text) {
    // A text of several lines (the summary) is one entry; its line ends show as such.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    memo_->appendPlainText(shown);
    return lines_++;
}

int TImportWindowSink::AddLine(const std::string& text) {
    if (!form_) {
        form_ = new TDiagsForm(owner_);
        form_->CloseButton()->setEnabled(false);
        form_->show();
    }
    return form_->AddLine(QString::fromStdString(text));
}

void TImportWindowSink::ImportFinished() {
    if (!form_) return;
    form_->CloseButton()->setEnabled(true);
    form_->raise();
    form_->activateWindow();
}

}  // namespace nv::ui
