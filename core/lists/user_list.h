#pragma once
// Operators: named accounts with a password, contact data, accepted remote addresses and a set of
// rights, stored in users.lst (mode 0600: it holds the passwords). CheckUserRights guards every
// operation that changes the configuration or the monitoring state.
#include <array>
#include <cstdint>
#include <string>

#include "core/lists/profile_list.h"

namespace nv {

enum TUserRight : uint16_t {
    urAddTests = 1,
    urConfigureTests = 2,
    urRemoveTests = 4,
    urEnableTests = 8,
    urResetStatistics = 16,
    urStartStopMonitoring = 32,
    urChangeOptions = 64,
    urManageSchedules = 128,
    urManageMailProfiles = 256,
    urManageColorProfiles = 512,
    urManageReportProfiles = 1024,
    urManageActionProfiles = 2048,
    urManageUserProfiles = 4096,
};
using TUserRights = uint16_t;
constexpr int kUserRightCount = 13;
// The editor's text of each right, by bit number.
extern const std::array<const char*, kUserRightCount> UserRightNames;

enum TUserStatus : uint8_t { usDisabled = 0, usEnabled = 1 };
// "Account disabled", "Account enabled".
extern const std::array<const char*, 2> UserStatusNames;

struct TUserRec {
    std::string Name;      // login name
    std::string FullName;
    int32_t ID = 0;
    std::string Password;  // as typed, compared exactly
    uint8_t Status = usDisabled;
    std::string EMail;
    std::string Pager;
    std::string ICQ;
    std::string Addresses;      // accepted remote addresses, CR LF between lines
    std::string AddressMarks;   // one '1' (accepted) or '0' per address line
    TUserRights Rights = 0;
    std::array<std::string, 6> ReservedTexts;
    std::array<uint8_t, 65> ReservedBytes{};

    // An enabled operator holding every bit of mask; a disabled one holds nothing.
    bool Holds(TUserRights mask) const { return Status != usDisabled && (mask & ~Rights) == 0; }
};

TListFileFormat UsersFileFormat();

class TUsersList : public TProfileList<TUserRec> {
public:
    TUsersList() : TProfileList(UsersFileFormat()) {}

protected:
    void ReadRecord(TFileStreamEx& s, TUserRec& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TUserRec& rec) const override;
};

extern TUsersList* UsersList;
extern int32_t CurrentUserID;  // the operator logged in; -1 = nobody
extern int32_t TempUserID;     // an operator who identified for one operation; -1 = none

// Whether the acting operator (the current one, else "local") holds every bit of mask; with ask, the
// "Access validation" question may let another operator supply the rights.
bool CheckUserRights(TUserRights mask, bool ask);
// "Login as": a new current operator after name and password; rights are not consulted.
bool LoginAs();

}  // namespace nv
