#pragma once
// The two choosers of the test properties dialog: TTestsTreeWin picks a test method from a fixed tree
// of groups, and TTestListForm picks a test of a list (with a master condition). Nodes show the method's
// or the folder's picture; both windows keep their place and size in the settings file. The test chooser's
// nodes carry test ids, never pointers: a test deleted while the chooser lives (by a script or a remote
// operator) is looked up again when picked, and a vanished one counts as no selection.
#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {
class TCustomTest;
class TFoldersList;
class TTestList;
}  // namespace nv

namespace nv::dialogs {

class TTestsTreeWin : public QDialog {
    Q_OBJECT
public:
    explicit TTestsTreeWin(QWidget* parent = nullptr);
    // Selects the node of methodId and runs modally; the chosen method id after OK, else -1.
    int Execute(int methodId);
    QTreeWidget* Tree() const { return tree_; }
    QPlainTextEdit* Description() const { return memo_; }
    QPushButton* OkButton() const { return ok_; }
    // The method id a node stands for, -1 for a group.
    static int MethodOfNode(const QTreeWidgetItem* item);
    // Keeps the window's place and size for its next opening.
    void done(int result) override;

private:
    void SelectionChanged();
    QTreeWidget* tree_;
    QPlainTextEdit* memo_;
    QPushButton* ok_;
};

class TTestListForm : public QDialog {
    Q_OBJECT
public:
    TTestListForm(TTestList& tests, TFoldersList& folders, QWidget* parent = nullptr);
    void SetLists(TTestList& tests, TFoldersList& folders);
    void FillTree();
    void SelectFolder(int32_t folderId);
    // Runs modally; the chosen test (looked up again by id) after OK, else nullptr.
    TCustomTest* Execute();
    // The condition chosen for the master (0..3).
    int Condition() const;
    QTreeWidget* Tree() const { return tree_; }
    QComboBox* ConditionCombo() const { return condition_; }
    // The test of a test node, looked up by its id; nullptr for folders and vanished tests.
    TCustomTest* TestOfNode(const QTreeWidgetItem* item) const;
    // OK: refused with a message while no test node is selected.
    void accept() override;
    // Keeps the window's place and size for its next opening.
    void done(int result) override;

private:
    void SelectionChanged();
    TTestList* tests_;
    TFoldersList* folders_;
    QTreeWidget* tree_;
    QLabel* master_;
    QComboBox* condition_;
};

}  // namespace nv::dialogs
