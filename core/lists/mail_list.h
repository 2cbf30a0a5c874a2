#pragma once
// Mail templates: the message bodies (with macros) and character sets of the e-mail, pager and ICQ
// alerts, stored in MailList.lst.
#include <array>
#include <cstdint>
#include <string>

#include "core/lists/profile_list.h"

namespace nv {

struct TMailRec {
    std::string Name;
    int32_t ID = 0;
    std::string Charset;  // the editor starts new templates at "iso-8859-1"
    std::string Body;
    uint8_t ReservedByte = 0;
    std::array<std::string, 3> ReservedTexts;
    std::array<uint8_t, 33> ReservedBytes{};
};

TListFileFormat MailsFileFormat();

class TMailsList : public TProfileList<TMailRec> {
public:
    TMailsList() : TProfileList(MailsFileFormat()) {}

protected:
    void ReadRecord(TFileStreamEx& s, TMailRec& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TMailRec& rec) const override;
};

// Exists from the start of the program, before the list files are loaded.
extern TMailsList* MailsList;

}  // namespace nv
