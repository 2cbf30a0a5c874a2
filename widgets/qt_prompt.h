#pragma once
// The prompt of every program with windows: message boxes, the file and input dialogs and the "Access
// validation" dialog, each modal over the active window.
#include <QString>

#include "core/base/prompt.h"

namespace nv {

class QtPrompt : public Prompt {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    int MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest& request, std::string& chosen) override;
    // A plain box with the program's name as caption and an OK button.
    void ShowMessage(const std::string& text) override;
    bool AskLogin(const LoginRequest& request, LoginAnswer& answer) override;
    bool OpenDialog(const OpenDialogRequest& request, std::string& chosen) override;
    // A line-edit box modal over the active window.
    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) override;
    // Nobody is asked once the program is being stopped: its messages then go to standard error, once.
    bool CanAsk() const override;
};

// "Warning", "Error", "Information", "Confirm"; the program's name for a custom box.
QString MessageDlgCaption(TMsgDlgType type);

}  // namespace nv
