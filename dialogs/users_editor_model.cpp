/*
 * Applies the rules for editing operators to a list that is changed in place. Add, copy, rename
 * and delete act on the list at once, while the fields of one operator go out through FieldsOf and
 * come back through StoreOperator, which writes only after its checks pass. SaveList writes the
 * file; ReloadList drops the edits by reading it again, or falls back on the copy taken by the
 * constructor. The refusal methods return an empty text when the command may go on, otherwise the
 * message to show.
 */
#include "dialogs/users_editor_model.h"

#include <arpa/inet.h>

#include "core/base/prompt.h"
#include "core/base/rci_protocol.h"
#include "core/base/strings.h"
#include "core/files/keyed_string_bound.h"

namespace nv::dialogs {

namespace {

TListEditorTexts UsersTexts() {
    TListEditorTexts t;
    t.Kind = "Operator ";
    t.NewTitle = "New profile";
    t.NewPrompt = "Operator name";
    t.CopyTitle = "Copy profile";
    t.CopyPrompt = "New operator`s name";
    t.RenameTitle = "Rename operator";
    t.RenamePrompt = "Rename to";
    return t;
}

// Splits at LF and drops a CR before it, so "a\r\nb\r\n" gives "a" and "b". Empty lines in the
// middle are kept, because the address marks are matched to the lines by position.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    size_t from = 0;
    while (true) {
        const size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // A text ending with a line break has no empty last line.
    if (!lines.empty() && lines.back().empty() && !text.empty() && text.back() == '\n') lines.pop_back();
    return lines;
}

}  // namespace

bool IsAdminLogin(const std::string& login) { return SameNameIgnoringAsciiCase(login, "admin"); }
bool IsLocalLogin(const std::string& login) { return SameNameIgnoringAsciiCase(login, "local"); }

TUsersEditorModel::TUsersEditorModel(TUsersList& list, std::string fileName)
    : TListEditorModel(UsersTexts()), list_(list), fileName_(std::move(fileName)) {
    for (int i = 0; i < list_.Count(); ++i) opened_.push_back(*list_.Item(i));
    openedLastID_ = list_.LastID;
}

int TUsersEditorModel::AddNamed(const std::string& name) {
    TUserRec rec;
    rec.Name = name;
    rec.Status = usEnabled;
    return list_.Add(rec, false);
}

int TUsersEditorModel::AddCopyOf(int index, const std::string& name) {
    // The whole record is copied, so password, addresses and rights go along, and only the name is
    // changed before Add gets it.
    TUserRec rec = *list_.Item(index);
    rec.Name = name;
    return list_.Add(rec, false);
}

void TUsersEditorModel::SetName(int index, const std::string& name) { list_.Item(index)->Name = name; }
void TUsersEditorModel::DeleteAt(int index) { list_.Delete(index); }

void TUsersEditorModel::SaveList() { list_.SaveToFile(fileName_); }

// Reads into a separate list and swaps it in only when the whole file was read. When reading
// throws, the opening state is swapped in first and the exception then goes on, so the caller
// learns of the failure with the list already restored.
void TUsersEditorModel::ReloadList() {
    TUsersList read;
    try {
        read.LoadFromFile(fileName_);
    } catch (...) {
        // The file cannot be read whole: the list goes back to what it was when the editor opened,
        // never to a part of the file or to the changes being cancelled.
        TUsersList opened;
        for (const TUserRec& rec : opened_) opened.Add(rec, true);
        // Set after the loop, so that whatever Add does to the counter does not last.
        opened.LastID = openedLastID_;
        list_.Swap(opened);
        throw;
    }
    list_.Swap(read);
}

std::string TUsersEditorModel::NameRefusal(const std::string& name) const {
    // The size is in bytes, so a name with letters outside ASCII reaches the limit with fewer
    // characters. A name of exactly the limit passes.
    if (static_cast<std::int64_t>(name.size()) <= kRciMaxLoginNameSize) return {};
    return "Operator name is " + std::to_string(name.size()) +
           " bytes long; the remote control takes names of at most " + std::to_string(kRciMaxLoginNameSize) +
           " bytes";
}

std::string TUsersEditorModel::RenameRefusal(int index) const {
    const std::string& name = list_.Item(index)->Name;
    if (IsAdminLogin(name)) return "User \"admin\" must exists. You cannot change name for this user";
    if (IsLocalLogin(name)) return "User \"local\" must exists. You cannot change name for this user";
    return {};
}

std::string TUsersEditorModel::DeleteRefusal(int index) const {
    const std::string& name = list_.Item(index)->Name;
    if (IsAdminLogin(name)) return "User \"admin\" must exists. You cannot remove this user";
    if (IsLocalLogin(name)) return "User \"local\" must exists. You cannot remove this user";
    return {};
}

TOperatorFields TUsersEditorModel::FieldsOf(int index) const {
    TOperatorFields f;
    // Without an operator the defaults go out: empty texts, no rights and Status -1.
    if (index < 0 || index >= list_.Count()) return f;
    const TUserRec& r = *list_.Item(index);
    f.Login = r.Name;
    f.FullName = r.FullName;
    // Confirm is filled as well, so storing an untouched operator passes the comparison of the
    // two.
    f.Password = f.Confirm = r.Password;
    f.EMail = r.EMail;
    f.Pager = r.Pager;
    f.ICQ = r.ICQ;
    // Anything but usDisabled is shown as enabled, so a later store writes one of these two
    // values.
    f.Status = r.Status == usDisabled ? usDisabled : usEnabled;
    if (IsAdminLogin(r.Name) || IsLocalLogin(r.Name)) f.Status = usEnabled;
    const std::vector<std::string> lines = SplitLines(r.Addresses);
    // Marks run parallel to the lines, one character each. Two lines with the marks "1" give the
    // first ticked and the second unticked, since a missing mark counts as unticked.
    for (size_t k = 0; k < lines.size(); ++k)
        f.Addresses.emplace_back(lines[k], k < r.AddressMarks.size() && r.AddressMarks[k] == '1');
    f.Rights = r.Rights;
    return f;
}

TOperatorControls TUsersEditorModel::ControlsOf(int index) const {
    TOperatorControls c;
    if (index < 0 || index >= list_.Count()) return c;
    const std::string& name = list_.Item(index)->Name;
    c.Status = !IsAdminLogin(name) && !IsLocalLogin(name);
    c.Contact = !IsLocalLogin(name);
    return c;
}

// All checks come before the first write, so a refusal leaves the record as it was. An index
// outside the list has nothing to store and counts as success, which lets the caller go on.
bool TUsersEditorModel::StoreOperator(int index, TOperatorFields f, TOperatorField* refused) {
    if (index < 0 || index >= list_.Count()) return true;
    if (f.Password != f.Confirm) {
        CurrentPrompt().ShowMessage("Passwords mismatch");
        if (refused) *refused = TOperatorField::Password;
        return false;
    }
    // Joined before the length check, since the bound applies to the whole text and not to one
    // address. Line breaks stand only between the lines, and SplitLines takes the text apart
    // again.
    std::string addresses;
    for (size_t k = 0; k < f.Addresses.size(); ++k) addresses += (k ? "\r\n" : "") + f.Addresses[k].first;
    // In the order of TOperatorField.
    if (const int at = RefuseLongTextAt({{"Full name", &f.FullName},
                                         {"Password", &f.Password},
                                         {"E-mail", &f.EMail},
                                         {"Pager", &f.Pager},
                                         {"ICQ", &f.ICQ},
                                         {"The list of addresses", &addresses}});
        at >= 0) {
        // The position of the refused text is used as the enum value: the pager is at 3 and gives
        // TOperatorField::Pager. A change of order in one list must be made in the other.
        if (refused) *refused = static_cast<TOperatorField>(at);
        return false;
    }
    TUserRec& r = *list_.Item(index);
    // The name is taken from the record, not from f.Login, and the right is added even if the
    // fields come without it.
    if (IsAdminLogin(r.Name)) f.Rights |= urManageUserProfiles;
    r.FullName = f.FullName;
    r.Password = f.Password;
    // -1 means that no status was shown; the stored one then stays.
    if (f.Status >= 0) r.Status = static_cast<uint8_t>(f.Status);
    r.EMail = f.EMail;
    r.Pager = f.Pager;
    r.ICQ = f.ICQ;
    r.Addresses = addresses;
    // Rebuilt in the order of the lines, which keeps exactly one mark for each.
    r.AddressMarks.clear();
    for (const auto& address : f.Addresses) r.AddressMarks += address.second ? '1' : '0';
    r.Rights = f.Rights;
    return true;
}

bool TUsersEditorModel::RefuseAdminUntick(const std::string& login, int right, bool ticked) {
    // right is a row of the rights list, so 12 has to stay the row of the right named in the
    // message.
    if (ticked || right != 12 || !IsAdminLogin(login)) return false;
    CurrentPrompt().ShowMessage("Admin must have right to manage user profiles");
    return true;
}

bool TUsersEditorModel::ValidAddress(const std::string& text) {
    in_addr a{};
    // inet_aton returns 0 for text it cannot parse. It fills up shorter forms, so "10.1" is
    // accepted and means 10.0.0.1.
    if (text.empty() || inet_aton(text.c_str(), &a) == 0) return false;
    // inet_aton stops at the first blank; the dotted text must be all of the answer.
    if (text.find_first_of(" \t\r\n") != std::string::npos) return false;
    return a.s_addr != INADDR_NONE;
}

std::optional<std::string> TUsersEditorModel::AskNewAddress() {
    while (true) {
        // Declared inside the loop, so each new question starts empty after a wrong answer.
        std::string answer;
        if (!CurrentPrompt().InputQuery("Add item", "Enter IP address", answer)) return std::nullopt;
        answer = Trim(answer);
        if (answer.empty()) return std::nullopt;
        if (ValidAddress(answer)) return answer;
        CurrentPrompt().ShowMessage("\"" + answer + "\" is not correct IP address");
    }
}

std::optional<std::string> TUsersEditorModel::AskChangedAddress(const std::string& old) {
    // Declared outside the loop, so a wrong answer is offered again for correction.
    std::string answer = old;
    while (true) {
        if (!CurrentPrompt().InputQuery("Change item", "Enter IP address", answer)) return std::nullopt;
        const std::string trimmed = Trim(answer);
        // Compared before the validity check, so an old text that is no valid address can still be
        // left alone. Unlike in AskNewAddress, clearing the text does not end the questions unless
        // the old text was empty.
        if (trimmed == old) return std::nullopt;
        if (ValidAddress(trimmed)) return trimmed;
        CurrentPrompt().ShowMessage("\"" + trimmed + "\" is not correct IP address");
    }
}

}  // namespace nv::dialogs
