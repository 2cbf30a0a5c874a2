/*
 * Defines the user list's globals, its display texts and the layout of a user record in the file.
 * ReadRecord and WriteRecord list the same fields in the same order, and nothing in the record
 * names a field, so a change to one must be made in the other.
 */
#include "core/lists/user_list.h"

#include "core/files/list_keys.h"

namespace nv {

// Null until a list is assigned, so test it before use.
TUsersList* UsersList = nullptr;
int32_t CurrentUserID = -1;
int32_t TempUserID = -1;

// A new right needs a text here: std::array accepts fewer texts than kUserRightCount and leaves
// null pointers for the rest.
const std::array<const char*, kUserRightCount> UserRightNames = {
    "add tests/folders",      "configure tests/folders", "remove tests/folders",   "disable/enable tests",
    "reset statistics",       "start/stop monitoring",   "change options",         "manage schedules",
    "manage mail profiles",   "manage color profiles",   "manage report profiles", "manage action profiles",
    "manage user profiles",
};

const std::array<const char*, 2> UserStatusNames = {"Account disabled", "Account enabled"};

TListFileFormat UsersFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvUser";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 7;
    f.key = kUsersListKey;
    f.wrongSignatureText = "File is corrupt, or is not a User profile file";
    f.tooFewRecordsText = "Cannot read list of User templates. File may be corrupt";
    f.passwords = true;
    return f;
}

// The version is ignored: every version is read with this one layout.
void TUsersList::ReadRecord(TFileStreamEx& s, TUserRec& r, uint16_t) {
    r.ID = s.ReadInt32();
    r.Status = s.ReadByte();
    // The order of this list is the order in the file.
    for (std::string* t : {&r.Name, &r.FullName, &r.Password, &r.EMail, &r.Pager, &r.ICQ, &r.Addresses,
                           &r.AddressMarks})
        *t = s.ReadString();
    r.Rights = s.ReadWord();
    // The arrays' sizes set how much is read, so resizing either changes the file layout.
    for (std::string& t : r.ReservedTexts) t = s.ReadString();
    s.ReadBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

void TUsersList::WriteRecord(TFileStreamEx& s, const TUserRec& r) const {
    s.WriteInt32(r.ID);
    s.WriteByte(r.Status);
    for (const std::string* t : {&r.Name, &r.FullName, &r.Password, &r.EMail, &r.Pager, &r.ICQ, &r.Addresses,
                                 &r.AddressMarks})
        s.WriteString(*t);
    s.WriteWord(r.Rights);
    for (const std::string& t : r.ReservedTexts) s.WriteString(t);
    s.WriteBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

}  // namespace nv
