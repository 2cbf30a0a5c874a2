#pragma once
// Every question and message box of the system goes through one injectable interface: Qt dialogs in
// application mode, the event log in service mode (a service never waits on a box), scripted answers in
// tests.
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace nv {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons as a bit set, results as the modal-result numbers.
enum TMsgDlgBtn : int {
    mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64, mbAll = 128,
    mbNoToAll = 256, mbYesToAll = 512
};
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8,
    mrNoToAll = 9, mrYesToAll = 10
};

struct SaveDialogRequest {
    std::string title;       // the dialog's caption; empty: the dialog's own
    std::string fileName;    // proposed name
    std::string initialDir;  // empty: the dialog's own choice
    std::string defaultExt;  // without the dot or with it, as the caller has it
    std::string filter;      // "desc|pattern|desc|pattern"
    bool overwritePrompt = true;
    bool pathMustExist = true;
    bool noReadOnly = true;
};

// An existing file to open. The filter index counts from 1, as the dialog's entries do.
struct OpenDialogRequest {
    std::string title;       // the dialog's caption; empty: the dialog's own
    std::string fileName;    // proposed name
    std::string initialDir;  // empty: the dialog's own choice
    std::string defaultExt;
    std::string filter;      // "desc|pattern|desc|pattern"
    int filterIndex = 1;
    bool fileMustExist = true;
    bool pathMustExist = true;
};

// The "Access validation" question: who is to act, and with which password.
struct LoginRequest {
    std::string message;                 // the line above "Would you like to login using another account?"
    std::vector<std::string> userNames;  // the drop-down of login names
    std::string userName;                // the name filled in
    bool normalLogin = false;            // mode: false "Temporarily change login (to perform operation)",
                                         // true "Normal login"
    bool modeFixed = false;              // the mode cannot be changed
};

struct LoginAnswer {
    std::string userName;
    std::string password;
    bool normalLogin = false;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows text with the given buttons and returns the modal result of the one chosen.
    virtual int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) = 0;
    // The same for the program's own list (the reports it made, the logs it read), which may be long: a
    // box that bounds outside text shows this whole, in its details when it is longer than the box holds.
    virtual int MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) {
        return MessageDlg(text, type, buttons);
    }
    // Asks for a file name to save to; false when cancelled.
    virtual bool SaveDialog(const SaveDialogRequest& request, std::string& chosen) = 0;
    // Asks for an existing file to open; false when cancelled. Prompts that cannot ask refuse.
    virtual bool OpenDialog(const OpenDialogRequest& request, std::string& chosen) {
        (void)request;
        (void)chosen;
        return false;
    }
    // Plain message without a choice.
    virtual void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::mtInformation, mbOK); }
    // Asks for an operator's name and password; false when cancelled. Prompts that cannot ask refuse.
    virtual bool AskLogin(const LoginRequest& request, LoginAnswer& answer) {
        (void)request;
        (void)answer;
        return false;
    }
    // Asks for one line of text: a box with the title, the prompt and value proposed in the edit field.
    // True with value set to the answer on OK; false on Cancel, value untouched. Prompts that cannot
    // ask refuse.
    virtual bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
        (void)title;
        (void)prompt;
        (void)value;
        return false;
    }
    // False for prompts that cannot ask anybody (service mode): callers take their silent path then.
    virtual bool CanAsk() const { return true; }
};

// The prompt in force. Without one installed, a prompt that never asks: questions get the answer of
// their first "negative" button and messages go to standard error.
Prompt& CurrentPrompt();
void SetPrompt(Prompt* prompt);  // nullptr restores the default; the caller keeps the object alive

// The answer of a prompt that cannot ask: the first "negative" button of the set (No, then Cancel),
// else OK, else none.
int SilentAnswer(int buttons);

// The prompt that never asks; the service-mode prompt builds on it.
class SilentPrompt : public Prompt {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest&, std::string&) override { return false; }
    bool CanAsk() const override { return false; }
};

// Scripted answers for tests: every question is recorded; answers are taken in order.
class ScriptedPrompt : public Prompt {
public:
    struct Asked {
        std::string text;
        TMsgDlgType type;
        int buttons;
    };
    std::deque<int> answers;             // modal results, first asked first answered; mrNone when empty
    std::deque<std::string> saveAnswers; // chosen file names; empty string = cancelled
    std::vector<Asked> asked;
    std::vector<SaveDialogRequest> saveRequests;
    std::deque<LoginAnswer> loginAnswers;  // answers to AskLogin in order; none left = Cancel
    std::vector<LoginRequest> loginRequests;
    std::deque<std::string> openAnswers;   // chosen files; empty string = cancelled
    std::vector<OpenDialogRequest> openRequests;
    struct InputRequest {
        std::string title;
        std::string prompt;
        std::string value;  // the value proposed
    };
    std::deque<std::optional<std::string>> inputAnswers;  // answers to InputQuery; nullopt or none left = Cancel
    std::vector<InputRequest> inputRequests;

    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
    bool SaveDialog(const SaveDialogRequest& request, std::string& chosen) override;
    bool AskLogin(const LoginRequest& request, LoginAnswer& answer) override;
    bool OpenDialog(const OpenDialogRequest& request, std::string& chosen) override;
    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) override;
};

}  // namespace nv
