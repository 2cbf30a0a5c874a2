#pragma once
// The mail templates editor without widgets: the template list commands with their texts, the
// charset history shared by the templates while the window is open, and the list file written on OK
// and read back on Cancel.
#include <string>
#include <vector>

#include "core/lists/mail_list.h"
#include "dialogs/list_editor_model.h"

namespace nv::dialogs {

class TMailsEditorModel : public TListEditorModel {
public:
    // Edits list in place; fileName is the list file written on OK and read back on Cancel.
    TMailsEditorModel(TMailsList& list, std::string fileName);

    int Count() const override { return list_.Count(); }
    std::string NameAt(int index) const override { return list_.Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int AddNamed(const std::string& name) override;
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override { list_.Item(index)->Name = name; }
    void DeleteAt(int index) override { list_.Delete(index); }
    void SaveList() override { list_.SaveToFile(fileName_); }
    void ReloadList() override;
    // Names keep their inner blanks as typed; only the ends are trimmed.
    std::string NormalizeName(const std::string& answer) const override;

    TMailsList& List() const { return list_; }

    // The charsets offered, most recent first: the initial ones, then each template's charset and each
    // charset stored put on top. Without duplicates; an empty charset is not offered.
    const std::vector<std::string>& CharsetHistory() const { return history_; }
    void PushCharset(const std::string& charset);

    // Stores the body and charset into entry index (and the charset into the history). False, with the
    // bound named, when either is longer than the list file stores.
    // charsetRefused tells a refusal of the charset from one of the body, for the window's focus.
    bool StoreTemplate(int index, const std::string& body, const std::string& charset, bool* charsetRefused = nullptr);

private:
    TMailsList& list_;
    std::string fileName_;
    std::vector<TMailRec> opened_;
    int32_t openedLastID_ = 0;
    std::vector<std::string> history_;
};

// The charsets offered before any template adds its own.
const std::vector<std::string>& InitialCharsets();

}  // namespace nv::dialogs
