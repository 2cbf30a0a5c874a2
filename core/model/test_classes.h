#pragma once
// The 38 test classes. Each is TMethodTest<id> of the method table: a TCustomTest with the
// method's parameter record in Rec; the six SQL server tests derive through TCustomSQLServerTest,
// which holds their shared record. Use the class names (TPingTest, TOracleTest, ...).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/model/test_records.h"

namespace nv {

template <int Id>
struct TMethodTraits;
#define NV_METHOD_TRAITS(Id, Cls, Kw, Rec, Float) \
    template <>                                   \
    struct TMethodTraits<Id> {                    \
        using Record = Rec;                       \
    };
NV_TEST_METHODS(NV_METHOD_TRAITS)
#undef NV_METHOD_TRAITS

// A test with a parameter record.
template <class R>
class TRecordTest : public TCustomTest {
public:
    using Record = R;
    R Rec;
    TRecordView Params() override { return TRecordView(R::Desc(), &Rec); }
};

class TCustomSQLServerTest : public TRecordTest<TSQLServerRec> {};

// Values the event-log test keeps between runs for the macros; not stored.
struct TNTLogEventInfo {
    TDateTime Time = 0.0;
    std::string Source;
    std::string Computer;
    std::string User;
    std::string Type;
    uint16_t Id = 0;
    std::string Text;
};

// Where the last run of an event-log test stopped reading: the newest entry it saw (or, while matches
// wait, the oldest match reported). Journals name an entry by its cursor; the sequence number is the
// index an agent reports. Not stored.
struct TEventLogBookmark {
    std::string Cursor;
    std::string SeqnumId;
    uint64_t Sequence = 0;
    int64_t RealtimeUsec = 0;
    TDateTime Time = 0.0;  // 0 until a run set the bookmark
};

struct TNTLogRunTime : TNTLogEventInfo {
    TEventLogBookmark Bookmark;
};

// Where the text-log test's last run stopped in its file: the read position, the file's size and write
// stamp then, and the file's identity, so that a log replaced by a new file is read from its start.
// Not stored.
struct TTextLogPosition {
    bool Started = false;  // false until the first run marked the end of the file
    int64_t Position = 0;
    int64_t Size = 0;
    int64_t Stamp = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

// The route texts of the last trace; not stored.
struct TTraceRouteInfo {
    std::string RouteBrief;
    std::string RouteFull;
};

template <int Id>
struct TMethodRunTime {};
template <>
struct TMethodRunTime<19> : TNTLogRunTime {};
template <>
struct TMethodRunTime<28> : TTraceRouteInfo {};
// The SNMP test's last value text, the base of its change conditions; not stored.
template <>
struct TMethodRunTime<18> {
    std::string LastValue;
};
template <>
struct TMethodRunTime<37> : TTextLogPosition {};

// The short and long descriptions of a method (one row per method in the texts table).
struct TMethodTexts {
    std::string (*Short)(const TCustomTest& test);
    std::string (*Long)(const TCustomTest& test);
};
const TMethodTexts& MethodTexts(int methodId);

template <int Id>
using TMethodBase = std::conditional_t<std::is_same_v<typename TMethodTraits<Id>::Record, TSQLServerRec>,
                                       TCustomSQLServerTest, TRecordTest<typename TMethodTraits<Id>::Record>>;

template <int Id>
class TMethodTest final : public TMethodBase<Id> {
public:
    static constexpr int MethodId = Id;
    using RecordType = typename TMethodTraits<Id>::Record;
    // Run-time values of the method that are neither stored nor copied.
    TMethodRunTime<Id> RunTime;

    int GetMethodId() const override { return Id; }
    std::string GetShortMethodText() const override { return MethodTexts(Id).Short(*this); }
    std::string GetMethodText() const override { return MethodTexts(Id).Long(*this); }

    void LoadFromStream(TFileStreamEx& stream, int version) override {
        this->LoadCommonRecord(stream, version);
        this->Rec = {};
        LoadRecord(RecordType::Desc(), &this->Rec, stream, version);
    }
    // The method's record is written by its own generated writer, in the descriptor's order.
    void SaveToStream(TFileStreamEx& stream) const override {
        this->SaveCommonRecord(stream);
        WriteBlock(stream, [this](auto& o) { this->Rec.Put(o); });
    }
    // The record goes only into a test of this very class (an Oracle record never into an MS SQL
    // test); the common properties go into any test.
    void AssignTo(TCustomTest& dest) const override {
        if (auto* d = dynamic_cast<TMethodTest*>(&dest)) d->Rec = this->Rec;
        TCustomTest::AssignTo(dest);
    }
    std::unique_ptr<TCustomTest> Clone(bool copyProperties) const override {
        auto t = std::make_unique<TMethodTest>();
        if (copyProperties) AssignTo(*t);
        return t;
    }
};

#define NV_METHOD_CLASS(Id, Cls, Kw, Rec, Float) using Cls = TMethodTest<Id>;
NV_TEST_METHODS(NV_METHOD_CLASS)
#undef NV_METHOD_CLASS

// Sizes in KB as the descriptions show them. FormatKbSize takes 64 bits so that a folder's size limit
// (bytes div 1024) is never cut short.
std::string FormatKbSize(int64_t sizeKb);
std::string FormatKbSize64(int64_t sizeKb);

}  // namespace nv
