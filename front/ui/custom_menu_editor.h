#pragma once
// "Custom menu profiles": the editor of the custom menu list (names, command lines, window modes and
// the test and operator filters). It edits the program's list; EditCustomMenus saves it on OK and
// reads the file back on Cancel.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace nv {
class TMenuList;
struct TMenuRec;
}  // namespace nv

namespace nv::ui {

class TPMenuForm final : public QDialog {
    Q_OBJECT
public:
    explicit TPMenuForm(TMenuList& list, QWidget* parent = nullptr);

    // The commands of the buttons (they store the shown item first, then ask their questions).
    void NewItem();
    void CopyItem();
    void RenameItem();
    void DeleteItem();
    // Stores the edits into the shown item (done before another is shown, and by OK); false when a text
    // was refused: nothing is stored, the item stays shown as typed, the focus in the refused field.
    bool StoreEdits();

    QTreeWidget& Items() const { return *items_; }
    QComboBox& CmdLineEdit() const { return *cmdLine_; }
    QComboBox& WindowModeBox() const { return *mode_; }
    QListWidget& TestsList() const { return *tests_; }
    QListWidget& UserList() const { return *users_; }
    QRadioButton& AnyTestButton() const { return *anyTest_; }
    QRadioButton& SomeTestsButton() const { return *someTests_; }
    QRadioButton& AnyOperatorButton() const { return *anyOp_; }
    QRadioButton& SomeOperatorsButton() const { return *someOps_; }

    void done(int result) override;

private:
    void FillItems(int select);
    void ShowItem();
    void UpdateEnabled();
    TMenuRec* Selected() const;
    // Asks a name for a new or copied item; empty when none or refused as a duplicate.
    QString AskNewName(const QString& caption, const QString& label);

    TMenuList& list_;
    int32_t shownId_ = -1;  // the item whose values the edits show
    QTreeWidget* items_;
    QComboBox* cmdLine_;
    QComboBox* mode_;
    QRadioButton* anyTest_;
    QRadioButton* someTests_;
    QListWidget* tests_;
    QRadioButton* anyOp_;
    QRadioButton* someOps_;
    QListWidget* users_;
    QPushButton* copy_;
    QPushButton* rename_;
    QPushButton* delete_;
};

// Needs the right to change options; OK saves the whole list to custmenu.lst (true), Cancel throws the
// changes away (false).
bool EditCustomMenus(QWidget* parent = nullptr);

}  // namespace nv::ui
