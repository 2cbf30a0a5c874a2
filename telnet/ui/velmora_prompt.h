#pragma once
// The relay window's questions and messages: message boxes over the window, captioned with the
// program's title.
#include "core/base/prompt.h"

namespace nv::ui {

class TVelmoraPrompt : public Prompt {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest&, std::string&) override { return false; }
};

}  // namespace nv::ui
