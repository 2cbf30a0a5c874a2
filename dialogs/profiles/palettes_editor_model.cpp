/*
 * Gives the generic list editor its palette commands, which act directly on the caller's
 * TPalettesList, so changes are live before OK. The constructor sets aside a copy of each record,
 * and ReloadList falls back on those copies when the list file is absent or cannot be read.
 */
#include "dialogs/profiles/palettes_editor_model.h"

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "dialogs/profiles/profile_list_reload.h"

namespace nv::dialogs {

namespace {
TListEditorTexts PalettesTexts() {
    TListEditorTexts t;
    t.Kind = "Palette ";
    t.NewTitle = "New palette";
    t.NewPrompt = "Palette name";
    t.CopyTitle = "Copy palette";
    t.CopyPrompt = "New palette`s name";
    t.RenameTitle = "Rename palette";
    t.RenamePrompt = "Rename to";
    return t;
}
}  // namespace

TPalettesEditorModel::TPalettesEditorModel(TPalettesList& list, std::string fileName)
    : TListEditorModel(PalettesTexts()), list_(list), fileName_(std::move(fileName)) {
    // These are copies by value, so later edits to the records in list_ do not reach them.
    for (int i = 0; i < list_.Count(); ++i) opened_.push_back(*list_.Item(i));
}

int TPalettesEditorModel::AddNamed(const std::string& name) {
    TPaletteRec rec;
    rec.Name = name;
    rec.Colors = DefaultPaletteColors;
    return list_.Add(rec, false);
}

int TPalettesEditorModel::AddCopyOf(int index, const std::string& name) {
    TPaletteRec rec = *list_.Item(index);
    rec.Name = name;
    return list_.Add(rec, false);
}

void TPalettesEditorModel::ReloadList() {
    ReloadOrRestore(list_, fileName_, [this](TPalettesList& opened) {
        for (const TPaletteRec& rec : opened_) opened.Add(rec, true);
        opened.EnsureDefaultPalette();
    });
}

std::string TPalettesEditorModel::DeleteRefusal(int index) const {
    // The test is on the ID, not the name, so the palette with ID 0 stays undeletable even after
    // SetName has renamed it.
    if (list_.Item(index)->ID == 0) return "You cannot delete <default> color scheme.";
    return {};
}

bool TPalettesEditorModel::ConfirmDelete(int index) const {
    return CurrentPrompt().MessageDlg("Are you sure you want to delete palette \"" + list_.Item(index)->Name + "\"?",
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

}  // namespace nv::dialogs
