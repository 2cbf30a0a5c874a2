// Descriptors of the parameter records, generated from the same field lists as the structures, and
// the reader of the older event-log record layout.
#include "core/model/test_records.h"

#include <string>

namespace nv {

namespace {

// Event-log tests of list version 5 and lower kept one description, one event id and one type
// instead of the lists; they are turned into the list form when read.
void ReadOldNTLogRecord(TFileStreamEx& s, void* record, int /*version*/) {
    TNTLogRec& r = *static_cast<TNTLogRec*>(record);
    r = TNTLogRec{};
    r.Computer = s.ReadString();
    r.Source = s.ReadString();
    r.Log = s.ReadString();
    const std::string description = s.ReadString();
    r.Username = s.ReadString();
    r.Password = s.ReadString();
    const bool checkType = s.ReadByte() != 0;
    const bool checkId = s.ReadByte() != 0;
    const bool checkDescr = s.ReadByte() != 0;
    const int32_t typeValue = s.ReadInt32();
    const int32_t eventId = s.ReadInt32();
    r.UseUser.Value = s.ReadByte();
    s.ReadBuffer(r.Reserved3.Bytes.data(), r.Reserved3.Bytes.size());

    r.ReportMode = 0;
    r.CheckComp = 0;
    r.CompList.clear();
    if (checkId) {
        r.CheckID = 1;
        r.IDList = "\r\n" + std::to_string(eventId) + "\r\n";
    } else {
        r.CheckID = 0;
    }
    if (checkDescr) {
        r.CheckDescr = 1;
        r.DescrList = "\r\n" + description + "\r\n";
    } else {
        r.CheckDescr = 0;
    }
    if (checkType) {
        r.CheckType = 1;
        const bool known = typeValue == 1 || typeValue == 2 || typeValue == 4 || typeValue == 8 || typeValue == 16;
        r.TypeSet = known ? static_cast<uint8_t>(typeValue) : 0;
    } else {
        r.CheckType = 0;
        r.TypeSet = 31;
    }
}

template <class Rec>
struct TLegacyLayout {
    static constexpr int Below = 0;
    static constexpr TLegacyRecordReader Reader = nullptr;
};
template <>
struct TLegacyLayout<TNTLogRec> {
    static constexpr int Below = 6;
    static constexpr TLegacyRecordReader Reader = &ReadOldNTLogRecord;
};

}  // namespace

#define NV_DEFINE_RECORD_DESC(Rec)                                                                  \
    const TRecordDesc& Rec::Desc() {                                                                \
        using R = Rec;                                                                              \
        static const TRecordDesc desc{                                                              \
            #Rec,                                                                                   \
            {NV_REC_##Rec(NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD,   \
                          NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_RES, NV_RECD_FIELD, NV_RECD_V)},       \
            TLegacyLayout<Rec>::Below, TLegacyLayout<Rec>::Reader};                                 \
        return desc;                                                                                \
    }
NV_TEST_RECORDS(NV_DEFINE_RECORD_DESC)
#undef NV_DEFINE_RECORD_DESC

}  // namespace nv
