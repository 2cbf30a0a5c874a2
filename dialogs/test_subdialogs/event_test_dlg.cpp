/*
 * Edits one TNTLogRec in a modal dialog. Execute loads the record into the controls, runs the
 * dialog and writes the controls back only after OK. Radio button ids and check box positions are
 * the stored values themselves, so the order in which the constructor creates them is part of the
 * record's format. The three filter lists travel as line-separated text that EventListEntries and
 * EventListText convert to and from grid rows. The log and source combos are refilled through
 * browse_ each time their lists are opened.
 */
#include "dialogs/test_subdialogs/event_test_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/test_subdialogs/subdialog_help.h"
#include "core/base/strings.h"
#include "widgets/network_browser.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// Ids run from 0 in the order of the texts, and LoadFrom and StoreTo use them as the record's mode
// values. Reordering the texts would change the meaning of stored records.
QButtonGroup* Radios(QWidget* parent, QLayout* layout, const std::vector<const char*>& texts) {
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const char* t : texts) {
        auto* b = new QRadioButton(t, parent);
        group->addButton(b, id++);
        layout->addWidget(b);
    }
    return group;
}

// An exclusive group does not let its checked button be cleared, so exclusiveness is lifted for a
// moment. An id without a button then leaves none checked, and checkedId returns -1, which StoreTo
// relies on.
void Check(QButtonGroup* group, int id) {
    group->setExclusive(false);
    for (auto* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
    if (auto* b = group->button(id)) b->setChecked(true);
}

QTableWidget* ListGrid(QWidget* parent) {
    auto* g = new QTableWidget(1, 1, parent);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    // A view does not take ownership of its delegate, so the grid is made its parent.
    g->setItemDelegate(new TAnyLengthCells(g));
    g->verticalHeader()->setDefaultSectionSize(QFontMetrics(g->font()).height() + 2);
    return g;
}

}  // namespace

// CR and LF are each taken as a line end, so CR LF yields an extra empty piece that the blank test
// drops. "\r\n10\r\n 20 \r\n" gives "10" and " 20 ", with the spaces kept.
std::vector<std::string> EventListEntries(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // At the last piece end equals the size, so start becomes size + 1 and the loop stops. Empty
    // text makes one pass and adds nothing.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        if (!Trim(entry).empty()) out.push_back(entry);
        start = end + 1;
    }
    return out;
}

// Entries "10" and "20" become "\r\n10\r\n20\r\n". The leading line end reads back as a blank
// piece, so EventListEntries returns the same two entries.
std::string EventListText(const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& e : entries)
        if (!Trim(e).empty()) text += e + "\r\n";
    return text.empty() ? text : "\r\n" + text;
}

TEventTestDlg::TEventTestDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Event Log test properties");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    computer_ = new TDropDownCombo(this);
    SetEditableAnyLength(computer_);
    computer_->addItem("<local computer>");
    auto* browse = new QPushButton("...", this);
    top->addWidget(new QLabel("Computer (UNC)", this), 0, 0);
    top->addWidget(computer_, 0, 1);
    top->addWidget(browse, 0, 2);
    log_ = new TDropDownCombo(this);
    SetEditableAnyLength(log_);
    log_->addItems({"Application", "Security", "System"});
    top->addWidget(new QLabel("Event Log", this), 1, 0);
    top->addWidget(log_, 1, 1);
    source_ = new TDropDownCombo(this);
    SetEditableAnyLength(source_);
    top->addWidget(new QLabel("Event source", this), 2, 0);
    top->addWidget(source_, 2, 1);
    useUser_ = new QCheckBox("Connect to remote machine as:", this);
    top->addWidget(useUser_, 3, 0, 1, 2);
    user_ = AnyLength(new QLineEdit(this));
    LimitLength(user_, 63);
    password_ = AnyLength(new QLineEdit(this));
    LimitLength(password_, 63);
    password_->setEchoMode(QLineEdit::Password);
    top->addWidget(new QLabel("Login", this), 4, 0);
    top->addWidget(user_, 4, 1);
    top->addWidget(new QLabel("Password", this), 5, 0);
    top->addWidget(password_, 5, 1);
    layout->addLayout(top);

    auto* lists = new QHBoxLayout;
    // The group and grid parameters are references to the member pointers, so each call sets a
    // pair of members. The lambda captures locals by reference and must not outlive the
    // constructor.
    auto listBox = [&](const char* title, const std::vector<const char*>& items, QButtonGroup*& group,
                       QTableWidget*& grid) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        group = Radios(box, l, items);
        grid = ListGrid(box);
        // The three list grids share one filter, which works on whichever grid the event came
        // from.
        grid->installEventFilter(this);
        l->addWidget(grid);
        lists->addWidget(box);
    };
    listBox(" Computer  ", {"Any", "Any from the following", "Any except the following"}, compMode_, compList_);
    listBox(" Event ID  ", {"Any", "Any from the following", "Any except the following"}, idMode_, idList_);
    listBox(" Description contains  ",
            {"Any text", "Any string from the list", "Nothng from the list", "All strings from the list"}, descrMode_,
            descrList_);
    auto* typeBox = new QGroupBox(" Event type  ", this);
    auto* tl = new QVBoxLayout(typeBox);
    typeMode_ = Radios(typeBox, tl, {"Any", "Any from the following"});
    const char* typeNames[] = {"Error", "Warning", "Information", "Success Audit", "Failure Audit"};
    // Position i here is bit i of TypeSet, so new types can only be added at the end.
    for (int i = 0; i < 5; ++i) tl->addWidget(types_[i] = new QCheckBox(typeNames[i], typeBox));
    lists->addWidget(typeBox);
    layout->addLayout(lists);
    auto* report = new QHBoxLayout;
    reportMode_ = Radios(this, report, {"Report about last \"bad\" event", "Report about all \"bad\" events"});
    layout->addLayout(report);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    ConnectHelpPage(buttons->button(QDialogButtonBox::Help), "::/HTML/mframe.htm#tests.htm#chkNTLog");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(useUser_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // A chosen name PC1 is entered as \\PC1. Cancelling or choosing nothing leaves the field
    // alone.
    connect(browse, &QPushButton::clicked, this, [this] {
        TNetworkBrowser b(this, "Select computer", "Plase select computer", true, false, false);
        if (b.exec() == QDialog::Accepted && !b.ChosenName().empty())
            computer_->setEditText(QString::fromStdString("\\\\" + b.ChosenName()));
    });
    // The combo calls this before it shows its popup, so the list opens with the entries just
    // read.
    log_->OnDropDown = [this] { DropLogs(); };
    source_->OnDropDown = [this] { DropSources(); };
    // No toggled signal has been sent yet, so the starting state is set by hand.
    UpdateEnabled();
}

// Disabling keeps the texts: login and password are still stored while the box is off.
void TEventTestDlg::UpdateEnabled() {
    user_->setEnabled(useUser_->isChecked());
    password_->setEnabled(useUser_->isChecked());
}

void TEventTestDlg::DropLogs() {
    std::vector<std::string> items;
    for (int i = 0; i < log_->count(); ++i) items.push_back(log_->itemText(i).toStdString());
    // On false the combo keeps both its list and its text.
    if (!browse_.DropLogs({}, computer_->currentText().toStdString(), items)) return;
    // Clearing an editable combo also empties its edit field, and adding the first item selects
    // it. The typed text is therefore saved and put back after the refill.
    const QString text = log_->currentText();
    log_->clear();
    for (const auto& s : items) log_->addItem(QString::fromStdString(s));
    log_->setEditText(text);
}

// Works as DropLogs does, but the sources are asked for by the computer and the log as now
// entered, so changing either affects the next opening.
void TEventTestDlg::DropSources() {
    std::vector<std::string> items;
    for (int i = 0; i < source_->count(); ++i) items.push_back(source_->itemText(i).toStdString());
    if (!browse_.DropSources({}, computer_->currentText().toStdString(), log_->currentText().toStdString(), items))
        return;
    const QString text = source_->currentText();
    source_->clear();
    for (const auto& s : items) source_->addItem(QString::fromStdString(s));
    source_->setEditText(text);
}

void TEventTestDlg::LoadList(QTableWidget* grid, const std::string& text) {
    const auto entries = EventListEntries(text);
    grid->clearContents();
    // One row more than there are entries, so three entries give four rows. The extra row has no
    // item until it is typed into.
    grid->setRowCount(static_cast<int>(entries.size()) + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        grid->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(entries[i])));
}

// Rows without an item are skipped here and blank ones by EventListText, so the row kept for
// typing never reaches the record.
std::string TEventTestDlg::ListOf(const QTableWidget* grid) {
    std::vector<std::string> entries;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0)) entries.push_back(item->text().toStdString());
    return EventListText(entries);
}

// Insert acts on release, Down and Ctrl+Delete on press. Down is passed on after the row is added,
// so the grid then moves into it. Ctrl+Delete needs at least three rows; otherwise the key goes on
// to the grid.
bool TEventTestDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* grid = qobject_cast<QTableWidget*>(watched);
    if (grid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
        const int row = grid->currentRow();
        if (event->type() == QEvent::KeyRelease) {
            // Without a current cell the row is -1, which is raised to 0 for an insert at the top.
            if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) grid->insertRow(std::max(0, row));
        } else if (key->key() == Qt::Key_Down && mods == Qt::NoModifier && row == grid->rowCount() - 1) {
            grid->insertRow(grid->rowCount());
        } else if (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier && grid->rowCount() > 2 && row >= 0) {
            grid->removeRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEventTestDlg::LoadFrom(const TNTLogRec& rec) {
    computer_->setEditText(QString::fromStdString(rec.Computer));
    log_->setEditText(QString::fromStdString(rec.Log));
    source_->setEditText(QString::fromStdString(rec.Source));
    useUser_->setChecked(rec.UseUser);
    user_->setText(QString::fromStdString(rec.Username));
    password_->setText(QString::fromStdString(rec.Password));
    Check(compMode_, rec.CheckComp);
    Check(idMode_, rec.CheckID);
    Check(descrMode_, rec.CheckDescr);
    Check(typeMode_, rec.CheckType);
    Check(reportMode_, rec.ReportMode);
    LoadList(compList_, rec.CompList);
    LoadList(idList_, rec.IDList);
    LoadList(descrList_, rec.DescrList);
    // A TypeSet of 5 has bits 0 and 2 set and ticks Error and Information.
    for (int i = 0; i < 5; ++i) types_[i]->setChecked((rec.TypeSet >> i) & 1);
    // Toggled is sent only when the box really changes, so the login fields are brought up to date
    // here in any case.
    UpdateEnabled();
}

// The record should come in already filled, because a mode with no checked button is left as it
// is.
void TEventTestDlg::StoreTo(TNTLogRec& rec) const {
    rec.Computer = computer_->currentText().toStdString();
    rec.Log = log_->currentText().toStdString();
    rec.Source = source_->currentText().toStdString();
    rec.UseUser = useUser_->isChecked();
    rec.Username = user_->text().toStdString();
    rec.Password = password_->text().toStdString();
    // A mode the dialog has no button for is kept as stored.
    auto mode = [](QButtonGroup* g, uint8_t& field) {
        if (g->checkedId() >= 0) field = static_cast<uint8_t>(g->checkedId());
    };
    mode(compMode_, rec.CheckComp);
    mode(idMode_, rec.CheckID);
    mode(descrMode_, rec.CheckDescr);
    mode(typeMode_, rec.CheckType);
    mode(reportMode_, rec.ReportMode);
    rec.CompList = ListOf(compList_);
    rec.IDList = ListOf(idList_);
    rec.DescrList = ListOf(descrList_);
    // Built afresh from the boxes: Error and Failure Audit give 1 + 16 = 17.
    uint8_t set = 0;
    for (int i = 0; i < 5; ++i)
        if (types_[i]->isChecked()) set |= static_cast<uint8_t>(1u << i);
    rec.TypeSet = set;
}

// On Cancel the record is not touched. LoadFrom sets each control that StoreTo reads, so one
// dialog object can serve several records in turn.
bool TEventTestDlg::Execute(TNTLogRec& rec) {
    LoadFrom(rec);
    if (exec() != QDialog::Accepted) return false;
    StoreTo(rec);
    return true;
}

}  // namespace nv
