#pragma once
// The questions and messages of the smaller programs' windows: plain message boxes over the active window,
// captioned with the program's title, and a one-line input box.
#include <string>

#include "core/base/prompt.h"

namespace nv::ui {

class TBoxPrompt : public Prompt {
public:
    explicit TBoxPrompt(std::string caption) : caption_(std::move(caption)) {}
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    int MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest&, std::string&) override { return false; }
    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) override;
    // Nobody is asked once the program is being stopped: its messages then go to standard error, once.
    bool CanAsk() const override;

private:
    int Show(const std::string& text, TMsgDlgType type, int buttons, bool whole);
    std::string caption_;
};

}  // namespace nv::ui
