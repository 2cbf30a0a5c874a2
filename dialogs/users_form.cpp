/*
 * Builds the panel of one operator for the list frame and moves that operator between the widgets
 * and the model. ShowCurrent fills the widgets and notes the index in shown_; StoreCurrent
 * collects them through Fields and stores them under that same index, so the two must stay in
 * step. Address and right changes live only in the widgets until then. Execute opens the window on
 * the wanted operator and returns the ID of the one selected when it was accepted.
 */
#include "dialogs/users_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings_helpers.h"
#include "dialogs/editor_entry.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

TUsersForm::TUsersForm(TUsersEditorModel& model, QWidget* parent)
    : TListEditorFrame(model, QStringLiteral("UsersForm"), QStringLiteral("User profiles"), "rci.htm#operators",
                       QStringLiteral("Operators"), parent),
      users_(model) {
    SetColumns(2);
    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout;
    // Makes one labelled line of the panel. With contact set, the field and its label also join
    // contact_, the widgets ShowCurrent switches off together for "local".
    const auto edit = [this, form](const char* objectName, const char* label, bool contact) {
        auto* e = AnyLength(new QLineEdit(group_));
        e->setObjectName(QString::fromUtf8(objectName));
        auto* l = new QLabel(QString::fromUtf8(label), group_);
        l->setBuddy(e);
        form->addRow(l, e);
        if (contact) contact_.insert(contact_.end(), {e, l});
        return e;
    };
    id_ = edit("IDEdit", "ID", false);
    id_->setReadOnly(true);
    name_ = edit("NameEdit", "Full name", false);
    pswd1_ = edit("PswdEdit1", "Password", true);
    pswd2_ = edit("PswdEdit2", "Confirm", true);
    pswd1_->setEchoMode(QLineEdit::Password);
    pswd2_->setEchoMode(QLineEdit::Password);
    email_ = edit("EMailEdit", "E-Mail", true);
    pager_ = edit("PagerEdit", "Pager", true);
    status_ = new QComboBox(group_);
    status_->setObjectName(QStringLiteral("StatusCombo"));
    // The index in this box is stored as the status, so the names must stand in the order of the
    // status values.
    for (const char* s : UserStatusNames) status_->addItem(QString::fromUtf8(s));
    form->addRow(QStringLiteral("Status"), status_);
    icq_ = edit("ICQEdit", "ICQ", true);

    ips_ = new QListWidget(group_);
    ips_->setObjectName(QStringLiteral("IPListBox"));
    ips_->installEventFilter(this);
    auto* ipsLabel = new QLabel(QStringLiteral("Accept remote connections from"), group_);
    contact_.insert(contact_.end(), {ips_, ipsLabel});
    connect(ips_, &QListWidget::itemDoubleClicked, this, [this] { ChangeAddress(); });

    rights_ = new QListWidget(group_);
    rights_->setObjectName(QStringLiteral("RightListBox"));
    // Row i stands for bit i of the operator's rights, both in Fields and in ShowCurrent, so the
    // names must keep the order of the bits.
    for (int i = 0; i < kUserRightCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(UserRightNames[static_cast<size_t>(i)]), rights_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Putting the tick back emits itemChanged once more, but the item is then ticked,
    // RefuseAdminUntick returns false at once, and the chain ends there. Connected after the loop
    // above, so filling the list does not call it.
    connect(rights_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int right = rights_->row(item);
        if (TUsersEditorModel::RefuseAdminUntick(S(id_->text()), right, item->checkState() == Qt::Checked))
            item->setCheckState(Qt::Checked);
    });

    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addLayout(form);
    groupLayout->addWidget(ipsLabel);
    groupLayout->addWidget(ips_);
    groupLayout->addWidget(new QLabel(QStringLiteral("User has rights to"), group_));
    groupLayout->addWidget(rights_);
    SetEditorPanel(group_);
    resize(620, 520);
}

TOperatorFields TUsersForm::Fields() const {
    TOperatorFields f;
    f.Login = S(id_->text());
    f.FullName = S(name_->text());
    f.Password = S(pswd1_->text());
    f.Confirm = S(pswd2_->text());
    f.EMail = S(email_->text());
    f.Pager = S(pager_->text());
    f.ICQ = S(icq_->text());
    f.Status = status_->currentIndex();
    for (int i = 0; i < ips_->count(); ++i)
        f.Addresses.emplace_back(S(ips_->item(i)->text()), ips_->item(i)->checkState() == Qt::Checked);
    // Rows 0 and 12 ticked give 1 + 4096 = 4097.
    for (int i = 0; i < rights_->count(); ++i)
        if (rights_->item(i)->checkState() == Qt::Checked) f.Rights |= static_cast<TUserRights>(1u << i);
    return f;
}

bool TUsersForm::StoreCurrent() {
    // With no operator on the panel, or an index past the end of the list, there is nothing to
    // store, and the caller may go on.
    if (shown_ < 0 || shown_ >= users_.Count()) return true;
    TOperatorField refused = TOperatorField::Password;
    if (users_.StoreOperator(shown_, Fields(), &refused)) return true;
    // Indexed by TOperatorField, so the order must be that of the enum. Password leads to the
    // first of the two password fields.
    QWidget* const fields[] = {name_, pswd1_, email_, pager_, icq_, ips_};
    fields[static_cast<int>(refused)]->setFocus();
    return false;
}

// For -1 the model returns empty fields, so the panel is cleared and disabled instead of keeping
// the last operator's values.
void TUsersForm::ShowCurrent(int index) {
    const TOperatorFields f = users_.FieldsOf(index);
    const TOperatorControls c = users_.ControlsOf(index);
    group_->setEnabled(index >= 0);
    id_->setText(Q(f.Login));
    name_->setText(Q(f.FullName));
    pswd1_->setText(Q(f.Password));
    pswd2_->setText(Q(f.Confirm));
    email_->setText(Q(f.EMail));
    pager_->setText(Q(f.Pager));
    icq_->setText(Q(f.ICQ));
    // A status of -1 leaves the box without a selection; Fields reads the same -1 back, and
    // StoreOperator then keeps the stored status.
    status_->setCurrentIndex(f.Status);
    status_->setEnabled(c.Status);
    ips_->clear();
    for (const auto& [line, ticked] : f.Addresses) {
        auto* item = new QListWidgetItem(Q(line), ips_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // These ticks are not the user's. The login shown is already the new one, so without the
    // block, clearing a tick left by the previous operator could bring up the refusal message for
    // "admin".
    const QSignalBlocker block(rights_);
    for (int i = 0; i < rights_->count(); ++i)
        rights_->item(i)->setCheckState((f.Rights >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    for (QWidget* w : contact_) w->setEnabled(c.Contact);
    // From here on StoreCurrent writes the panel into this entry.
    shown_ = index;
}

void TUsersForm::AddAddress() {
    Guard([this] {
        if (const auto address = TUsersEditorModel::AskNewAddress()) {
            auto* item = new QListWidgetItem(Q(*address), ips_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            ips_->setCurrentItem(item);
        }
    });
}

void TUsersForm::RemoveAddress() {
    const int row = ips_->currentRow();
    // A row can be current without being selected; only a row the user sees selected is removed.
    if (row < 0 || !ips_->currentItem()->isSelected()) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ips_->takeItem(row);
    // The entry that moved up becomes current: removing row 1 of three selects the former row 2.
    // After the last row nothing stays current, so a repeated key does not eat its way upwards.
    if (row < ips_->count()) ips_->setCurrentRow(row);
    else ips_->setCurrentRow(-1);
}

void TUsersForm::ChangeAddress() {
    Guard([this] {
        QListWidgetItem* item = ips_->currentItem();
        if (!item) return;
        // Only the text is replaced; the tick stays as it was. No answer, or the old text again,
        // changes nothing.
        if (const auto address = TUsersEditorModel::AskChangedAddress(S(item->text()))) item->setText(Q(*address));
    });
}

bool TUsersForm::eventFilter(QObject* watched, QEvent* event) {
    // The list is disabled for "local", and its addresses must then stay as they are.
    if (watched == ips_ && ips_->isEnabled()) {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Insert && !key->isAutoRepeat()) {
                AddAddress();
                return true;
            }
            if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier) && !key->isAutoRepeat()) {
                RemoveAddress();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Taken at the press, because that is when a dialog turns Enter into a click on its
            // default button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ChangeAddress();
                return true;  // Enter changes the entry instead of pressing OK
            }
        }
    }
    return TListEditorFrame::eventFilter(watched, event);
}

// userId is an operator's ID, not a position. -1 opens on the first operator, if there is one, and
// names no field to the frame; any other ID passes the full name field along. The result is -1
// when the dialog is not accepted or nothing is selected.
int TUsersForm::Execute(int32_t userId) {
    int index = -1;
    if (userId == -1) index = users_.Count() > 0 ? 0 : -1;
    else index = users_.List().IndexOfID(userId);
    // Forgets the index of an earlier run, so a store before the first ShowCurrent writes nothing.
    shown_ = -1;
    if (TListEditorFrame::Execute(index, userId == -1 ? nullptr : name_) != QDialog::Accepted) return -1;
    const int selected = SelectedIndex();
    return selected >= 0 ? users_.List().Item(selected)->ID : -1;
}

int EditUsers(int32_t userId) {
    return RunEditorEntry(urManageUserProfiles, -1, [userId] {
        // The model works directly on the program's UsersList, so edits reach it before OK, and
        // Cancel depends on ReloadList to take them back. The form refers to the model, which is
        // therefore declared first.
        TUsersEditorModel model(*UsersList, ProgramFolder() + "users.lst");
        TUsersForm form(model, QApplication::activeWindow());
        return form.Execute(userId);
    });
}

}  // namespace nv::dialogs
