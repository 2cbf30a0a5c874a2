/*
 * Shows the state of the remote control server: its operators, latest commands and counters. The
 * window hooks into the status object's change callback, and a change makes Refresh rebuild the
 * whole display from that status. Alongside the operator list it keeps the session behind each
 * line, so that a selection can follow its session through a rebuild and a profile can be opened
 * for the right operator. The buttons act on the selected line or go through the editor slots.
 */
#include "front/ui/rci_status_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "front/rci/rci_server.h"
#include "front/ui/editor_slots.h"
#include "widgets/display_text.h"

namespace nv {

RciStatusWindow::RciStatusWindow(TRCIForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("RCIForm"));

    operators_ = new QListWidget(this);
    operators_->setObjectName(QStringLiteral("ListBox1"));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo2"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    active_ = new QLabel(this);
    accepted_ = new QLabel(this);
    rejected_ = new QLabel(this);
    active_->setObjectName(QStringLiteral("ActiveLbl"));
    accepted_->setObjectName(QStringLiteral("ConnectedLbl"));
    rejected_->setObjectName(QStringLiteral("RejectedLbl"));

    disconnect_ = new QPushButton(QStringLiteral("Disconnect"), this);
    disconnect_->setObjectName(QStringLiteral("DisconnectBtn"));
    disconnect_->setToolTip(QStringLiteral("Disconnect"));
    // The operators editor and the options dialog's RCI page, when the program has them.
    users_ = new QPushButton(QStringLiteral("User profiles"), this);
    users_->setObjectName(QStringLiteral("UsersBtn"));
    // Decided once, at construction: a slot filled in later does not enable the button of a window
    // that already exists. The same holds for the options button below.
    users_->setEnabled(static_cast<bool>(ui::EditorSlots().EditUsers));
    options_ = new QPushButton(QStringLiteral("RCI Settings"), this);
    options_->setObjectName(QStringLiteral("OptionsBtn"));
    options_->setEnabled(static_cast<bool>(ui::EditorSlots().ShowOptions));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(disconnect_);
    buttons->addWidget(users_);
    buttons->addWidget(options_);
    buttons->addStretch();

    auto* counters = new QHBoxLayout;
    counters->setSpacing(24);
    counters->addWidget(active_);
    counters->addWidget(accepted_);
    counters->addWidget(rejected_);
    counters->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Active remote operators"), this), 0, 0);
    grid->addWidget(operators_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addLayout(counters, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Latest commands:"), this), 3, 0, 1, 2);
    grid->addWidget(memo_, 4, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(4, 2);
    resize(520, 360);

    connect(operators_, &QListWidget::itemSelectionChanged, this, &RciStatusWindow::SelectionChanged);
    connect(disconnect_, &QPushButton::clicked, this, &RciStatusWindow::Disconnect);
    connect(users_, &QPushButton::clicked, this, &RciStatusWindow::EditUsers);
    // A double click on an operator's line, or Enter in the list, opens that operator's profile.
    connect(operators_, &QListWidget::itemActivated, this, [this] { EditUsers(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#rci.htm");
        if (!error.empty()) CurrentPrompt().ShowMessage(error);
    });
    connect(options_, &QPushButton::clicked, this, [] {
        // The slot is read again at the click, so an empty one is passed over instead of called.
        if (const auto& show = ui::EditorSlots().ShowOptions) show(kRciOptionsPage);
    });

    TRciStatus& status = form_.Status();
    previousOnChange_ = status.OnChange;
    // Chained rather than replaced: a handler that was already there still runs, and runs before
    // this window redraws.
    status.OnChange = [this] {
        if (previousOnChange_) previousOnChange_();
        Refresh();
    };
    // The callback reports changes from now on, so the present state has to be drawn once by hand.
    Refresh();
}

// Puts back the handler found at construction, because the one set there captures this window and
// would be called after its end. The form must therefore outlive the window.
RciStatusWindow::~RciStatusWindow() { form_.Status().OnChange = previousOnChange_; }

void RciStatusWindow::Refresh() {
    const TRciStatus& st = form_.Status();
    setWindowTitle(QString::fromStdString(st.Caption));

    // The selection follows its session, wherever its line moves.
    const int row = operators_->currentRow();
    // Taken before the lists are cleared, as the row number means nothing afterwards. The pointer
    // is compared and not followed, since the session behind it may be gone by now.
    const TClientThread* selected =
        row >= 0 && row < static_cast<int>(shownSessions_.size()) ? shownSessions_[static_cast<size_t>(row)] : nullptr;
    shownSessions_.clear();
    operators_->clear();
    for (const TRciOperatorLine& line : st.Operators) {
        operators_->addItem(EscapedText(line.Text));
        // Filled in step with the list widget, so row i of the list and shownSessions_[i] are the
        // same operator.
        shownSessions_.push_back(line.Session);
        // With sessions A, B and C shown and B selected in row 1, the end of A moves B to row 0,
        // and row 0 is selected. If B itself has ended, no line matches and no row is selected
        // again.
        if (selected && line.Session == selected) operators_->setCurrentRow(operators_->count() - 1);
    }

    QStringList lines;
    // The lines name what the remote operators sent: its tabs and line breaks show as such, its other
    // control bytes escaped.
    for (const std::string& l : st.Memo) lines << EscapedText(l, TTextLines::Kept);
    memo_->setPlainText(lines.join(QLatin1Char('\n')));

    active_->setText(QString::fromStdString(st.ActiveText()));
    accepted_->setText(QString::fromStdString(st.AcceptedText()));
    rejected_->setText(QString::fromStdString(st.RejectedText()));
    // Clearing and refilling the list can change the selection, so the Disconnect button is set
    // once more from the final state.
    SelectionChanged();
}

void RciStatusWindow::SelectionChanged() { disconnect_->setEnabled(!operators_->selectedItems().isEmpty()); }

void RciStatusWindow::EditUsers() {
    const auto& edit = ui::EditorSlots().EditUsers;
    // Needed although the button is disabled without the slot: activating a line in the list comes
    // here too.
    if (!edit) return;
    // The operator of the selected session, looked up among the sessions still running.
    int32_t userId = -1;
    const int row = operators_->currentRow();
    if (row >= 0 && !operators_->selectedItems().isEmpty() && row < static_cast<int>(shownSessions_.size())) {
        // May point to a session that has ended since the last Refresh. It is only compared with
        // the form's current sessions, and the operator id is read through the matching entry of
        // that list. Without a match, or when the session has ended, the id stays -1 and the
        // editor is still opened.
        const TClientThread* shown = shownSessions_[static_cast<size_t>(row)];
        for (const TClientThread* s : form_.Sessions())
            if (s == shown && !s->Ended()) userId = s->Session().Operator.ID;
    }
    edit(userId);
}

void RciStatusWindow::Disconnect() {
    const int row = operators_->currentRow();
    // Passes the row and not the session, so it counts on the list having the order of the status
    // object's operators, as Refresh fills it. The selection is tested as well, because a list can
    // have a current row that is not selected.
    if (row >= 0 && !operators_->selectedItems().isEmpty()) form_.DisconnectOperator(row);
}

}  // namespace nv
