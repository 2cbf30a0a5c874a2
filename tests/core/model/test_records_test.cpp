// Parameter records of all 38 methods against records built independently by a Python struct
// script: every field read with its name, kind and value, and written back byte for byte, reserved
// bytes and strings included; the two older layouts (TCP before version 7, event log up to 5).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/test_classes.h"
#include "tests/support/run_tool.h"

using namespace nv;

namespace {

// Gets records and their expected field values from a script, then loads, inspects and saves them
// through the TRecordView of a test. This key goes both to the script and to each stream that
// handles the records of the "all" mode, and the two must match. The older layouts use an empty
// key and pass their version number to the load; four marker bytes behind the record show whether
// the reader stopped at the right place.
const char kKey[] = "Zq7!record-key";

// Two digits make one byte, so "0d0a" becomes CR LF. A leftover single digit is ignored, an empty
// input gives an empty string, and std::stoi throws on a pair that does not start as a hex number.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Kind "s" marks a string whose Value is in hex, which keeps blanks out of the token stream; "d"
// is a double in decimal, and other kinds are compared as integers.
struct TFixtureField {
    std::string Name, Kind, Value;
};
struct TFixtureRecord {
    int Method = -1;
    std::string Bytes;
    std::vector<TFixtureField> Fields;
};

// The output is read as blank-separated tokens. "M" opens a record with its method number and
// bytes; another tag brings name, kind and value of a field for the record opened last, so an "M"
// has to come first.
std::vector<TFixtureRecord> RunFixture(const std::string& key, const std::string& mode) {
    // The single quotes keep the shell from interpreting the key and keep an empty key as an
    // argument of its own. A key must therefore not contain a single quote.
    const std::string out = nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                            "/tests/support/test_records_fixture.py '" + key + "' " + mode);
    std::vector<TFixtureRecord> recs;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "M") {
            TFixtureRecord r;
            std::string hex;
            in >> r.Method >> hex;
            r.Bytes = FromHex(hex);
            recs.push_back(r);
        } else {
            TFixtureField f;
            in >> f.Name >> f.Kind >> f.Value;
            recs.back().Fields.push_back(f);
        }
    }
    return recs;
}

TEST(TestRecords, AllMethodsReadFieldsAndWriteBackByteForByte) {
    const auto recs = RunFixture(kKey, "all");
    ASSERT_EQ(recs.size(), 38u);
    for (const auto& fx : recs) {
        SCOPED_TRACE("method " + std::to_string(fx.Method));
        auto test = CreateTestByMethod(fx.Method);
        ASSERT_EQ(test->GetMethodId(), fx.Method);
        TRecordView view = test->Params();
        EXPECT_EQ(view.Desc().Name, std::string(MethodInfo(fx.Method).Record->Name));

        auto in = TFileStreamEx::FromBytes(fx.Bytes);
        in.key = kKey;
        view.Load(in, 8);
        // Checking fields alone would not notice unread bytes at the end of the record.
        EXPECT_TRUE(in.AtEnd()) << "record read " << in.Position() << " of " << in.Size() << " bytes";

        for (const auto& f : fx.Fields) {
            SCOPED_TRACE(f.Name);
            const int i = view.Desc().IndexOf(f.Name);
            // Ends the case here, because a negative index must not reach the field calls below.
            ASSERT_GE(i, 0) << "field missing from the descriptor";
            if (f.Kind == "s") {
                EXPECT_EQ(view.Field(i).Kind, TFieldKind::String);
                EXPECT_EQ(view.GetText(i), FromHex(f.Value));
            } else if (f.Kind == "d") {
                EXPECT_EQ(view.Field(i).Kind, TFieldKind::Double);
                // The value went through decimal text, so a difference of a few last bits is
                // allowed.
                EXPECT_DOUBLE_EQ(view.GetFloat(i), std::stod(f.Value));
            } else {
                EXPECT_EQ(view.GetInt(i), std::stoll(f.Value));
            }
        }

        auto out = TFileStreamEx::InMemory();
        out.key = kKey;
        view.Save(out);
        EXPECT_EQ(out.Bytes(), fx.Bytes);

        // The list save writes the record with the method's own writer, after the common record:
        // the same bytes.
        auto whole = TFileStreamEx::InMemory();
        whole.key = kKey;
        test->SaveToStream(whole);
        const std::string& saved = whole.Bytes();
        // Guards the subtraction below: sizes are unsigned, so a shorter save would wrap round to
        // a huge start position and substr would throw.
        ASSERT_GE(saved.size(), fx.Bytes.size());
        EXPECT_EQ(saved.substr(saved.size() - fx.Bytes.size()), fx.Bytes);

        // A clone carries the whole record, reserved parts included.
        auto clone = test->Clone(true);
        auto out2 = TFileStreamEx::InMemory();
        out2.key = kKey;
        clone->Params().Save(out2);
        EXPECT_EQ(out2.Bytes(), fx.Bytes);
    }
}

// Goes through the descriptor, so a field added to a record is covered without a change here.
TEST(TestRecords, NewRecordIsAllZero) {
    for (int m = 0; m < kTestMethodsCount; ++m) {
        auto test = CreateTestByMethod(m);
        TRecordView v = test->Params();
        for (size_t i = 0; i < v.Count(); ++i) {
            switch (v.Field(i).Kind) {
                // A version gate stands between fields and holds no value to compare.
                case TFieldKind::VersionGate: break;
                case TFieldKind::String:
                case TFieldKind::ReservedString: EXPECT_EQ(v.GetText(i), "") << m; break;
                // Reserved bytes come back as text of their full width, so the expected string is
                // that many zero bytes, not an empty one.
                case TFieldKind::Reserved: EXPECT_EQ(v.GetText(i), std::string(v.Field(i).Width, '\0')) << m; break;
                default: EXPECT_EQ(v.GetFloat(i), 0.0) << m << " " << v.Field(i).Name;
            }
        }
    }
}

TEST(TestRecords, TcpRecordOfVersion6StopsAfterReservedBytesAndSavesVersion7) {
    const auto recs = RunFixture("", "tcp6");
    ASSERT_EQ(recs.size(), 1u);
    TTCPTest t;
    auto in = TFileStreamEx::FromBytes(recs[0].Bytes);
    LoadRecord(TTCPRec::Desc(), &t.Rec, in, 6);
    // The marker follows the record directly. Had the reader gone on to the version 7 fields, it
    // would have used up these bytes.
    EXPECT_EQ(in.ReadInt32(), 0x5EA7) << "the reader went past the version 6 record";
    EXPECT_EQ(t.Rec.Host, "host6");
    EXPECT_EQ(t.Rec.Port, 8080);
    EXPECT_EQ(t.Rec.Timeout, 1500);
    EXPECT_EQ(t.Rec.Reserved1.Bytes[12], 13);

    // The same bytes through the view of an untouched test: the fields that version 6 lacks keep
    // their empty values.
    TTCPTest fresh;
    auto in3 = TFileStreamEx::FromBytes(recs[0].Bytes);
    fresh.Params().Load(in3, 6);
    EXPECT_FALSE(fresh.Rec.SendData);
    EXPECT_FALSE(fresh.Rec.CheckReply);
    EXPECT_EQ(fresh.Rec.DataToSend, "");

    auto out = TFileStreamEx::InMemory();
    fresh.Params().Save(out);
    // Cuts off the four marker bytes. The save takes no version and writes the current layout, so
    // 3 + 5 * 4 = 23 zero bytes follow the old content.
    const std::string v6 = recs[0].Bytes.substr(0, recs[0].Bytes.size() - 4);
    // Version 7 adds two flags, a byte and five strings (each an empty length prefix).
    EXPECT_EQ(out.Bytes(), v6 + std::string(3, '\0') + std::string(5 * 4, '\0'));
}

TEST(TestRecords, EventLogRecordOfVersion5IsConvertedToLists) {
    const auto recs = RunFixture("", "ntlog5");
    ASSERT_EQ(recs.size(), 3u);
    struct Expect {
        uint8_t CheckID;
        std::string IDList;
        uint8_t CheckDescr;
        std::string DescrList;
        uint8_t CheckType, TypeSet;
    };
    // A single value becomes a list with a line break before and after it. An absent type gives
    // the set 31, which is 1 + 2 + 4 + 8 + 16, with its check off; a single type bit such as 8 is
    // kept with the check on, and any other value leaves the set empty with the check still on.
    const Expect expect[] = {
        {1, "\r\n4625\r\n", 0, "", 0, 31},               // only an event id
        {0, "", 1, "\r\nlogon failed\r\n", 1, 8},         // description and a known type
        {0, "", 0, "", 1, 0},                             // a type that is no single type bit
    };
    for (size_t k = 0; k < recs.size(); ++k) {
        SCOPED_TRACE(k);
        auto test = CreateTestByMethod(19);
        // The cast is unchecked and relies on method 19 creating this class. The reference points
        // into the test, so it shows what the load below writes.
        auto& r = static_cast<TNTLogTest&>(*test).Rec;
        auto in = TFileStreamEx::FromBytes(recs[k].Bytes);
        test->Params().Load(in, 5);
        EXPECT_EQ(in.ReadInt32(), 0x5EA7);
        EXPECT_EQ(r.Computer, "pc");
        EXPECT_EQ(r.Source, "src");
        EXPECT_EQ(r.Log, "Security");
        EXPECT_EQ(r.Username, "user");
        EXPECT_EQ(r.Password, "pw");
        EXPECT_TRUE(r.UseUser);
        EXPECT_EQ(r.ReportMode, 0);
        EXPECT_EQ(r.CheckComp, 0);
        EXPECT_EQ(r.CheckID, expect[k].CheckID);
        EXPECT_EQ(r.IDList, expect[k].IDList);
        EXPECT_EQ(r.CheckDescr, expect[k].CheckDescr);
        EXPECT_EQ(r.DescrList, expect[k].DescrList);
        EXPECT_EQ(r.CheckType, expect[k].CheckType);
        EXPECT_EQ(r.TypeSet, expect[k].TypeSet);
        // Two bytes sixteen places apart are compared, so reserved bytes read from a wrong offset
        // would show.
        EXPECT_EQ(r.Reserved3.Bytes[0], 40);
        EXPECT_EQ(r.Reserved3.Bytes[16], 56);
    }
}

TEST(TestRecords, ShortRecordRaisesTheStreamError) {
    const auto recs = RunFixture(kKey, "all");
    // Method number and position in the script output have to agree, as the record is picked by
    // index. Three bytes are cut from its end, so the data stops before the record is complete and
    // the load must throw instead of returning partial fields.
    auto test = CreateTestByMethod(36);
    auto in = TFileStreamEx::FromBytes(recs[36].Bytes.substr(0, recs[36].Bytes.size() - 3));
    in.key = kKey;
    EXPECT_THROW(test->Params().Load(in, 8), EStreamError);
}

}  // namespace
