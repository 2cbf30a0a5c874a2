#pragma once
// The action profiles editor without widgets: the profile commands over the monitor's profile list
// (actions.lst written on OK, read back on Cancel), the actions of a profile as its two lists show
// them, and the commands on them that keep the good actions' pairings right.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/list_editor_model.h"
#include "engine/actions/actions_list.h"

namespace nv::dialogs {

// One row of an action list: the action's name and its "Start after" and "Repeat" columns.
struct TActionRow {
    std::string Caption;
    std::string StartAfter;
    std::string Repeat;
};

class TActionProfilesModel : public TListEditorModel {
public:
    // Edits list in place; fileName is actions.lst, written on OK and read back on Cancel.
    TActionProfilesModel(TActionsList& list, std::string fileName);

    int Count() const override { return list_.Count(); }
    std::string NameAt(int index) const override { return list_.Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int AddNamed(const std::string& name) override;
    // The copy gets a new id and a clone of every action, bad ones first, so order and pairings carry over.
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override { list_.Item(index)->Name = name; }
    void DeleteAt(int index) override { list_.Delete(index); }
    bool ConfirmDelete(int index) const override;
    // A failed save is shown and the editor still closes.
    void SaveList() override;
    // A file that cannot be read whole leaves the list as edited (the reader replaces it only when it
    // read everything); the system log says so. Never raises.
    void ReloadList() override;
    // Sorts the profiles by name; the index the profile at index moved to.
    int SortByName(int index);

    TActionsList& List() const { return list_; }

    // The row of an action in its list view.
    static TActionRow RowOf(const TCustomAction& action);
    // The list views' order (display only): by "Start after" (numbers as numbers unless either is
    // "expr" or "sched"), then by caption; <0, 0, >0.
    static int CompareRows(const TActionRow& a, const TActionRow& b);
    // The positions of the profile's bad or good actions in display order.
    std::vector<int> DisplayOrder(int profile, bool bad) const;
    // The bad actions a good action may be paired with: the names of the standard-mode bad actions,
    // each with its index in the bad list.
    std::vector<std::pair<std::string, int>> PairingChoices(int profile) const;
    // Appends a new action to the list its BadList flag names; its position there.
    int AddAction(int profile, std::unique_ptr<TCustomAction> action);
    // Deletes the action at position (bad: the pairings that refer to later ones renumbered).
    void DeleteAction(int profile, bool bad, int position);

private:
    TActionsList& list_;
    std::string fileName_;
};

}  // namespace nv::dialogs
