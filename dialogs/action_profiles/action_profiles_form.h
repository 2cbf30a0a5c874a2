#pragma once
// The action profiles editor "Action profiles": the monitor's profiles (actions.lst) edited in place,
// the "bad" and "good" action lists of the selected profile with each action's description, and the
// add menu of the 25 action kinds. The single-action editor, one per opening, comes from ActionEditorHooks().
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/action_profiles/action_profiles_model.h"
#include "dialogs/list_editor_frame.h"

class QMenu;
class QPlainTextEdit;
class QGroupBox;

namespace nv::dialogs {

// The single-action editor of one opening of the profiles editor.
struct TActionEditor {
    // Edits action in place: loadValues shows its stored values (Edit), else it is a new action of its
    // kind (Add). pairing lists the bad actions a good action may be paired with (name, index in the
    // bad list). True when closed with OK.
    std::function<bool(TCustomAction& action, bool loadValues, const std::vector<std::pair<std::string, int>>& pairing,
                       QWidget* parent)>
        EditAction;
    // Offers the action's values in the editor's history lists (called for every action on opening
    // and for every action stored).
    std::function<void(const TCustomAction& action)> FillHistory;
    // What the two need alive (the editor's window); let go when the profiles editor closes.
    std::shared_ptr<void> Keep;
};

// Filled in by the program at start-up. Open makes a new single-action editor each time the profiles
// editor is created (owner: the profiles editor's window), which keeps it until it is freed, so that
// every opening starts from the editor's first values and histories of its own. While Open is empty
// the editor's "Add" and "Edit" buttons stay disabled; profiles, deletions and descriptions still work.
struct TActionEditorHooks {
    std::function<TActionEditor(QWidget* owner)> Open;
};
TActionEditorHooks& ActionEditorHooks();

// The name that makes the editor start with a new profile's name question.
inline constexpr char kNewProfileRequest[] = "--$New$-$yq$--";

class TActionProfilesForm : public TListEditorFrame {
    Q_OBJECT
public:
    TActionProfilesForm(TActionProfilesModel& model, QWidget* parent = nullptr);

    // Selects the profile of that name (else the first), runs the window; after OK the list index of
    // the selected profile (-1 with none), after Cancel -1.
    int Execute(const std::string& profileName);

    QTreeWidget* DeadListView() const { return dead_.View; }
    QTreeWidget* AliveListView() const { return alive_.View; }
    QPlainTextEdit* DeadMemo() const { return dead_.Memo; }
    QPlainTextEdit* AliveMemo() const { return alive_.Memo; }
    QPushButton* AddButton(bool bad) const { return Side(bad).Add; }
    QPushButton* EditButton(bool bad) const { return Side(bad).Edit; }
    QPushButton* DelButton(bool bad) const { return Side(bad).Del; }
    QPushButton* SortButton() const { return sort_; }
    QMenu* AddMenu() const { return menu_; }

    // The commands (what the buttons, keys and the menu do).
    void SortProfiles();
    // Pops up the add menu for the bad or good list.
    void AddTo(bool bad);
    // The add menu's entry of that action id was chosen.
    void AddActionOfKind(int actionId);
    void EditSelected(bool bad);
    void DeleteSelected(bool bad);
    // Replaces the memo's text by the action's description, caret at the start.
    void DescribeAction(TCustomAction& action, QPlainTextEdit* memo) const;

    // The add menu's entries in order: caption and action id (-1 for a separator).
    static const std::vector<std::pair<const char*, int>>& AddMenuEntries();

protected:
    void ShowCurrent(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // F1 opens the profiles' own anchor of the actions page ("&Help" opens the page).
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct TSide {
        QGroupBox* Box = nullptr;
        QTreeWidget* View = nullptr;
        QPlainTextEdit* Memo = nullptr;
        QPushButton* Add = nullptr;
        QPushButton* Edit = nullptr;
        QPushButton* Del = nullptr;
    };
    const TSide& Side(bool bad) const { return bad ? dead_ : alive_; }
    TSide MakeSide(bool bad, QWidget* parent);
    void FillSide(bool bad, int selectPosition = -1);
    void ShowSelectedAction(bool bad);
    void UpdateActionButtons();
    // The action of the selected item and its position in its list; nullptr when none.
    TCustomAction* SelectedAction(bool bad, int* position = nullptr) const;
    bool RunActionEditor(TCustomAction& action, bool loadValues);
    void FeedHistory(const TCustomAction& action) const;

    TActionProfilesModel& profiles_;
    TActionEditor editor_;
    TSide dead_;
    TSide alive_;
    QPushButton* sort_;
    QMenu* menu_;
    QWidget* panel_;
    bool addToBad_ = true;
    int shownProfile_ = -1;
};

// The entry points: right 2048 (action profiles, asked for when missing), actions.lst in the program
// folder; the list index of the selected profile after OK, -1 after Cancel or when refused.
int EditActionProfiles(const std::string& profileName);
int EditActionProfilesById(int32_t profileId);

}  // namespace nv::dialogs
