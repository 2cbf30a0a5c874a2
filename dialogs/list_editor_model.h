#pragma once
// The logic every profile-list editor shares, without widgets: the New, Copy, Rename and Delete
// commands with the editor's texts and name rules, asked and reported through the prompt, and the
// list file written on OK and read back on Cancel. An editor derives, says how its list is reached
// and adds its own refusals; TListEditorFrame (dialogs/list_editor_frame.h) draws it.
#include <optional>
#include <string>

namespace nv::dialogs {

struct TListEditorTexts {
    // A clash is reported as Kind + "\"" + name + "\" already exists" (Kind ends with its blank).
    std::string Kind;
    std::string NewTitle, NewPrompt;
    std::string CopyTitle, CopyPrompt;
    std::string RenameTitle, RenamePrompt;
};

class TListEditorModel {
public:
    explicit TListEditorModel(TListEditorTexts texts) : texts_(std::move(texts)) {}
    virtual ~TListEditorModel() = default;
    TListEditorModel(const TListEditorModel&) = delete;
    TListEditorModel& operator=(const TListEditorModel&) = delete;

    const TListEditorTexts& Texts() const { return texts_; }

    // --- the list, as each editor reaches it ---
    virtual int Count() const = 0;
    virtual std::string NameAt(int index) const = 0;
    // Without regard to case; -1 when none.
    virtual int IndexOfName(const std::string& name) const = 0;
    // A new entry of that name (the list's defaults) or a copy of entry index under that name; the
    // index of the new entry.
    virtual int AddNamed(const std::string& name) = 0;
    virtual int AddCopyOf(int index, const std::string& name) = 0;
    virtual void SetName(int index, const std::string& name) = 0;
    virtual void DeleteAt(int index) = 0;
    // Writes the whole list file / reads it back; both raise with the message to show. A failed
    // reload leaves the list whole (as it was read last or as it was when the editor opened).
    virtual void SaveList() = 0;
    virtual void ReloadList() = 0;

    // --- rules an editor may change ---
    // The name an answer stands for (trimmed); empty: the command does nothing.
    virtual std::string NormalizeName(const std::string& answer) const;
    // A refusal message for a name (besides the clash), empty when the name may be used. By default a
    // name longer than a list file stores is refused.
    virtual std::string NameRefusal(const std::string& name) const;
    // A refusal message for renaming or deleting entry index, empty when allowed.
    virtual std::string RenameRefusal(int index) const;
    virtual std::string DeleteRefusal(int index) const;
    // The question before entry index is deleted (after the refusals); true deletes. None by default.
    virtual bool ConfirmDelete(int index) const {
        (void)index;
        return true;
    }
    // The entry selected after entry index was deleted: the one now at that position, else the last,
    // else none (-1).
    virtual int SelectionAfterDelete(int deletedIndex) const;

    // --- the commands; each returns the index to select when the list changed, nothing otherwise ---
    std::optional<int> New();
    std::optional<int> Copy(int index);
    std::optional<int> Rename(int index);
    std::optional<int> Delete(int index);

protected:
    // Kind + "\"" + name + "\" already exists".
    std::string ClashText(const std::string& name) const;

private:
    // Asks for a name; the normalised answer, or nothing (cancelled, empty, clash or refused).
    std::optional<std::string> AskNewName(const std::string& title, const std::string& prompt,
                                          const std::string& proposed, int renamedIndex);

    TListEditorTexts texts_;
};

}  // namespace nv::dialogs
