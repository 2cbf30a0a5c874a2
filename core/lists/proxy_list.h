#pragma once
// Named proxy profiles for URL and HTTP tests, stored in proxies.lst (mode 0600: it holds passwords).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lists/profile_list.h"

namespace nv {

enum TProxyAuthMode : uint8_t { pamNone = 0, pamBasic = 1, pamString = 2 };

struct TProxyRec {
    int32_t ID = 0;
    std::string Name;
    std::string Address;
    int32_t Port = 0;
    uint8_t AuthMode = pamNone;
    std::string UserName;   // basic authorization
    std::string Password;   // basic authorization, as typed
    std::string AuthString; // kept with the profile
    std::array<int32_t, 3> ReservedInts{};
    std::array<std::string, 3> ReservedTexts;
};

TListFileFormat ProxiesFileFormat();

class TProxiesList : public TProfileList<TProxyRec> {
public:
    TProxiesList() : TProfileList(ProxiesFileFormat()) {}

protected:
    void ReadRecord(TFileStreamEx& s, TProxyRec& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TProxyRec& rec) const override;
};

// "<none>", then every profile's name: item i + 1 is profile i of ProxiesList.
void FillProxyCombo(std::vector<std::string>& strings);

extern TProxiesList* ProxiesList;

}  // namespace nv
