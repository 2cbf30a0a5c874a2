// The rights checks and the "Access validation" question.
#include "core/base/prompt.h"
#include "core/lists/user_list.h"

namespace nv {

namespace {

// Only the bytes a to z change, so letters outside ASCII, such as the bytes of UTF-8 text, pass
// through as they are. The result is for display; it is not used to look an operator up.
std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Control characters count as blanks too. The cast to unsigned char keeps bytes from 0x80 up out
// of the comparison where plain char is signed; otherwise they would be negative and get trimmed.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string NotAllowedText(const std::string& name) {
    return "Operation is not allowed for user [" + AsciiUpper(name) + "]";
}

// The operator on whose behalf the program acts: the current one, else "local", who then becomes
// the current one. False (after the message) when there are no operators at all.
bool FindActingUser(const TUserRec*& user) {
    user = nullptr;
    if (UsersList) {
        user = UsersList->FindByID(CurrentUserID);
        if (!user) user = UsersList->FindByName("local");
    }
    if (user) {
        CurrentUserID = user->ID;
        return true;
    }
    if (!UsersList || UsersList->Count() == 0) {
        CurrentPrompt().ShowMessage("UserList removed or damaged! All operations restricted!");
        return false;
    }
    // True with a null user: operators exist, but neither the current id nor "local" names one.
    // Callers must handle the null; CheckUserRights then grants nothing by itself but can still
    // ask.
    return true;
}

// The operator the answer names when the password matches; nullptr after the message otherwise.
const TUserRec* Identify(const LoginAnswer& answer) {
    // The name is trimmed before the search, the password is compared as typed, so a blank at its
    // end counts.
    const TUserRec* user = UsersList->FindByName(TrimBlanks(answer.userName));
    if (!user) {
        CurrentPrompt().ShowMessage("Invalid user name");
        return nullptr;
    }
    if (answer.password != user->Password) {
        CurrentPrompt().ShowMessage("Incorrect password");
        return nullptr;
    }
    return user;
}

}  // namespace

bool CheckUserRights(TUserRights mask, bool ask) {
    const TUserRec* acting;
    // With no operators this refuses, and shows the message, even when ask is false.
    if (!FindActingUser(acting)) return false;
    std::string name = acting ? acting->Name : std::string();
    bool granted = acting && acting->Holds(mask);
    // Rights of two operators are never added together: either the acting one or the temporary one
    // must hold the whole mask. For mask 6 and Rights 2, 6 & ~2 leaves 4, so Holds refuses. From
    // here on, name is the temporary operator's, so the question names the last one refused.
    if (!granted && TempUserID != CurrentUserID && TempUserID != -1) {
        if (const TUserRec* temp = UsersList->FindByID(TempUserID)) {
            name = temp->Name;
            granted = temp->Holds(mask);
        }
    }
    if (granted || !ask) return granted;

    LoginRequest request;
    request.message = NotAllowedText(name);
    UsersList->GetNames(request.userNames);
    request.userName = name;
    request.normalLogin = false;
    LoginAnswer answer;
    while (!granted && CurrentPrompt().AskLogin(request, answer)) {
        request.userName = answer.userName;
        request.normalLogin = answer.normalLogin;
        const TUserRec* user = Identify(answer);
        // Back to the loop condition: the question is asked again with the typed name kept, until
        // the rights suffice or AskLogin returns false.
        if (!user) continue;
        granted = user->Holds(mask);
        if (granted) {
            TempUserID = user->ID;
            // Only a normal login changes the current operator; otherwise the rights come through
            // TempUserID alone.
            if (answer.normalLogin) CurrentUserID = user->ID;
        } else {
            request.message = NotAllowedText(user->Name);
            request.userName = user->Name;
        }
    }
    return granted;
}

bool LoginAs() {
    const TUserRec* acting;
    if (!FindActingUser(acting)) return false;
    const std::string name = acting ? acting->Name : std::string();
    LoginRequest request;
    request.message = "You are logged on as [" + AsciiUpper(name) + "]";
    UsersList->GetNames(request.userNames);
    request.userName = name;
    request.normalLogin = true;
    request.modeFixed = true;
    LoginAnswer answer;
    while (CurrentPrompt().AskLogin(request, answer)) {
        request.userName = answer.userName;
        const TUserRec* user = Identify(answer);
        if (!user) continue;
        if (user->Status == usDisabled) {
            // A disabled account must not become the acting operator.
            CurrentPrompt().ShowMessage(UserStatusNames[usDisabled]);
            continue;
        }
        CurrentUserID = user->ID;
        return true;
    }
    return false;
}

}  // namespace nv
