#pragma once
// The colour profiles editor without widgets: the palette list commands with their texts, the
// built-in "<Default>" palette that cannot be deleted, and the list file written on OK and read back
// on Cancel.
#include <string>
#include <vector>

#include "core/lists/palette_list.h"
#include "dialogs/list_editor_model.h"

namespace nv::dialogs {

class TPalettesEditorModel : public TListEditorModel {
public:
    // Edits list in place; fileName is the list file written on OK and read back on Cancel.
    TPalettesEditorModel(TPalettesList& list, std::string fileName);

    int Count() const override { return list_.Count(); }
    std::string NameAt(int index) const override { return list_.Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int AddNamed(const std::string& name) override;
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override { list_.Item(index)->Name = name; }
    void DeleteAt(int index) override { list_.Delete(index); }
    void SaveList() override { list_.SaveToFile(fileName_); }
    void ReloadList() override;
    std::string DeleteRefusal(int index) const override;
    bool ConfirmDelete(int index) const override;

    TPalettesList& List() const { return list_; }

private:
    TPalettesList& list_;
    std::string fileName_;
    // The list as it was when the editor opened: what Cancel leaves when the file cannot be read.
    std::vector<TPaletteRec> opened_;
};

}  // namespace nv::dialogs
