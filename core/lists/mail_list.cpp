/*
 * Describes the mail template file and moves its records between stream and memory; reader and
 * writer go through the fields in the same order, and nothing in the stream names a field, so both
 * must change together.
 */
#include "core/lists/mail_list.h"

#include "core/files/list_keys.h"

namespace nv {

TMailsList* MailsList = nullptr;

TListFileFormat MailsFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvMail";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    // Headers of versions 5 and 6 carry no last id; adding the loaded records under their own ids
    // raises LastID to at least the highest one.
    f.lastIdFromVersion = 7;
    f.key = kMailsListKey;
    f.wrongSignatureText = "File is corrupt, or is not a mail profile file";
    f.tooFewRecordsText = "Cannot read list of mail templates. File may be corrupt";
    return f;
}

void TMailsList::ReadRecord(TFileStreamEx& s, TMailRec& r, uint16_t) {
    r.Name = s.ReadString();
    r.ID = s.ReadInt32();
    r.Charset = s.ReadString();
    r.Body = s.ReadString();
    r.ReservedByte = s.ReadByte();
    for (std::string& t : r.ReservedTexts) t = s.ReadString();
    s.ReadBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

void TMailsList::WriteRecord(TFileStreamEx& s, const TMailRec& r) const {
    s.WriteString(r.Name);
    s.WriteInt32(r.ID);
    s.WriteString(r.Charset);
    s.WriteString(r.Body);
    s.WriteByte(r.ReservedByte);
    for (const std::string& t : r.ReservedTexts) s.WriteString(t);
    s.WriteBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

}  // namespace nv
