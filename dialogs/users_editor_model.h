#pragma once
// The operators editor without widgets: the list commands with their texts and the rules of the two
// operators that must exist ("admin" keeps the right to manage operators, "local" stands for whoever
// works at the machine), the fields of one operator as the window shows them, and the checks of the
// accepted remote addresses.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/lists/user_list.h"
#include "dialogs/list_editor_model.h"

namespace nv::dialogs {

// One operator as the window shows it.
struct TOperatorFields {
    std::string Login;  // read-only in the window
    std::string FullName;
    std::string Password;
    std::string Confirm;
    std::string EMail;
    std::string Pager;
    std::string ICQ;
    int Status = -1;  // -1 none shown, else usDisabled / usEnabled
    std::vector<std::pair<std::string, bool>> Addresses;  // line, ticked
    TUserRights Rights = 0;
};

// The field a refused store names, where the window puts the focus.
enum class TOperatorField { FullName, Password, EMail, Pager, ICQ, Addresses };

// Which parts of the operator's panel can be changed.
struct TOperatorControls {
    bool Status = true;   // off for "admin" and "local": they are always enabled
    bool Contact = true;  // password, e-mail, pager, ICQ and addresses: off for "local"
};

class TUsersEditorModel : public TListEditorModel {
public:
    // Edits list in place; fileName is the list file written on OK and read back on Cancel.
    TUsersEditorModel(TUsersList& list, std::string fileName);

    int Count() const override { return list_.Count(); }
    std::string NameAt(int index) const override { return list_.Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int AddNamed(const std::string& name) override;
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override;
    void DeleteAt(int index) override;
    void SaveList() override;
    void ReloadList() override;
    // A name longer than a remote-control login can carry (kRciMaxLoginNameSize bytes): its operator could
    // never log in remotely, and the login would end unanswered.
    std::string NameRefusal(const std::string& name) const override;
    std::string RenameRefusal(int index) const override;
    std::string DeleteRefusal(int index) const override;

    TUsersList& List() const { return list_; }
    // The fields of entry index (all empty for -1) and what may be changed there.
    TOperatorFields FieldsOf(int index) const;
    TOperatorControls ControlsOf(int index) const;
    // Stores the fields into entry index. False with the message "Passwords mismatch" when the
    // password and its confirmation differ, or with the bound named when a text is longer than the
    // list file stores; "admin" always keeps the right to manage operators. A refusal sets refused to
    // the field it names (the password for a mismatch).
    bool StoreOperator(int index, TOperatorFields fields, TOperatorField* refused = nullptr);
    // Unticking "manage user profiles" for "admin": the message, and the right stays ticked. True
    // when the untick was refused.
    static bool RefuseAdminUntick(const std::string& login, int right, bool ticked);

    // An accepted address: the dotted IPv4 forms the system's parser takes (fewer parts included),
    // never the all-ones address, which that parser cannot tell from an error.
    static bool ValidAddress(const std::string& text);
    // "Add item": asked until the trimmed answer is empty (nothing) or valid (the address).
    static std::optional<std::string> AskNewAddress();
    // "Change item": asked until the answer is the old text (nothing) or valid (the new address).
    static std::optional<std::string> AskChangedAddress(const std::string& old);

private:
    TUsersList& list_;
    std::string fileName_;
    // The list as it was when the editor opened: what Cancel leaves when the file cannot be read.
    std::vector<TUserRec> opened_;
    int32_t openedLastID_ = 0;
};

// "admin" and "local", without regard to case.
bool IsAdminLogin(const std::string& login);
bool IsLocalLogin(const std::string& login);

}  // namespace nv::dialogs
