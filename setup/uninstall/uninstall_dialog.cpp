#include "setup/uninstall/uninstall_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/display_text.h"

namespace nv::setup {

using namespace uninst;

TUninstDlg::TUninstDlg(std::unique_ptr<TUninstallModel> model, QWidget* parent)
    : QDialog(parent), model_(std::move(model)) {
    setObjectName("TUninstDlg");
    setWindowTitle("UnInstall");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);

    Label2 = new QLabel("This program will remove software \"Norvane\" from your computer.", this);
    Label2->setObjectName("Label2");
    layout->addWidget(Label2);
    steps_ = new QWidget(this);
    auto* stepsLayout = new QVBoxLayout(steps_);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(10);
    auto* willBe = new QLabel("Will be removed :", steps_);
    stepsLayout->addWidget(willBe);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    // The services go first; the window names those installed, so the operator knows what stops.
    std::string names;
    for (const std::string& name : model_->InstalledServices()) names += (names.empty() ? "" : ", ") + name;
    const std::string services = names.empty() ? "" : " " + names;
    // The longest result of that step: every one of them stays.
    const std::string servicesError = kServicesError + names;
    const QString texts[] = {QString::fromStdString("Services" + services + " ..."), "Program group ...",
                             "Icon from desktop ...", "Program registry keys ...", "Program files ..."};
    QLabel** items[] = {&Item0Text, &Item1Text, &Item2Text, &Item3Text, &Item4Text};
    QLabel** results[] = {&Item0Result, &Item1Result, &Item2Result, &Item3Result, &Item4Result};
    for (int i = 0; i < 5; ++i) {
        *items[i] = new QLabel(texts[i], steps_);
        (*items[i])->setObjectName(QString("Item%1Text").arg(i));
        *results[i] = new QLabel(steps_);
        (*results[i])->setObjectName(QString("Item%1Result").arg(i));
        grid->addWidget(*items[i], i, 0);
        grid->addWidget(*results[i], i, 1);
    }
    stepsLayout->addLayout(grid);
    KeptLabel = new QLabel(steps_);
    KeptLabel->setObjectName("KeptLabel");
    KeptLabel->setWordWrap(true);
    KeptLabel->setTextFormat(Qt::PlainText);
    KeptLabel->setVisible(false);
    stepsLayout->addWidget(KeptLabel);
    layout->addWidget(steps_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    StartBtn = new QPushButton("&Start", this);
    StartBtn->setObjectName("StartBtn");
    StartBtn->setDefault(true);
    ExitBtn = new QPushButton("Cancel", this);
    ExitBtn->setObjectName("ExitBtn");
    CloseBtn = new QPushButton("&Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setVisible(false);
    buttons->addWidget(StartBtn);
    buttons->addWidget(ExitBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Wide enough in the font in use for the sentence and for the longest result beside its step (the
    // results are set after the window is shown, when it no longer grows by itself).
    const QFontMetrics fm(font());
    const int sentence = fm.horizontalAdvance(Label2->text());
    const int widest = std::max(fm.horizontalAdvance(Item0Text->text()), fm.horizontalAdvance(Item3Text->text()));
    int result = fm.horizontalAdvance(QString::fromStdString(servicesError));
    for (const char* text : {kStartupLinkError, kGroupProcessPath, kIconProcessPath})
        result = std::max(result, fm.horizontalAdvance(QString::fromLatin1(text)));
    const int row = 16 + widest + 16 + result;
    setMinimumWidth(std::max(sentence, row) + 16 + 16 + 8);
    if (!model_->IsInstallation()) ShowNoInstallation();
}

void TUninstDlg::ShowNoInstallation() {
    std::string folder = model_->ProgramFolder();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Label2->setText(QString::fromStdString(kNoInstallation + folder + "\".\nNothing will be removed."));
    Label2->setTextFormat(Qt::PlainText);
    steps_->setVisible(false);
    StartBtn->setVisible(false);
    ExitBtn->setVisible(false);
    CloseBtn->setVisible(true);
    CloseBtn->setDefault(true);
    CloseBtn->setFocus();
    setMinimumWidth(std::max(minimumWidth(), QFontMetrics(font()).horizontalAdvance(Label2->text()) + 40));
}

void TUninstDlg::SetBold(QLabel* label, bool bold) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

void TUninstDlg::ShowResult(int item, QLabel* text, QLabel* result, const std::string& value) {
    SetBold(text, false);
    result->setText(EscapedText(value));  // a reason the system gave
    result->setStyleSheet(IsAlarmingResult(item, value) ? "color: red;" : "");
    // The steps run without returning to the event loop (nothing may be clicked meanwhile): draw now.
    text->repaint();
    result->repaint();
}

void TUninstDlg::StartBtnClick() {
    if (running_) return;
    // The entry may have been taken away (or given to another folder) since the window opened.
    if (!model_->IsInstallation()) {
        ShowNoInstallation();
        return;
    }
    running_ = true;
    StartBtn->setEnabled(false);
    ExitBtn->setEnabled(false);
    StartBtn->repaint();
    ExitBtn->repaint();

    SetBold(Item0Text, true);
    Item0Text->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string services = model_->RemoveServices();
    QApplication::restoreOverrideCursor();
    ShowResult(0, Item0Text, Item0Result, services);

    SetBold(Item1Text, true);
    Item1Text->repaint();
    ShowResult(1, Item1Text, Item1Result, model_->RemoveProgramGroup());
    ShowResult(2, Item2Text, Item2Result, model_->RemoveDesktopIcon());
    ShowResult(3, Item3Text, Item3Result, model_->RemoveRegistryKeys() ? kResultOk : kKeysError);
    ShowResult(4, Item4Text, Item4Result, model_->RemoveProgramFiles());
    // The uninstall entry goes with the uninstaller: after an incomplete removal both stay, so that
    // starting the uninstaller again finishes the removal.
    if (model_->Complete() && !model_->RemoveUninstallEntry()) ShowResult(3, Item3Text, Item3Result, kKeysError);
    // The operator's own files, and links that are not this installation's, stay where they are; the
    // window names them so none is taken for lost.
    const std::vector<std::string> kept = model_->KeptLines();
    if (!kept.empty()) {
        // The names are the files' own: their control bytes show escaped, one name a line.
        QStringList lines;
        for (const std::string& line : kept) lines << EscapedText(line);
        KeptLabel->setText(lines.join(QLatin1Char('\n')));
        KeptLabel->setVisible(true);
        // The window is shown and does not grow by itself for a wrapped line: without room made for it
        // the layout would take it from the step rows, cutting their letters.
        layout()->activate();
        const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        if (needed > height()) resize(width(), needed);
    }

    StartBtn->setVisible(false);
    ExitBtn->setVisible(false);
    CloseBtn->setVisible(true);
    CloseBtn->setDefault(true);
    CloseBtn->setFocus();
    running_ = false;
}

bool TUninstDlg::FormCloseQuery() {
    if (running_) return false;
    if (!closed_) {
        closed_ = true;
        model_->Finish();
    }
    return true;
}

void TUninstDlg::done(int result) {
    if (!FormCloseQuery()) return;
    QDialog::done(result);
}

void TUninstDlg::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace nv::setup
