/*
 * Builds the wizard's pages once in a stack and moves between them as the model directs. The page
 * widgets write the user's choices into the model, while ShowPage carries out each move and
 * UpdateButtons copies the model's captions and states to the buttons. RunInstallation runs the
 * script on the GUI thread, with callbacks that fill the log and the progress bar and let events
 * through in between. Finish then acts on the boxes left ticked and closes the dialog.
 */
#include "setup/install/wizard_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "widgets/folder_browser.h"
#include "widgets/display_text.h"
#include "widgets/gradient.h"
#include "setup/install/setup_picture.h"

namespace nv::setup {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* Heading(const QString& text) {
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    return l;
}

QLabel* Paragraph(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// CR LF line breaks as the memo shows them; the text names setup.ini's values, their control bytes escaped.
QString MemoText(const std::string& text) { return EscapedText(PlainLineBreaks(text), TTextLines::Kept); }

}  // namespace

TWizardForm::TWizardForm(TWizardModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle("Setup Wizard");
    setModal(true);

    // The picture column beside the pages.
    auto* picture = new TGradient(this);
    picture->SetColor(0x7A3A10);   // dark blue
    picture->SetColor2(0xE8C890);  // light blue
    picture->SetStyle(gsHorizontal);
    picture->SetSteps(64);
    picture->setFixedWidth(150);
    picture->OnPaint = [](TGradient& g, QPainter& p) {
        PaintSetupPicture(p, QRect(10, 20, g.width() - 20, g.width() - 20));
        QFont f = p.font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.6);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, g.width() + 10, g.width(), 40), Qt::AlignCenter, "Norvane 4");
        f.setBold(false);
        // The font still has the enlarged size, so the factor is divided out again: 10 points
        // became 16 and return to 10.
        f.setPointSizeF(f.pointSizeF() / 1.6);
        p.setFont(f);
        p.drawText(QRect(0, g.width() + 45, g.width(), 20), Qt::AlignCenter, "Setup");
    };

    Pages = new QStackedWidget(this);
    // The pages are added in the order of TWizardPage, because ShowPage uses the page number as
    // the stack's index. A new page must take the same place in both.
    Pages->addWidget(MakeModePage());
    Pages->addWidget(MakeDestinationPage());
    Pages->addWidget(MakeComponentsPage());
    Pages->addWidget(MakeConfirmPage());
    Pages->addWidget(MakeProcessPage());

    BackBtn = new QPushButton("<< Back", this);
    NextBtn = new QPushButton("Next >>", this);
    ExitBtn = new QPushButton("Exit", this);
    NextBtn->setDefault(true);
    connect(BackBtn, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BackBtn);
    buttons->addWidget(NextBtn);
    buttons->addSpacing(16);
    buttons->addWidget(ExitBtn);

    auto* right = new QVBoxLayout;
    right->addWidget(Pages, 1);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    right->addWidget(rule);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 10, 10);
    main->addWidget(picture);
    main->addLayout(right, 1);

    // The hint window of the package info buttons: a small frameless label beside the button.
    HintWindow = new QLabel(this, Qt::ToolTip);
    HintWindow->setWordWrap(true);
    HintWindow->setMinimumWidth(240);
    HintWindow->setMaximumWidth(300);
    HintWindow->setMargin(6);
    HintWindow->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080; }");
    HintWindow->hide();
    // The filter sits on the application, since a mouse press goes to the child widget under the
    // pointer and would not reach the dialog's own handler if the child accepts it.
    qApp->installEventFilter(this);

    resize(640, 430);
    // Last, because showing a page uses the stack, all three buttons and the hint window.
    ShowPage(wpMode);
}

// Undoes the constructor's installEventFilter before the members that the filter reads are
// destroyed.
TWizardForm::~TWizardForm() { qApp->removeEventFilter(this); }

QWidget* TWizardForm::MakeModePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Heading("Welcome to Norvane 4 Setup"));
    v->addWidget(Paragraph("This wizard installs Norvane on this computer. Choose what to do:"));
    ModeRadio1 = new QRadioButton("Installation");
    ModeRadio2 = new QRadioButton("Upgrade/Repair");
    ModeRadio1->setChecked(true);
    // One connection serves both buttons: they exclude each other, so choosing the second one
    // switches the first off and sets Mode to 1. The initial tick above comes before the
    // connection and does not write to the model.
    connect(ModeRadio1, &QRadioButton::toggled, this, [this](bool on) { model_.Mode = on ? 0 : 1; });
    v->addSpacing(8);
    v->addWidget(ModeRadio1);
    v->addWidget(Paragraph("      Installs every file anew: programs, documentation, settings and profiles. "
                           "Settings and profiles already in the destination folder are overwritten."));
    v->addSpacing(8);
    v->addWidget(ModeRadio2);
    v->addWidget(Paragraph("      Replaces the programs and the documentation and keeps your settings, "
                           "profiles and test lists."));
    v->addStretch(1);
    return page;
}

QWidget* TWizardForm::MakeDestinationPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Heading("Destination and package"));
    v->addWidget(new QLabel("Destination Path :"));
    auto* pathRow = new QHBoxLayout;
    DirectoryEdit1 = new QLineEdit(Q(model_.Destination));
    auto* browse = new QToolButton;
    browse->setText("...");
    browse->setToolTip("Choose the folder");
    pathRow->addWidget(DirectoryEdit1, 1);
    pathRow->addWidget(browse);
    v->addLayout(pathRow);
    // editingFinished comes with Enter or when the field loses the focus, so a path is normalized
    // after typing and not at each key.
    connect(DirectoryEdit1, &QLineEdit::editingFinished, this, [this] { LeaveDestination(); });
    connect(browse, &QToolButton::clicked, this, [this] {
        HideHint();
        TBrowseForFolder dlg(this);
        dlg.FolderName = model_.Destination;
        if (dlg.Execute()) {
            DirectoryEdit1->setText(Q(dlg.FolderName));
            // setText does not emit editingFinished, so the chosen folder is passed on by hand and
            // normalized like a typed one.
            LeaveDestination();
        }
    });

    auto* group = new QGroupBox(" Installation package  ");
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < kPackageCount; ++i) {
        const TSetupPackage& p = SetupPackages[i];
        // The name and a row of dots up to the same width for every entry, leading the eye to the size.
        PackageButtons[i] = new QRadioButton;
        QString text = QString(p.Name) + " ";
        // Measured in the button's own font. With a name 100 pixels wide and dots of 4, the loop
        // adds 32 dots and stops at 228, as one more would reach 232.
        const QFontMetrics metrics(PackageButtons[i]->font());
        while (metrics.horizontalAdvance(text + '.') < 230) text += '.';
        PackageButtons[i]->setText(text);
        PackageButtons[i]->setChecked(i == model_.Package);
        // A change of package emits toggled twice, off for the old button and on for the new one.
        // Only the second may write, or the result would depend on their order.
        connect(PackageButtons[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) model_.Package = i;
        });
        InfoButtons[i] = new QToolButton;
        InfoButtons[i]->setText("i");
        InfoButtons[i]->setToolTip("What this package installs");
        connect(InfoButtons[i], &QToolButton::clicked, this, [this, i] { ShowPackageHint(i); });
        grid->addWidget(PackageButtons[i], i, 0);
        // Computed once here, which is enough: the text depends on the package and the measured
        // sizes, not on the ticks.
        grid->addWidget(new QLabel(Q(model_.PackageSizeText(i))), i, 1);
        grid->addWidget(InfoButtons[i], i, 2);
    }
    grid->setColumnStretch(0, 1);
    v->addSpacing(10);
    v->addWidget(group);
    v->addStretch(1);
    return page;
}

QWidget* TWizardForm::MakeComponentsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Heading("Components"));
    ComponentList = new QTreeWidget;
    ComponentList->setColumnCount(2);
    ComponentList->setHeaderLabels({"Component", "Size"});
    ComponentList->setRootIsDecorated(false);
    ComponentList->header()->setStretchLastSection(false);
    ComponentList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ComponentList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(ComponentList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { ComponentChanged(item); });
    // DescriptionMemo is created further down. The lambda captures only the form and reads the
    // pointer when the signal comes. The item is null when the list has no current row.
    connect(ComponentList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item) DescriptionMemo->setPlainText(item->data(0, Qt::UserRole).toString());
    });
    SummaryLabel = new QLabel;
    DescriptionMemo = new QPlainTextEdit;
    DescriptionMemo->setReadOnly(true);
    DescriptionMemo->setMaximumHeight(80);
    DescriptionMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(ComponentList, 1);
    v->addWidget(SummaryLabel);
    v->addWidget(new QLabel("Description:"));
    v->addWidget(DescriptionMemo);
    return page;
}

QWidget* TWizardForm::MakeConfirmPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Heading("Ready to install"));
    v->addWidget(Paragraph("Check your choices. Press Install to start, or << Back to change them."));
    ConfirmMemo = new QPlainTextEdit;
    ConfirmMemo->setReadOnly(true);
    v->addWidget(ConfirmMemo, 1);
    return page;
}

QWidget* TWizardForm::MakeProcessPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(Heading("Installing"));
    LogMemo = new QPlainTextEdit;
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ProgressBar = new QProgressBar;
    ProgressBar->setValue(0);
    DesktopCheck = new QCheckBox("Put Norvane's icon to Desktop");
    GroupCheck = new QCheckBox("Create Norvane's program group");
    RunCheck = new QCheckBox("Run Norvane now");
    // Disabled until RunInstallation has an outcome and asks the model which of them apply.
    for (QCheckBox* c : {DesktopCheck, GroupCheck, RunCheck}) c->setEnabled(false);
    v->addWidget(LogMemo, 1);
    v->addWidget(ProgressBar);
    v->addWidget(DesktopCheck);
    v->addWidget(GroupCheck);
    v->addWidget(RunCheck);
    return page;
}

// Runs at the first visit to the components page. The flag keeps a later visit from appending the
// same rows again.
void TWizardForm::FillComponents() {
    if (componentsFilled_) return;
    componentsFilled_ = true;
    // Needed for correct ticks, not just for speed. Each setText on a row emits itemChanged, and
    // ComponentChanged would then read a check state not yet set and clear Checked[i] before the
    // line below copies it to the row.
    const QSignalBlocker block(ComponentList);
    for (int i = 0; i < kComponentCount; ++i) {
        const TSetupComponent& c = ComponentTable[i];
        auto* item = new QTreeWidgetItem(ComponentList);
        item->setText(0, c.Name);
        item->setText(1, Q(model_.ComponentSizeText(i)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, QString(c.Description));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, model_.Checked[i] ? Qt::Checked : Qt::Unchecked);
        if (!model_.Sizes.Included[i]) {
            // Nothing of it in this distribution: shown, unticked and disabled, its description a tip.
            item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            const QString tip = QString(c.Description) + "\nNot included in this distribution.";
            item->setToolTip(0, tip);
            item->setToolTip(1, tip);
        }
    }
    ComponentList->setCurrentItem(ComponentList->topLevelItem(0));
    // The blocker also holds back currentItemChanged, so the first row's description is set by
    // hand, and so is the summary.
    DescriptionMemo->setPlainText(ComponentTable[0].Description);
    SummaryLabel->setText(Q(model_.SummaryText()));
}

void TWizardForm::ComponentChanged(QTreeWidgetItem* item) {
    // Rows were added in the order of ComponentTable, so a row's index is also its index in
    // Checked. An item that is not a top-level row gives -1 and is ignored.
    const int row = ComponentList->indexOfTopLevelItem(item);
    if (row < 0 || row >= kComponentCount) return;
    model_.Checked[row] = item->checkState(0) == Qt::Checked;
    SummaryLabel->setText(Q(model_.SummaryText()));
}

// A round trip: the field's text goes to the model, is normalized there and comes back, so the
// user sees the path that the installation will use.
void TWizardForm::LeaveDestination() {
    model_.Destination = DirectoryEdit1->text().toStdString();
    model_.LeaveDestination();
    DirectoryEdit1->setText(Q(model_.Destination));
}

void TWizardForm::ShowPage(int page) {
    HideHint();
    // Must precede GoTo, while model_.Page still names the page being left. It also covers a move
    // made while the field has the focus, so the confirmation text below shows the normalized
    // path.
    if (model_.Page == wpDestination && page != wpDestination) LeaveDestination();
    // GoTo comes before ConfirmText, because on the confirmation page it replaces the ticks with
    // those of the chosen package.
    model_.GoTo(page);
    if (page == wpComponents) FillComponents();
    if (page == wpConfirm) ConfirmMemo->setPlainText(MemoText(model_.ConfirmText()));
    Pages->setCurrentIndex(page);
    UpdateButtons();
}

void TWizardForm::UpdateButtons() {
    BackBtn->setEnabled(model_.BackEnabled());
    ExitBtn->setEnabled(model_.ExitEnabled());
    NextBtn->setText(Q(model_.ForwardCaption()));
    NextBtn->setEnabled(model_.ForwardEnabled());
}

// One button with three meanings, in step with ForwardCaption: move on, install, or finish. On the
// process page a click does nothing until the script has run.
void TWizardForm::NextClick() {
    HideHint();
    if (model_.Page < wpConfirm) {
        ShowPage(model_.NextPage());
    } else if (model_.Page == wpConfirm) {
        RunInstallation();
    } else if (model_.ScriptRan) {
        Finish();
    }
}

void TWizardForm::BackClick() {
    if (model_.BackEnabled()) ShowPage(model_.PreviousPage());
}

void TWizardForm::ExitClick() {
    // Names the base class on purpose: a plain reject() would call the override below, which calls
    // ExitClick again without end.
    if (model_.ExitEnabled()) QDialog::reject();
}

void TWizardForm::reject() {
    // Escape and the close box end the wizard only where Exit would.
    if (model_.Running) return;
    // ExitEnabled is false on the process page, so ExitClick would refuse to close it. This branch
    // lets Escape work there after the script, and Finish is not run, so the ticked boxes have no
    // effect.
    if (model_.Page == wpProcess && model_.ScriptRan) {
        QDialog::reject();
        return;
    }
    ExitClick();
}

// QDialog's handler passes the close on to reject(), which decides the remaining cases.
void TWizardForm::closeEvent(QCloseEvent* event) {
    if (model_.Running) event->ignore();
    else QDialog::closeEvent(event);
}

// Shows the process page first, so that the log is visible from its first line, then connects the
// installer's callbacks, runs the script and sets up the final choices. The callbacks hold this
// form, so the installer must run only while the form exists.
void TWizardForm::RunInstallation() {
    ShowPage(wpProcess);
    TSetupInstaller& in = model_.Installer;
    in.OnLogChanged = [this] {
        QStringList lines;
        // A line names files and the system's reasons: their tabs and line breaks show as such, their
        // other control bytes escaped.
        for (const std::string& l : model_.Installer.Log) lines << EscapedText(l, TTextLines::Kept);
        LogMemo->setPlainText(lines.join('\n'));
        // setPlainText puts the cursor back at the start; moving it to the end keeps the newest
        // line in view.
        LogMemo->moveCursor(QTextCursor::End);
    };
    // A maximum of 0 would turn the bar into Qt's endless busy display, so it is raised to 1.
    in.OnProgressMaximum = [this](int maximum) { ProgressBar->setMaximum(maximum > 0 ? maximum : 1); };
    in.OnProgress = [this](int position) { ProgressBar->setValue(position); };
    // The script blocks the GUI thread, so the window repaints only when the installer calls this.
    // It lets clicks and close requests in as well, which is why the handlers check the model's
    // state.
    in.ProcessMessages = [] { QCoreApplication::processEvents(); };
    in.ShowWarning = [this](const std::string& text) {
        CurrentPrompt().ShowMessage(text);
        LogMemo->setFocus();
    };
    // Set before UpdateButtons, so that Next is already disabled when the first events are let
    // through. Back and Exit are off because the page is wpProcess. Install clears the flag at its
    // end, and the second UpdateButtons enables the button as "Done".
    model_.Running = true;
    UpdateButtons();
    model_.Install();
    DesktopCheck->setEnabled(model_.DesktopIconEnabled());
    DesktopCheck->setChecked(model_.DesktopIconChecked());
    GroupCheck->setEnabled(model_.ProgramGroupEnabled());
    GroupCheck->setChecked(model_.ProgramGroupChecked());
    RunCheck->setEnabled(model_.RunNowEnabled());
    RunCheck->setChecked(model_.RunNowChecked());
    UpdateButtons();
}

// A box can be ticked yet disabled: RunNowChecked follows the script's result, while RunNowEnabled
// also needs the program on disk. Hence both are tested. An error is shown, but the wizard closes
// all the same.
void TWizardForm::Finish() {
    const std::string error = model_.Installer.CreateShortcuts(DesktopCheck->isEnabled() && DesktopCheck->isChecked(),
                                                               GroupCheck->isEnabled() && GroupCheck->isChecked(),
                                                               RunCheck->isEnabled() && RunCheck->isChecked());
    if (!error.empty()) CurrentPrompt().ShowMessage(error);
    accept();
}

void TWizardForm::ShowPackageHint(int package) {
    if (package < 0 || package >= kPackageCount) return;
    HintWindow->setText(SetupPackages[package].Hint);
    HintWindow->adjustSize();
    const QWidget* button = InfoButtons[package];
    // The hint is a window of its own, so it is placed in screen coordinates: beside a button 24
    // pixels wide, it starts 28 to the right of the button's left edge.
    HintWindow->move(button->mapToGlobal(QPoint(button->width() + 4, 0)));
    HintWindow->show();
    HintWindow->raise();
}

void TWizardForm::HideHint() {
    if (HintWindow) HintWindow->hide();
}

// Only watches: the press is passed on, so a click that hides the hint still does its normal work.
bool TWizardForm::eventFilter(QObject* watched, QEvent* event) {
    // Any click in the wizard other than on an info button puts the hint away.
    if (event->type() == QEvent::MouseButtonPress && HintWindow && HintWindow->isVisible()) {
        // Null for objects that are not widgets, such as the QWindow that receives the press
        // first; the test below skips them.
        auto* w = qobject_cast<QWidget*>(watched);
        const bool info = std::find(InfoButtons.begin(), InfoButtons.end(), w) != InfoButtons.end();
        // HintWindow is named separately because isAncestorOf does not look past a window's
        // border, so it is false for the hint although the form is its parent.
        if (!info && w && (w == this || isAncestorOf(w) || w == HintWindow)) HideHint();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace nv::setup
