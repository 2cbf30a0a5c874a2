// The key tables agree with the record descriptors: every field a row names exists in its method's
// record with a kind the row's format can hold, conditions name numeric fields, and the word tables
// hold one written word per value.
#include <gtest/gtest.h>

#include <map>

#include "core/model/test_classes.h"
#include "core/model/test_methods.h"
#include "core/files/test_text_keys.h"

using namespace nv;

namespace {

// States which record field kinds each format can read and write. A format without a case falls
// through to the final false, so a newly added one fails the row test until its kinds are listed
// here.
bool FormatFitsKind(TTextFormat f, TFieldKind k) {
    switch (f) {
        case TTextFormat::Text:
            return k == TFieldKind::String || k == TFieldKind::ReservedString;
        case TTextFormat::CrText:
        case TTextFormat::ListText: return k == TFieldKind::String;
        case TTextFormat::YesNo:
        case TTextFormat::YesWhen1: return k == TFieldKind::Flag;
        case TTextFormat::Int:
        case TTextFormat::UInt32:
        case TTextFormat::KbSize:
        case TTextFormat::KbOrPercent:
        case TTextFormat::ProxyName: return k == TFieldKind::Int32;
        case TTextFormat::Int16: return k == TFieldKind::Word;
        case TTextFormat::Int64:
        case TTextFormat::ByteSize:
        case TTextFormat::MailSize: return k == TFieldKind::Int64;
        case TTextFormat::Float2: return k == TFieldKind::Double;
        case TTextFormat::Words:
            return k == TFieldKind::Byte || k == TFieldKind::Int32 || k == TFieldKind::Flag;
        case TTextFormat::Bits: return k == TFieldKind::Byte;
    }
    return false;
}

// Double is left out because conditions compare whole numbers; Flag counts, since a condition may
// test a switch.
bool IsNumeric(TFieldKind k) {
    return k == TFieldKind::Byte || k == TFieldKind::Word || k == TFieldKind::Int32 || k == TFieldKind::Int64 ||
           k == TFieldKind::Flag;
}

}  // namespace

TEST(TextKeys, EveryRowNamesAFieldOfItsRecordOfAFittingKind) {
    for (int m = 0; m < kTestMethodsCount; ++m) {
        SCOPED_TRACE(MethodInfo(m).Keyword);
        auto t = CreateTestByMethod(m);
        // The view refers to the record inside t, so t has to stay alive as long as rec is used.
        TRecordView rec = t->Params();
        const TMethodTextKeys& keys = MethodTextKeys(m);
        // Works both ways: method 7 must have an empty table, and every other method must have at
        // least one row.
        EXPECT_EQ(keys.Keys.empty(), m == 7);  // only the plug-in test has no keys
        for (const TTextKey& k : keys.Keys) {
            SCOPED_TRACE(k.Key);
            const int f = rec.Desc().IndexOf(k.Field);
            // Stops before the cast below, which would turn a negative "not found" into a huge
            // index.
            ASSERT_GE(f, 0);
            EXPECT_TRUE(FormatFitsKind(k.Format, rec.Field(static_cast<size_t>(f)).Kind));
            for (const TKeyCond* c : {&k.When, &k.When2}) {
                // A null field name means the slot holds no condition; a row may use none, one or
                // both.
                if (!c->Field) continue;
                const int cf = rec.Desc().IndexOf(c->Field);
                ASSERT_GE(cf, 0);
                EXPECT_TRUE(IsNumeric(rec.Field(static_cast<size_t>(cf)).Kind));
            }
            // These rows work on a second field named by Aux. For KbOrPercent it is the flag that
            // tells a percentage from a size.
            if (k.Effect != TImportEffect::None || k.Format == TTextFormat::KbOrPercent) {
                ASSERT_NE(k.Aux, nullptr);
                EXPECT_GE(rec.Desc().IndexOf(k.Aux), 0);
            }
            const bool words = k.Format == TTextFormat::Words || k.Format == TTextFormat::Bits;
            // An equality rather than an implication: word and bit rows need a word list, and
            // other formats must not carry one.
            EXPECT_EQ(words, !k.Words.empty());
            EXPECT_TRUE(k.Head == nullptr || std::string(k.Head).find(k.Key) == 0);
        }
        for (const TFieldValue& v : keys.Init) EXPECT_GE(rec.Desc().IndexOf(v.Field), 0);
        for (const TFieldValue& v : keys.BeforeKey) EXPECT_GE(rec.Desc().IndexOf(v.Field), 0);
    }
}

TEST(TextKeys, KeysAreUniquePerMethodExceptTheTraceCheckValue) {
    for (int m = 0; m < kTestMethodsCount; ++m) {
        std::map<std::string, int> seen;
        for (const TTextKey& k : MethodTextKeys(m).Keys) {
            std::string key = k.Key;
            // Folding to lower case makes keys that differ only in case count as duplicates. The
            // unsigned char cast is needed because tolower is undefined for negative values other
            // than EOF.
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ++seen[key];
        }
        for (const auto& [key, count] : seen)
            EXPECT_TRUE(count == 1 || (m == 28 && key == "checkvalue")) << MethodInfo(m).Keyword << " " << key;
    }
}

TEST(TextKeys, WordsAndKeywords) {
    EXPECT_STREQ(WordOf(ConditionWords(), 11), "ChangeBy%");
    EXPECT_EQ(WordOf(ConditionWords(), 15), nullptr);
    // Starts at a value that is not the expected one, so the 2 below can only come from the
    // lookup.
    int32_t v = -1;
    EXPECT_TRUE(ValueOfWord(ListCheckWords(), "ANYEXCEPTLIST", v));
    EXPECT_EQ(v, 2);
    // One letter short and one letter too long: a word must match over its full length, with only
    // case ignored.
    EXPECT_FALSE(ValueOfWord(ListCheckWords(), "AnyFromLis", v));
    EXPECT_FALSE(ValueOfWord(ListCheckWords(), "AnyFromLists", v));
    for (const TTestMethodInfo& m : TestMethods()) EXPECT_EQ(MethodIdOfKeyword(m.Keyword), m.Id);
    EXPECT_EQ(MethodIdOfKeyword("postgre"), 14);
    EXPECT_EQ(MethodIdOfKeyword("plugin-dll"), 7);
    EXPECT_EQ(MethodIdOfKeyword("Postgres"), -1);
    // Ids run from 0 to 37, so 38 is the first one past the end and must throw rather than return
    // an empty table.
    EXPECT_THROW(MethodTextKeys(38), Exception);
}
