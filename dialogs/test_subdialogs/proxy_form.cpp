/*
 * Edits the shared ProxiesList in place behind a modal window, with one record at a time bound to
 * the input fields through shown_. Begin notes the list as it stands, fills the rows and shows one
 * record; a change of row or OK first writes the fields back through StoreShown, and only then
 * does ShowRecord bind the next one. List row and index in ProxiesList must stay equal, since
 * ShowRecord and DeleteRecord use the row as the index. loading_ mutes the row handler while code
 * moves the selection. Finish keeps the edits after OK and swaps in the former list after Cancel.
 */
#include "dialogs/test_subdialogs/proxy_form.h"

#include "core/files/keyed_string_bound.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "dialogs/test_subdialogs/subdialog_help.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/settings/settings_helpers.h"
#include "widgets/text_fields.h"

namespace nv {

// The default for the form's InputQuery member. The prompt is looked up at the time of the call,
// so a prompt installed after the form was built is the one that asks.
bool PromptInputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return CurrentPrompt().InputQuery(caption, prompt, value);
}

// Only these two can be chosen: the probes send no authorization string. A record that holds one (mode 2,
// from an import or an older list) opens with no entry chosen, shows its string and keeps its mode on store.
QStringList AuthorizationModeNames() { return {"None", "Basic"}; }

TProxyForm::TProxyForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Proxies List");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget(this);
    left->addWidget(list_);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton("New", this);
    rename_ = new QPushButton("Rename", this);
    delete_ = new QPushButton("Delete", this);
    row->addWidget(add);
    row->addWidget(rename_);
    row->addWidget(delete_);
    left->addLayout(row);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    params_ = new QGroupBox(this);
    auto* form = new QFormLayout(params_);
    address_ = AnyLength(new QLineEdit(params_));
    form->addRow("Proxy address", address_);
    port_ = new QSpinBox(params_);
    port_->setRange(1, 65535);
    port_->setValue(1080);
    form->addRow("Port", port_);
    auth_ = new QComboBox(params_);
    auth_->addItems(AuthorizationModeNames());
    form->addRow("Authorization", auth_);
    user_ = AnyLength(new QLineEdit(params_));
    LimitLength(user_, 40);
    form->addRow("User name", user_);
    password_ = AnyLength(new QLineEdit(params_));
    LimitLength(password_, 40);
    password_->setEchoMode(QLineEdit::Password);
    form->addRow("Password", password_);
    authString_ = AnyLength(new QLineEdit(params_));
    form->addRow("Authorization string", authString_);
    right->addWidget(params_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    help_ = buttons->button(QDialogButtonBox::Help);
    ConnectHelpPage(help_, "::/HTML/mframe.htm#tests.htm#httpproxy");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);
    layout->addLayout(right);

    connect(add, &QPushButton::clicked, this, [this] { NewRecord(); });
    connect(rename_, &QPushButton::clicked, this, [this] { RenameRecord(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteRecord(); });
    // When this runs the list has already moved on, but shown_ still points at the record being
    // left, so its fields are stored before ShowRecord binds the new row.
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (loading_) return;
        if (!StoreShown()) {
            // A text too long to be stored keeps its record shown as typed.
            loading_ = true;
            // The old row is found again through the record's ID. loading_ keeps this step back
            // from running the handler a second time and storing the refused text again.
            list_->setCurrentRow(ProxiesList->IndexOfID(shown_->ID));
            loading_ = false;
            return;
        }
        ShowRecord();
    });
    connect(auth_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

// Runs after ShowRecord and on a change of the authorization box, and relies on shown_ being up to
// date. With no record bound the whole group and the Rename and Delete buttons are off.
void TProxyForm::UpdateEnabled() {
    const bool selected = shown_ != nullptr;
    params_->setEnabled(selected);
    rename_->setEnabled(selected);
    delete_->setEnabled(selected);
    // The box has no entry for a string record, so its index is -1 there and the mode comes from
    // the record itself; -1 is left only when there is no record either.
    const int mode = auth_->currentIndex() >= 0 ? auth_->currentIndex() : shown_ ? shown_->AuthMode : -1;
    user_->setEnabled(mode == pamBasic);
    password_->setEnabled(mode == pamBasic);
    user_->setVisible(mode != pamString);
    password_->setVisible(mode != pamString);
    authString_->setVisible(mode == pamString);
}

bool TProxyForm::StoreShown() {
    if (!shown_) return true;
    const std::string address = Trim(address_->text().toStdString());
    const std::string user = user_->text().toStdString();
    const std::string password = password_->text().toStdString();
    const std::string authString = authString_->text().toStdString();
    // The four texts are checked together before the record is touched, so a refusal leaves it
    // wholly as it was. The index returned follows the order of this list, and fields[] below must
    // keep the same order for the focus to land on the right box.
    if (const int at = RefuseLongTextAt({{"The address", &address},
                                         {"The user name", &user},
                                         {"The password", &password},
                                         {"The authorization string", &authString}});
        at >= 0) {
        QLineEdit* const fields[] = {address_, user_, password_, authString_};
        fields[at]->setFocus();
        return false;
    }
    shown_->Address = address;
    shown_->Port = port_->value();
    // An index of -1 means a mode the box cannot show; skipping the write keeps that mode.
    if (auth_->currentIndex() >= 0) shown_->AuthMode = static_cast<uint8_t>(auth_->currentIndex());
    shown_->UserName = user;
    shown_->Password = password;
    shown_->AuthString = authString;
    return true;
}

void TProxyForm::ShowRecord() {
    const int row = list_->currentRow();
    // With no row selected shown_ becomes null, which StoreShown takes as nothing to store.
    shown_ = row >= 0 && row < ProxiesList->Count() ? ProxiesList->Item(row) : nullptr;
    if (shown_) {
        address_->setText(QString::fromStdString(shown_->Address));
        if (shown_->Port != 0) port_->setValue(shown_->Port);
        // Modes 0 and 1 match the entries None and Basic; mode 2 or above clears the choice, and
        // UpdateEnabled then reads the mode from shown_, which is already set.
        auth_->setCurrentIndex(shown_->AuthMode < 2 ? shown_->AuthMode : -1);
        user_->setText(QString::fromStdString(shown_->UserName));
        password_->setText(QString::fromStdString(shown_->Password));
        authString_->setText(QString::fromStdString(shown_->AuthString));
    }
    UpdateEnabled();
}

void TProxyForm::keyPressEvent(QKeyEvent* event) {
    // F1 anywhere in the window (the list and the boxes pass it on) opens the window's help page.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        // Goes through the Help button, so key and button share one connection. Repeats from a
        // held key are left out above, so one press opens one page.
        help_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TProxyForm::Select(int index) { list_->setCurrentRow(index); }

void TProxyForm::Begin(int index) {
    if (FileName.empty()) FileName = ProgramFolder() + "proxies.lst";
    loading_ = true;
    shown_ = nullptr;
    opened_.clear();
    // Copies by value, because the edits go straight into the records of ProxiesList. Finish falls
    // back on these copies when the file cannot be read.
    for (int i = 0; i < ProxiesList->Count(); ++i) opened_.push_back(*ProxiesList->Item(i));
    openedLastID_ = ProxiesList->LastID;
    list_->clear();
    std::vector<std::string> names;
    ProxiesList->GetNames(names);
    for (const auto& n : names) list_->addItem(QString::fromStdString(n));
    // An index past the end selects the first row: with 3 rows, 5 becomes 0. With no rows, 5 also
    // becomes 0, but the test 0 < 0 below fails and -1 selects nothing.
    if (index >= list_->count()) index = 0;
    if (index == -1 && list_->count() > 0) index = 0;
    list_->setCurrentRow(index < list_->count() ? index : -1);
    loading_ = false;
    // Called by hand because the row handler was muted while the list was filled.
    ShowRecord();
    if (shown_) address_->setFocus();
    else list_->setFocus();
}

bool TProxyForm::Save() {
    // A file that cannot be written is said so; it must not end the program, and the window stays open
    // with the operator's edits so that nothing typed is lost.
    try {
        // The record on show has its latest typing only in the fields, since no change of row has
        // stored it yet; without this step the file would lack it.
        if (!StoreShown()) return false;
        ProxiesList->SaveToFile(FileName);
        return true;
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

// Leaving out the base call when Save fails is what keeps the window open.
void TProxyForm::accept() {
    if (Save()) QDialog::accept();
}

int TProxyForm::Finish(bool ok) {
    // OK wrote the file before the window closed. Cancel without a file yet means there were no proxies
    // before the editing.
    if (ok) return list_->currentRow();
    // The file is read into a list of its own, so a read that fails half-way never leaves a cleared or
    // partly read list behind for a later save elsewhere: the window's changes are undone all the same,
    // back to the proxies as they were when it opened, and the reason is said.
    shown_ = nullptr;
    TProxiesList saved;
    std::string error;
    try {
        if (std::filesystem::exists(FileName)) saved.LoadFromFile(FileName);
    } catch (const std::exception& e) {
        error = e.what();
        saved.Clear();
        // The copies from Begin stand in for the file. LastID is set after the adds, so it ends at
        // the value noted on opening whatever they did to it.
        for (const TProxyRec& rec : opened_) saved.Add(rec, true);
        saved.LastID = openedLastID_;
    }
    // The edited records go into the local list and end with it, which is why shown_ was cleared
    // before.
    ProxiesList->Swap(saved);
    if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    return -2;
}

int TProxyForm::Execute(int index) {
    Begin(index);
    return Finish(exec() == QDialog::Accepted);
}

void TProxyForm::NewRecord() {
    std::string name;
    if (!InputQuery("New proxy record", "Record name", name)) return;
    name = ReplaceAll("  ", " ", name, true);
    if (name.empty() || RefuseLongText({{"Name", &name}})) return;
    TProxyRec rec;
    rec.Name = name;
    // The name doubles as the first address, so a record named after its host needs no further
    // typing there.
    rec.Address = name;
    rec.Port = 1080;
    if (ProxiesList->Add(rec, false) < 0) {
        CurrentPrompt().MessageDlg("Proxy record \"" + name + "\" already exists", TMsgDlgType::mtWarning, mbOK);
        return;
    }
    list_->addItem(QString::fromStdString(name));
    // Moving to the new row runs the row handler, which stores the former record and shows this
    // one. If that record's text is refused, the new one stays in the list but is not selected.
    list_->setCurrentRow(list_->count() - 1);
}

void TProxyForm::RenameRecord() {
    if (!shown_) return;
    std::string name = shown_->Name;
    // An unchanged name ends here; further down, IndexOfName would find the record itself and
    // report it as a duplicate.
    if (!InputQuery("Rename proxy record", "Rename to", name) || name.empty() || name == shown_->Name) return;
    if (RefuseLongText({{"Name", &name}})) return;
    if (ProxiesList->IndexOfName(name) >= 0) {
        CurrentPrompt().MessageDlg("Proxy record \"" + name + "\" already exists", TMsgDlgType::mtWarning, mbOK);
        return;
    }
    shown_->Name = name;
    list_->currentItem()->setText(QString::fromStdString(name));
}

void TProxyForm::DeleteRecord() {
    const int row = list_->currentRow();
    if (!shown_ || row < 0) return;
    if (CurrentPrompt().MessageDlg("Are you sure ?\r\nPerhaps some tests use this proxy record\r\nDelete ?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Cleared before the delete, so that no later step writes the fields into a record that is
    // gone.
    shown_ = nullptr;
    ProxiesList->Delete(row);
    loading_ = true;
    delete list_->takeItem(row);
    loading_ = false;
    // The row below moves up into the gap, or the new last row is taken: deleting row 2 of 3
    // selects row 1, deleting the only row gives -1. ShowRecord follows by hand because the
    // selection may already stand there and send no signal.
    list_->setCurrentRow(row < list_->count() ? row : list_->count() - 1);
    ShowRecord();
}

}  // namespace nv
