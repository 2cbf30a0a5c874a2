#pragma once
// The operators editor "User profiles": the operator list (users.lst) edited in place, one operator's
// name, password, status, contact data, accepted remote addresses and rights beside the list.
#include <QListWidget>

#include "dialogs/list_editor_frame.h"
#include "dialogs/users_editor_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace nv::dialogs {

class TUsersForm : public TListEditorFrame {
    Q_OBJECT
public:
    TUsersForm(TUsersEditorModel& model, QWidget* parent = nullptr);

    // Selects the operator of that id (-1 the first, an unknown id none), runs the window; after OK
    // the selected operator's id (-1 with none), else -1.
    int Execute(int32_t userId);

    QGroupBox* GroupBox() const { return group_; }
    QLineEdit* IDEdit() const { return id_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* PswdEdit1() const { return pswd1_; }
    QLineEdit* PswdEdit2() const { return pswd2_; }
    QLineEdit* EMailEdit() const { return email_; }
    QLineEdit* PagerEdit() const { return pager_; }
    QLineEdit* ICQEdit() const { return icq_; }
    QComboBox* StatusCombo() const { return status_; }
    QListWidget* IPListBox() const { return ips_; }
    QListWidget* RightListBox() const { return rights_; }

    // The address list's keys: Insert adds, Ctrl+Delete removes, Enter or a double click changes.
    void AddAddress();
    void RemoveAddress();
    void ChangeAddress();

protected:
    bool StoreCurrent() override;
    void ShowCurrent(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOperatorFields Fields() const;

    TUsersEditorModel& users_;
    int shown_ = -1;
    QGroupBox* group_;
    QLineEdit* id_;
    QLineEdit* name_;
    QLineEdit* pswd1_;
    QLineEdit* pswd2_;
    QLineEdit* email_;
    QLineEdit* pager_;
    QLineEdit* icq_;
    QComboBox* status_;
    QListWidget* ips_;
    QListWidget* rights_;
    std::vector<QWidget*> contact_;  // what "local" cannot change, labels included
};

// The entry point: right "manage user profiles" (asked for when missing), users.lst in the program
// folder; the selected operator's id after OK, -1 after Cancel or when refused.
int EditUsers(int32_t userId);

}  // namespace nv::dialogs
