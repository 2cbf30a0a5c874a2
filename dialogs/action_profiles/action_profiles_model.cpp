/*
 * Carries out the profile editor's commands on a TActionsList held by reference, so changes take
 * effect in memory at once and OK or Cancel decides between writing the file and reading it back.
 * Actions are addressed by their position in the bad or good list, and sorting for display yields
 * a list of positions without moving the actions. File errors derived from std::exception are
 * caught here, shown on saving and logged on reloading.
 */
#include "dialogs/action_profiles/action_profiles_model.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/base/prompt.h"
#include "engine/logging/logging.h"

namespace nv::dialogs {

namespace {

TListEditorTexts ProfilesTexts() {
    TListEditorTexts t;
    t.Kind = "Profile named ";
    t.NewTitle = "New profile";
    t.NewPrompt = "Profile name";
    t.CopyTitle = "Copy profile";
    t.CopyPrompt = "New profile`s name";
    t.RenameTitle = "Rename actions profile";
    t.RenamePrompt = "Rename to";
    return t;
}

// "expr" and "sched" are the words RowOf writes in place of numbers; a further word there must be
// added here too, or CompareRows would parse it as 0.
bool IsNumberColumn(const std::string& s) { return s != "expr" && s != "sched"; }

}  // namespace

TActionProfilesModel::TActionProfilesModel(TActionsList& list, std::string fileName)
    : TListEditorModel(ProfilesTexts()), list_(list), fileName_(std::move(fileName)) {}

int TActionProfilesModel::AddNamed(const std::string& name) { return list_.AddNew(name); }

// The copy is completed before it enters the list, so an exception while cloning leaves the list
// as it was.
int TActionProfilesModel::AddCopyOf(int index, const std::string& name) {
    const TActionsProfile& from = *list_.Item(index);
    auto copy = std::make_unique<TActionsProfile>();
    copy->Name = name;
    for (const auto& a : from.BadActions) copy->AddAction(a->Clone(true));
    for (const auto& a : from.GoodActions) copy->AddAction(a->Clone(true));
    return list_.Add(std::move(copy), false);
}

// Any answer but Yes, including closing the box, keeps the profile.
bool TActionProfilesModel::ConfirmDelete(int) const {
    return CurrentPrompt().MessageDlg(
               "The action profile you are deleting may be used in some test configurations.\r\nDelete anyway?",
               TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void TActionProfilesModel::SaveList() {
    try {
        list_.SaveActionsFile(fileName_);
    } catch (const std::exception& e) {
        // Shown, and the editor still closes: the profiles in memory keep the changes.
        CurrentPrompt().MessageDlg("Error: Cannot save action profiles to file \"actions.lst\".\r" + std::string(e.what()),
                                   TMsgDlgType::mtError, mbOK);
    }
}

void TActionProfilesModel::ReloadList() {
    // A load that fails after reading some profiles puts those in place of the edited ones: the log
    // line says which are in use.
    std::vector<const TActionsProfile*> edited;
    // Only addresses are kept. The load may free these profiles, so the pointers are compared
    // later and never followed.
    for (int i = 0; i < list_.Count(); ++i) edited.push_back(list_.Item(i));
    try {
        list_.LoadActionsFile(fileName_, true);
    } catch (const std::exception& e) {
        // A different count already proves a replacement; with equal counts the first differing
        // address does. If three profiles were edited and one was read before the failure, the log
        // says that one is in use.
        bool replaced = list_.Count() != static_cast<int>(edited.size());
        for (int i = 0; !replaced && i < list_.Count(); ++i) replaced = list_.Item(i) != edited[static_cast<size_t>(i)];
        const int n = list_.Count();
        const std::string inUse =
            !replaced ? std::string("the edited profiles stay in use")
            : n == 1  ? std::string("the profile read from it is in use in place of the edited ones")
                      : "the " + std::to_string(n) + " profiles read from it are in use in place of the edited ones";
        WriteLog("Action profiles were not read back from \"" + fileName_ + "\" (" + e.what() + "); " + inUse);
    }
}

// Remembers the profile by address, since its index changes with the sort. With "b" and "a" and
// index 0, the result is 1. An index out of range gives a null pointer, which matches no profile,
// and so -1.
int TActionProfilesModel::SortByName(int index) {
    const TActionsProfile* shown = index >= 0 && index < Count() ? list_.Item(index) : nullptr;
    list_.SortByName();
    for (int i = 0; i < Count(); ++i)
        if (list_.Item(i) == shown) return i;
    return -1;
}

// Condition modes 1 and 2 have no counts to show, so one word fills both columns; other modes show
// the numbers.
TActionRow TActionProfilesModel::RowOf(const TCustomAction& a) {
    TActionRow row{a.Name, {}, {}};
    if (a.ConditionMode == 1) {
        row.StartAfter = row.Repeat = "expr";
    } else if (a.ConditionMode == 2) {
        row.StartAfter = row.Repeat = "sched";
    } else {
        row.StartAfter = std::to_string(a.StartAfter);
        row.Repeat = std::to_string(a.RepeatCount);
    }
    return row;
}

// Compared as text, "10" would come before "9", so two numbers are parsed first. When either side
// is a word the text comparison puts digits before letters, which gives numbers, then "expr", then
// "sched". Equal starts are decided by caption.
int TActionProfilesModel::CompareRows(const TActionRow& a, const TActionRow& b) {
    int c = 0;
    if (IsNumberColumn(a.StartAfter) && IsNumberColumn(b.StartAfter)) {
        const long x = std::strtol(a.StartAfter.c_str(), nullptr, 10);
        const long y = std::strtol(b.StartAfter.c_str(), nullptr, 10);
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        c = a.StartAfter.compare(b.StartAfter);
    }
    if (c == 0) c = a.Caption.compare(b.Caption);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Returns positions, not actions: starts of 5, 1 and "sched" give 1, 0, 2. The stable sort keeps
// rows that compare equal in list order, so they don't swap between refills.
std::vector<int> TActionProfilesModel::DisplayOrder(int profile, bool bad) const {
    const TActionsProfile& p = *list_.Item(profile);
    const auto& actions = bad ? p.BadActions : p.GoodActions;
    std::vector<int> order(actions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return CompareRows(RowOf(*actions[static_cast<size_t>(x)]), RowOf(*actions[static_cast<size_t>(y)])) < 0;
    });
    return order;
}

// The index is the one in the whole bad list, not in the result: with modes 0, 1, 0 the choices
// carry 0 and 2.
std::vector<std::pair<std::string, int>> TActionProfilesModel::PairingChoices(int profile) const {
    std::vector<std::pair<std::string, int>> out;
    const TActionsProfile& p = *list_.Item(profile);
    for (int i = 0; i < p.BadCount(); ++i)
        if (p.BadAction(i)->ConditionMode == 0) out.emplace_back(p.BadAction(i)->Name, i);
    return out;
}

int TActionProfilesModel::AddAction(int profile, std::unique_ptr<TCustomAction> action) {
    return list_.Item(profile)->AddAction(std::move(action));
}

// Later actions move down by one, so positions a view has stored are stale afterwards and the list
// must be refilled.
void TActionProfilesModel::DeleteAction(int profile, bool bad, int position) {
    TActionsProfile& p = *list_.Item(profile);
    if (bad)
        p.DeleteBadAction(position);
    else
        p.DeleteGoodAction(position);
}

}  // namespace nv::dialogs
