/*
 * Holds the prompt in force for the whole process and the two prompts that need no user.
 * CurrentPrompt hands out the installed object, or the silent prompt while none is installed. The
 * silent one derives its answer from the buttons offered; the scripted one records each request
 * and then takes the next answer from the front of the matching queue, treating an empty queue as
 * no answer.
 */
#include "core/base/prompt.h"

#include <atomic>
#include <cstdio>

#include "core/base/strings.h"

namespace nv {

namespace {
SilentPrompt gSilent;
std::atomic<Prompt*> gPrompt{nullptr};
}  // namespace

Prompt& CurrentPrompt() {
    // Pairs with the release store in SetPrompt: a thread that sees a new pointer also sees what
    // was written to the object before it was installed.
    Prompt* p = gPrompt.load(std::memory_order_acquire);
    return p ? *p : gSilent;
}

void SetPrompt(Prompt* prompt) { gPrompt.store(prompt, std::memory_order_release); }

int SilentAnswer(int buttons) {
    if (buttons & mbNo) return mrNo;
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbOK) return mrOk;
    return mrNone;
}

int SilentPrompt::MessageDlg(const std::string& text, TMsgDlgType, int buttons) {
    std::fprintf(stderr, "%s\n", PlainLineBreaks(text).c_str());
    return SilentAnswer(buttons);
}

int ScriptedPrompt::MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
    asked.push_back({text, type, buttons});
    if (answers.empty()) return mrNone;
    int a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedPrompt::SaveDialog(const SaveDialogRequest& request, std::string& chosen) {
    saveRequests.push_back(request);
    if (saveAnswers.empty()) return false;
    chosen = saveAnswers.front();
    saveAnswers.pop_front();
    // An empty name uses up its place in the queue and counts as cancelled.
    return !chosen.empty();
}

bool ScriptedPrompt::AskLogin(const LoginRequest& request, LoginAnswer& answer) {
    loginRequests.push_back(request);
    if (loginAnswers.empty()) return false;
    answer = loginAnswers.front();
    loginAnswers.pop_front();
    return true;
}

bool ScriptedPrompt::OpenDialog(const OpenDialogRequest& request, std::string& chosen) {
    openRequests.push_back(request);
    if (openAnswers.empty()) return false;
    chosen = openAnswers.front();
    openAnswers.pop_front();
    return !chosen.empty();
}

bool ScriptedPrompt::InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
    // Recorded before value is overwritten, so the entry holds the proposed text.
    inputRequests.push_back({title, prompt, value});
    if (inputAnswers.empty()) return false;
    const std::optional<std::string> a = inputAnswers.front();
    inputAnswers.pop_front();
    if (!a) return false;
    value = *a;
    return true;
}

}  // namespace nv
