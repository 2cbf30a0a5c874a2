#pragma once
// The boxes of the log-analysis program's window mode: message boxes over the active window, captioned
// "Quillet".
#include "core/base/prompt.h"

namespace nv::tessaly {

class TTessalyPrompt : public Prompt {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest&, std::string&) override { return false; }
    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) override;
};

}  // namespace nv::tessaly
