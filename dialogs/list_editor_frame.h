#pragma once
// The window of every profile-list editor: the list of names (ListBox1, dialogs/list_editor_names.h: a
// row of it belongs to its name across the whole width) with New, Copy, Rename and
// Delete, the editor's own panel beside it, and OK / Cancel / Help below (TEditorDialog).
//
// How a new list editor uses it (the operators editor, dialogs/users_form.*, is the worked example):
//  1. The logic without widgets: derive from TListEditorModel (dialogs/list_editor_model.h) with the
//     editor's texts; implement Count, NameAt, IndexOfName, AddNamed, AddCopyOf, SetName, DeleteAt,
//     SaveList (whole file) and ReloadList (into a spare list, swapped in only when read whole);
//     override NormalizeName / NameRefusal / RenameRefusal / DeleteRefusal / SelectionAfterDelete
//     for the editor's rules. Test it with ScriptedPrompt (inputAnswers feed Prompt::InputQuery).
//  2. The window: derive from TListEditorFrame, build the editor's panel and hand it to
//     SetEditorPanel; override StoreCurrent (fields -> list entry; false keeps the entry shown and
//     the window open) and ShowCurrent (list entry -> fields); call SetColumns with the editor's
//     [Misc] xPColumns setting. Execute(index) runs the window modally and returns QDialog's result.
//  3. The entry point (EditXxx): RunEditorEntry (dialogs/editor_entry.h) with the editor's right and
//     its refused value (-1 or false); inside, make the model and the window and run Execute.
//  4. The hook: add the entry point's slot to nv::ui::TEditorSlots (front/ui/editor_slots.h), one
//     line filling it in InstallEditorSlots (dialogs/install_editor_slots.cpp), and the menu item's
//     or button's command where a window opens it (an empty slot leaves the item disabled).
//  5. Tests in tests/dialogs (fixture tests/dialogs/dialogs_fixture.h): ModalDriver answers the
//     window, ScriptedPrompt the name questions (inputAnswers) and messages (asked); after OK read the
//     file back with Python (tests/support/list_file_reader.h: add a read_<list> function there);
//     after Cancel compare the file's bytes. dialogs/users_form.* and tests/dialogs/users_form_test.cpp
//     are the worked example.
// Texts, refusals and the selection after Delete are the model's; every button handler already
// catches exceptions (TEditorDialog::Guard) and shows their message, save and reload errors included:
// a failed save keeps the window open, a failed reload leaves the list whole.
#include <QListWidget>

#include "dialogs/editor_dialog.h"
#include "dialogs/list_editor_model.h"

class QBoxLayout;

namespace nv::dialogs {

class TListEditorFrame : public TEditorDialog {
    Q_OBJECT
public:
    TListEditorFrame(TListEditorModel& model, const QString& name, const QString& caption, const std::string& helpPage,
                     const QString& listLabel, QWidget* parent = nullptr);

    // Fills the list, selects entry index (none when out of range), shows it and runs the window
    // modally with the focus on focus (the list when none); QDialog::Accepted after OK.
    int Execute(int index, QWidget* focus = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* NewButton() const { return new_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* RenameButton() const { return rename_; }
    QPushButton* DeleteButton() const { return delete_; }
    // The selected entry, -1 for none.
    int SelectedIndex() const;
    TListEditorModel& Model() const { return model_; }

    // Columns of the name list: 2 or more side by side, fewer one column ([Misc] xPColumns).
    void SetColumns(int columns);
    int Columns() const { return columns_; }

    // The buttons' commands (also what the tests press).
    void NewEntry();
    void CopyEntry();
    void RenameEntry();
    void DeleteEntry();

protected:
    // The editor's panel, right of the list.
    void SetEditorPanel(QWidget* panel);
    // Stores the shown entry's fields into the list; false refuses (the entry stays shown).
    virtual bool StoreCurrent() { return true; }
    // Shows entry index (-1: nothing) in the editor's fields.
    virtual void ShowCurrent(int index) { (void)index; }
    // Whether Copy may run now (after StoreCurrent passed); the operators editor copies only a shown one.
    virtual bool CanCopy() const { return SelectedIndex() >= 0; }

    // Refills the names, selects index and shows it.
    void Refill(int index);
    // Stores the shown entry and shows the selected one; false when the store refused.
    bool ShowSelected();
    // Moves the selection without showing (used to go back to the entry being edited).
    void SelectQuietly(int index);

    bool OnOk() override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    void ApplyColumns();

    TListEditorModel& model_;
    QListWidget* list_;
    QPushButton* new_;
    QPushButton* copy_;
    QPushButton* rename_;
    QPushButton* delete_;
    QBoxLayout* body_;
    int columns_ = 0;
    int shownIndex_ = -1;
    bool quiet_ = false;
};

}  // namespace nv::dialogs
