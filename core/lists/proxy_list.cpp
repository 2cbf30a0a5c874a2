/*
 * Describes the proxy list file, reads and writes its records field by field, and lists the
 * profile names for a combo box. The order on disk differs from the member order of TProxyRec, so
 * the two record methods have to be kept in step with each other and not with the struct.
 */
#include "core/lists/proxy_list.h"

#include "core/files/list_keys.h"

namespace nv {

TProxiesList* ProxiesList = nullptr;

TListFileFormat ProxiesFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvProxyL";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 7;
    f.key = kProxiesListKey;
    f.wrongSignatureText = "File is corrupt, or is not a proxy list file";
    f.versionText = "Unsupported file version, please the download latest version of Norvane";
    f.tooFewRecordsText = "Cannot read list of proxies. File may be corrupt";
    f.passwords = true;
    return f;
}

void TProxiesList::ReadRecord(TFileStreamEx& s, TProxyRec& r, uint16_t) {
    r.ID = s.ReadInt32();
    r.Port = s.ReadInt32();
    r.AuthMode = s.ReadByte();
    // These five strings follow each other on disk in exactly this order, which WriteRecord
    // repeats.
    for (std::string* t : {&r.Name, &r.Address, &r.UserName, &r.Password, &r.AuthString}) *t = s.ReadString();
    for (int32_t& v : r.ReservedInts) v = s.ReadInt32();
    for (std::string& t : r.ReservedTexts) t = s.ReadString();
}

void TProxiesList::WriteRecord(TFileStreamEx& s, const TProxyRec& r) const {
    s.WriteInt32(r.ID);
    s.WriteInt32(r.Port);
    s.WriteByte(r.AuthMode);
    for (const std::string* t : {&r.Name, &r.Address, &r.UserName, &r.Password, &r.AuthString}) s.WriteString(*t);
    for (int32_t v : r.ReservedInts) s.WriteInt32(v);
    for (const std::string& t : r.ReservedTexts) s.WriteString(t);
}

void FillProxyCombo(std::vector<std::string>& strings) {
    strings.clear();
    strings.push_back("<none>");
    if (!ProxiesList) return;
    for (int i = 0; i < ProxiesList->Count(); ++i) strings.push_back(ProxiesList->Item(i)->Name);
}

}  // namespace nv
