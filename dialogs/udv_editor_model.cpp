/*
 * Turns the program's variables into editable rows and, on acceptance, back into a checked set.
 * The constructor copies a snapshot into Rows, and the row commands change Rows alone. Check reads
 * nothing but Rows, so they must be current before it runs; it replaces the list in one Assign
 * after the last row.
 */
#include "dialogs/udv_editor_model.h"

#include "core/files/keyed_string_bound.h"

#include "core/base/prompt.h"
#include "core/base/strings.h"

namespace nv::dialogs {

TUDVEditorModel::TUDVEditorModel(TUDVList& list) : list_(list) {
    const auto pairs = list_.Snapshot();
    for (size_t i = 0; i < pairs->Names.size(); ++i)
        Rows.push_back({pairs->Names[i], i < pairs->Values.size() ? pairs->Values[i] : std::string()});
    if (Rows.empty()) {
        Rows.push_back({kUndefinedVariable, ""});
        startsEmpty_ = true;
    }
}

void TUDVEditorModel::InsertRow(int index) {
    // An index out of range, such as -1, appends the row.
    if (index < 0 || index > static_cast<int>(Rows.size())) index = static_cast<int>(Rows.size());
    Rows.insert(Rows.begin() + index, TUDVRow{kUndefinedVariable, ""});
}

void TUDVEditorModel::AppendRow() { Rows.push_back({kUndefinedVariable, ""}); }

bool TUDVEditorModel::DeleteRow(int index) {
    if (Rows.size() < 2 || index < 0 || index >= static_cast<int>(Rows.size())) return false;
    Rows.erase(Rows.begin() + index);
    return true;
}

int TUDVEditorModel::Check() {
    TUDVPairs checked;
    std::vector<size_t> dropped;
    int stop = -1;
    checkColumn_ = 0;
    for (size_t i = 0; i < Rows.size(); ++i) {
        const std::string line = std::to_string(i + 1);
        std::string name = LowerAscii(Trim(Rows[i].Name));
        if (name.empty()) {
            dropped.push_back(i);
            continue;
        }
        // " Foo " becomes "udv_foo" here, so a second row spelled "udv_foo" counts as its
        // duplicate. Rows keep the typed spelling; only checked gets this form.
        if (name.rfind("udv_", 0) != 0) name = "udv_" + name;
        std::string question;
        if (name == kUndefinedVariable || name == "udv_")
            question = "Undefined variable in line #" + line +
                       "\r\nWould you like to define it (if you press no, line will be removed)?";
        else if (checked.IndexOf(name) >= 0)
            question = "Duplicated variable \"" + name + "\" in line #" + line +
                       "\r\nWould you like to rename it (if you press no, line will be removed)?";
        if (!question.empty()) {
            if (CurrentPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
                stop = static_cast<int>(i);
                break;
            }
            dropped.push_back(i);
            continue;
        }
        // The position of the refused text in this pair doubles as the grid column: 0 the name, 1
        // the value.
        if (const int at = RefuseLongTextAt(
                {{"The variable in line #" + line, &name}, {"The value in line #" + line, &Rows[i].Value}});
            at >= 0) {
            stop = static_cast<int>(i);
            checkColumn_ = at;
            break;
        }
        checked.Names.push_back(name);
        checked.Values.push_back(Rows[i].Value);
    }
    // Rows answered with No, and rows without a name, leave the grid; the row to edit moves with it.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
        // Going from the last dropped row up keeps the remaining indices valid. With rows 0 and 2
        // dropped and stop at 3, stop becomes 2, then 1.
        if (stop > static_cast<int>(*it)) --stop;
        Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    if (stop >= 0) return stop;
    // This placeholder is for the grid only: checked is empty here, and so becomes the list.
    if (Rows.empty()) AppendRow();
    list_.Assign(std::move(checked));
    return -1;
}

}  // namespace nv::dialogs
