#pragma once
// The entry point every editor shares: the acting operator must hold the editor's right (the access
// question may let another operator supply it for this one call); the temporary operator id is put
// back to its value at entry whatever happens; an exception never leaves the entry (it would end the
// program from a Qt slot): its message is shown and the entry returns its refused value.
#include <exception>

#include "core/base/prompt.h"
#include "core/lists/user_list.h"

namespace nv::dialogs {

template <class R, class Body>
R RunEditorEntry(TUserRights mask, R refused, Body&& body) {
    struct Restore {
        int32_t saved;
        ~Restore() { TempUserID = saved; }
    } restore{TempUserID};
    try {
        if (!CheckUserRights(mask, true)) return refused;
        return body();
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return refused;
    }
}

}  // namespace nv::dialogs
