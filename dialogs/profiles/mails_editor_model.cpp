/*
 * Runs the template commands directly on the caller's list, so edits take effect there at once.
 * Undoing them relies on the copies of the records and of LastID taken in the constructor, before
 * any command runs. The charset history lives only in the model and is not part of that undo.
 */
#include "dialogs/profiles/mails_editor_model.h"

#include "core/files/keyed_string_bound.h"

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/strings.h"
#include "dialogs/profiles/profile_list_reload.h"

namespace nv::dialogs {

namespace {
TListEditorTexts MailsTexts() {
    TListEditorTexts t;
    t.Kind = "Mail template ";
    t.NewTitle = "New mail template";
    t.NewPrompt = "Template name";
    t.CopyTitle = "Copy mail template";
    t.CopyPrompt = "New template`s name";
    t.RenameTitle = "Rename mail template";
    t.RenamePrompt = "Rename to";
    return t;
}
}  // namespace

const std::vector<std::string>& InitialCharsets() {
    static const std::vector<std::string> charsets = {
        "iso-8859-1",   "iso-8859-2",   "koi8-r",       "windows-874",  "windows-1250",
        "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1256",
        "windows-1257", "windows-1258", "us-ascii"};
    return charsets;
}

// The history is a copy of the initial charsets, so pushing onto it leaves the shared table
// unchanged.
TMailsEditorModel::TMailsEditorModel(TMailsList& list, std::string fileName)
    : TListEditorModel(MailsTexts()), list_(list), fileName_(std::move(fileName)), history_(InitialCharsets()) {
    for (int i = 0; i < list_.Count(); ++i) opened_.push_back(*list_.Item(i));
    openedLastID_ = list_.LastID;
}

std::string TMailsEditorModel::NormalizeName(const std::string& answer) const { return Trim(answer); }

int TMailsEditorModel::AddNamed(const std::string& name) {
    TMailRec rec;
    rec.Name = name;
    return list_.Add(rec, false);
}

int TMailsEditorModel::AddCopyOf(int index, const std::string& name) {
    TMailRec rec = *list_.Item(index);
    rec.Name = name;
    return list_.Add(rec, false);
}

// The lambda rebuilds the list from the copies taken at opening. LastID is set after the adds, so
// it ends at its opening value whatever they did to it.
void TMailsEditorModel::ReloadList() {
    ReloadOrRestore(list_, fileName_, [this](TMailsList& opened) {
        for (const TMailRec& rec : opened_) opened.Add(rec, true);
        opened.LastID = openedLastID_;
    });
}

// Removing before inserting moves a known charset up: a, b, c becomes c, a, b after pushing c. The
// comparison is case-sensitive.
void TMailsEditorModel::PushCharset(const std::string& charset) {
    if (charset.empty()) return;
    history_.erase(std::remove(history_.begin(), history_.end(), charset), history_.end());
    history_.insert(history_.begin(), charset);
}

// An index outside the list returns true, as there is nothing to store. Both texts are checked
// before either is written, so a refusal leaves the template and the history unchanged. Position 1
// in the checked list is the charset, and charsetRefused is written only on a refusal.
bool TMailsEditorModel::StoreTemplate(int index, const std::string& body, const std::string& charset,
                                      bool* charsetRefused) {
    if (index < 0 || index >= list_.Count()) return true;
    if (const int at = RefuseLongTextAt({{"The message text", &body}, {"The charset", &charset}}); at >= 0) {
        if (charsetRefused) *charsetRefused = at == 1;
        return false;
    }
    TMailRec& r = *list_.Item(index);
    r.Body = body;
    r.Charset = charset;
    PushCharset(charset);
    return true;
}

}  // namespace nv::dialogs
