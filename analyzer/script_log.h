#pragma once
// The script-log writer: how the log-analysis program reports the errors of a command. In script mode
// a line of the "-log:" file; otherwise a message box.
#include <string>

#include "core/base/prompt.h"

namespace nv::tessaly {

// Script mode: the message on standard error and, with a log file, appended to it as "[" date and
// time "]  Script: " script file "  " message. The file is created when missing; when it cannot be
// opened or written nothing is written to it. Only a regular file is written: a FIFO, device or folder
// of that name is never opened to be written or waited on, and standard error says so once. Window
// mode: a message box.
void WriteScriptLog(const std::string& message);

// The prompt of script mode: nobody is there to answer, so every box becomes a line of the script log
// and of standard error, and a question takes its silent answer.
class TScriptModePrompt : public Prompt {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest&, std::string&) override { return false; }
    bool CanAsk() const override { return false; }
};

}  // namespace nv::tessaly
