/*
 * Runs the New, Copy, Rename and Delete commands of a list of named entries without widgets,
 * putting questions and refusals through the current prompt. The first three get their name from
 * AskNewName and change the list only once it returns one. Each command returns the index to
 * select next, or nullopt when nothing was changed and the window need not refill.
 */
#include "dialogs/list_editor_model.h"

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/keyed_string_bound.h"

namespace nv::dialogs {

std::string TListEditorModel::NormalizeName(const std::string& answer) const { return Trim(answer); }
std::string TListEditorModel::NameRefusal(const std::string& name) const { return KeyedStringRefusal("Name", name); }
std::string TListEditorModel::RenameRefusal(int) const { return {}; }
std::string TListEditorModel::DeleteRefusal(int) const { return {}; }

int TListEditorModel::SelectionAfterDelete(int deletedIndex) const {
    // Count() is already the reduced one here: deleting entry 1 of 3 keeps 1, the entry that
    // followed; deleting entry 2 gives 1; deleting the sole entry gives -1, no selection.
    if (deletedIndex < Count()) return deletedIndex;
    return Count() - 1;
}

std::string TListEditorModel::ClashText(const std::string& name) const {
    return texts_.Kind + "\"" + name + "\" already exists";
}

std::optional<std::string> TListEditorModel::AskNewName(const std::string& title, const std::string& prompt,
                                                        const std::string& proposed, int renamedIndex) {
    std::string answer = proposed;
    if (!CurrentPrompt().InputQuery(title, prompt, answer)) return std::nullopt;
    const std::string name = NormalizeName(answer);
    // An answer that normalizes to nothing ends like a cancel, with no message.
    if (name.empty()) return std::nullopt;
    // A rename to the very same text changes nothing; any other name taken without regard to case,
    // the entry's own included, is a clash (so a change of case only is refused).
    if (renamedIndex >= 0 && name == NameAt(renamedIndex)) return std::nullopt;
    if (IndexOfName(name) >= 0) {
        CurrentPrompt().ShowMessage(ClashText(name));
        return std::nullopt;
    }
    // Reached only by a free name, so a taken one shows just the clash message.
    if (const std::string refusal = NameRefusal(name); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return std::nullopt;
    }
    return name;
}

std::optional<int> TListEditorModel::New() {
    const auto name = AskNewName(texts_.NewTitle, texts_.NewPrompt, "", -1);
    if (!name) return std::nullopt;
    return AddNamed(*name);
}

std::optional<int> TListEditorModel::Copy(int index) {
    if (index < 0 || index >= Count()) return std::nullopt;
    const auto name = AskNewName(texts_.CopyTitle, texts_.CopyPrompt, "", -1);
    if (!name) return std::nullopt;
    return AddCopyOf(index, *name);
}

std::optional<int> TListEditorModel::Rename(int index) {
    // The frame passes -1 when no entry is selected.
    if (index < 0 || index >= Count()) return std::nullopt;
    // Asked first, so nobody types a name for an entry that cannot be renamed.
    if (const std::string refusal = RenameRefusal(index); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return std::nullopt;
    }
    const auto name = AskNewName(texts_.RenameTitle, texts_.RenamePrompt, NameAt(index), index);
    if (!name) return std::nullopt;
    SetName(index, *name);
    // The same index is returned, so SetName must leave the entry in its place.
    return index;
}

std::optional<int> TListEditorModel::Delete(int index) {
    if (index < 0 || index >= Count()) return std::nullopt;
    if (const std::string refusal = DeleteRefusal(index); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return std::nullopt;
    }
    if (!ConfirmDelete(index)) return std::nullopt;
    DeleteAt(index);
    // Must follow DeleteAt, as the choice relies on the new count.
    return SelectionAfterDelete(index);
}

}  // namespace nv::dialogs
