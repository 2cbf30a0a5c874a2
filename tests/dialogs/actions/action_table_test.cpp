// The action editor's table against the record descriptors, and the widget-free conversions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings/settings_helpers.h"
#include "dialogs/actions/action_field_model.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/custom_action.h"
#include "tests/support/temp_home.h"

namespace {

using namespace nv;

// Every row names a field of its kind's record, every stored field is bound by a row or listed as
// off-page, and no field is both.
void ExpectCovers(const TRecordDesc& desc, const std::vector<TFieldRow>& rows, const std::vector<const char*>& off) {
    // Names from both lists land in one set, so the last loop needs a single lookup per descriptor
    // field. Rows go in first, which lets the off-page loop detect an overlap. Two rows may share
    // a field without failing, but an off-page name listed twice fails, as its first pass has
    // already inserted it.
    std::set<std::string> bound;
    for (const TFieldRow& r : rows) {
        EXPECT_GE(desc.IndexOf(r.Field), 0) << r.Control << " names " << r.Field << ", not a field of " << desc.Name;
        bound.insert(r.Field);
    }
    for (const char* o : off) {
        EXPECT_GE(desc.IndexOf(o), 0) << o << " is off-page but not a field of " << desc.Name;
        EXPECT_FALSE(bound.count(o)) << o << " is both bound and off-page in " << desc.Name;
        bound.insert(o);
    }
    for (const TFieldDesc& f : desc.Fields) {
        // Version gates need neither a row nor an off-page entry; without this skip each one would
        // be reported as uncovered.
        if (f.Kind == TFieldKind::VersionGate) continue;
        EXPECT_TRUE(bound.count(f.Name)) << desc.Name << "." << f.Name << " is neither bound nor off-page";
    }
}

TEST(ActionTable, EveryRowBindsAFieldAndEveryFieldIsBoundOrOffPage) {
    // ASSERT rather than EXPECT: with a wrong page count the per-page checks below are not run at
    // all.
    ASSERT_EQ(ActionPages().size(), static_cast<size_t>(kActionKindsCount));
    ExpectCovers(TActionCommonRec::Desc(), CommonRows(), CommonOffPage());
    std::set<std::string> controls;
    for (const TActionPage& p : ActionPages()) {
        SCOPED_TRACE(p.Entry);
        // Addresses are compared, so the lookup by id must return the table's own element and not
        // a copy. Two pages with the same id would fail here too, since one lookup can match only
        // one of them.
        EXPECT_EQ(&ActionPage(p.Id), &p);
        // The page id doubles as the index into ActionKinds(), and at() throws on an id outside
        // that list instead of reading past it.
        ExpectCovers(*ActionKinds().at(static_cast<size_t>(p.Id)).Record, p.Rows, p.OffPage);
        for (const TFieldRow& r : p.Rows) {
            // List and option rows have their texts; the stored values, when given, one per text.
            if (r.Kind == TCtl::List || r.Kind == TCtl::Radio) {
                EXPECT_FALSE(r.Items.empty()) << r.Control;
            }
            // Values pairs with Items by position, so a differing length would leave a text
            // without its stored value or the reverse.
            if (!r.Values.empty()) {
                EXPECT_EQ(r.Values.size(), r.Items.size()) << r.Control;
            }
            // Looks at the first character, so a row without a message must hold an empty string,
            // not null.
            if (*r.Message) {
                EXPECT_NE(r.Check, TCheck::None) << r.Control;
            }
            if (r.History) {
                EXPECT_EQ(r.Kind, TCtl::History) << r.Control;
            }
        }
    }
}

TEST(ActionTable, EntryTextsAndAnchorsAreTheEditorsOwn) {
    // The editor's texts, not the display names the log uses.
    EXPECT_STREQ(ActionPage(18).Entry, "Check host again");
    EXPECT_STREQ(ActionPage(19).Entry, "Set new test interval");
    EXPECT_STREQ(ActionPage(5).Entry, "Send message to alphanumeric pager (using TAP protocol)");
    EXPECT_STREQ(ActionPage(23).HelpAnchor, "#SNMPTrap");
    EXPECT_STREQ(ActionPage(8).Page, ActionPage(10).Page);
    EXPECT_STREQ(ActionPage(9).HelpAnchor, "#actStartService");
}

// A map standing in for the dialog's controls.
class MapForm : public TFormAccess {
public:
    // Both maps are keyed by control name alone, so Get and Number see the same entry. Reading a
    // control that was never set inserts a default value, and its selected flag reads false.
    std::map<std::string, TFieldValue> values;
    std::map<std::string, bool> selected;
    TFieldValue Get(const TFieldRow& row) override { return values[row.Control]; }
    void Set(const TFieldRow& row, const TFieldValue& v) override { values[row.Control] = v; }
    bool Selected(const TFieldRow& row) override { return selected[row.Control]; }
    int64_t Number(const char* control) override { return values[control].Number; }
};

const TFieldRow& Row(int kind, const std::string& control) {
    for (const TFieldRow& r : ActionPage(kind).Rows)
        if (r.Control == control) return r;
    // A misspelt control name ends the test with that name in the error instead of carrying on
    // with a wrong row.
    throw std::runtime_error("no row " + control);
}

TEST(ActionFieldModel, ConversionsOfShownAndStoredValues) {
    auto a = CreateActionByMethod(23);
    TRecordView v = a->Params();
    const TFieldRow& dest = Row(23, "trapTargetCombo");
    // "localhost" is stored empty and an empty destination shows "localhost"; "127.0.0.1" as typed.
    StoreValue(dest, {"localhost", 0}, v);
    // Reads the record directly, past ShownValue, which would display "localhost" for the empty
    // text and hide what was stored.
    EXPECT_EQ(v.GetText(FieldIndex(dest, v.Desc())), "");
    EXPECT_EQ(ShownValue(dest, v).Text, "localhost");
    StoreValue(dest, {"127.0.0.1", 0}, v);
    EXPECT_EQ(ShownValue(dest, v).Text, "127.0.0.1");

    auto svc = CreateActionByMethod(8);
    TRecordView sv = svc->Params();
    const TFieldRow& comp = Row(8, "rsCompEdit");
    // The surrounding spaces must not stop the text from being recognised as the local computer
    // entry.
    StoreValue(comp, {"  <local computer> ", 0}, sv);
    EXPECT_EQ(sv.GetText(FieldIndex(comp, sv.Desc())), "");
    EXPECT_EQ(ShownValue(comp, sv).Text, "<local computer>");

    // A show-window value outside the list shows "SW_SHOWNORMAL" and is stored as 1.
    auto prog = CreateActionByMethod(3);
    TRecordView pv = prog->Params();
    const TFieldRow& win = Row(3, "WinModeCombo");
    pv.SetInt(FieldIndex(win, pv.Desc()), 5);
    const TFieldValue shown = ShownValue(win, pv);
    EXPECT_EQ(shown.Number, 0);
    // Number is a position in the list, not the stored value: 5 matches no entry, shows as
    // position 0, and position 0 stores 1.
    StoreValue(win, shown, pv);
    EXPECT_EQ(pv.GetInt(FieldIndex(win, pv.Desc())), 1);

    // The attachment mode: any non-zero value shows checked and is stored back as 2.
    auto mail = CreateActionByMethod(4);
    TRecordView mv = mail->Params();
    const TFieldRow& att = Row(4, "MailAttachment");
    mv.SetInt(FieldIndex(att, mv.Desc()), 1);
    StoreValue(att, ShownValue(att, mv), mv);
    EXPECT_EQ(mv.GetInt(FieldIndex(att, mv.Desc())), 2);

    // A reports folder that no longer exists (nothing selected) keeps its stored id.
    auto rep = CreateActionByMethod(2);
    TRecordView rv = rep->Params();
    const TFieldRow& folder = Row(2, "repFolderEdit");
    rv.SetInt(FieldIndex(folder, rv.Desc()), 77);
    // Number -1 stands for no selection and must not overwrite the 77 already stored.
    StoreValue(folder, {"", -1}, rv);
    EXPECT_EQ(rv.GetInt(FieldIndex(folder, rv.Desc())), 77);
}

TEST(ActionFieldModel, TimeTextsReadOnlyAsTimesOfDay) {
    struct Case {
        const char* text;
        bool reads;
        double seconds;
    } cases[] = {{"00:05:00", true, 300}, {"23:59:59", true, 86399}, {"1:2:3", true, 3723},
                 {"24:00:00", false, 0},  {"12:60:00", false, 0},    {"  :  :  ", false, 0},
                 {"::", false, 0},        {"12:30", false, 0},       {"ab:cd:ef", false, 0}};
    for (const Case& c : cases) {
        double t = -1;
        EXPECT_EQ(ParseTimeOfDay(c.text, t), c.reads) << c.text;
        if (c.reads) {
            // The parsed time is a fraction of a day, so "1:2:3" gives 3723 / 86400 and
            // multiplying restores 3600 + 120 + 3 seconds.
            EXPECT_DOUBLE_EQ(t * 86400, c.seconds) << c.text;
        }
    }
    // 336 minutes of 1440 is 5 hours 36 minutes; the fraction has no exact binary form, so the
    // text must not slip to 05:35:59.
    EXPECT_EQ(TimeOfDayText(336 / 1440.0), "05:36:00");
}

TEST(ActionFieldModel, FileNamesBecomeFullAgainstTheProgramFolder) {
    nvtest::TempHome home;
    // Spaces and quotes come off before the path is judged relative, and ProgramFolder() must end
    // with its separator for this plain join to hold.
    EXPECT_EQ(FullFileName(" \"alarm.wav\" "), ProgramFolder() + "alarm.wav");
    EXPECT_EQ(FullFileName("\"/usr/share/sounds/a b.wav\""), "/usr/share/sounds/a b.wav");
    // Quotes around nothing count as no name, so the result stays empty and does not become the
    // program folder.
    EXPECT_EQ(FullFileName("  \"\" "), "");
}

TEST(ActionFieldModel, TrapValueChecksByMibType) {
    struct Case {
        int type;
        const char* oid;
        const char* value;
        const char* message;  // "" passes
    } cases[] = {
        {1, "1.3.6", "%Reply%", ""},
        {1, "1.3.6", " 42 ", ""},
        {10, "1.3.6", "-9223372036854775808", ""},
        {1, "1.3.6", "12abc", "Please, enter number in the MIB Value field"},
        {5, "1.3.6", "", "Please, enter number in the MIB Value field"},
        {2, "1.3.6", "", ""},
        {4, "1.3.6", "  ", "Please, specify MIB Value"},
        {3, "1.3.6", "1.3.6.1", ""},
        {2, "", "text", "Please, provide OID"},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        // A fresh form per case keeps values from one case out of the next.
        MapForm f;
        f.values["trapMibType"].Number = c.type;
        f.values["trapMibOid"].Text = c.oid;
        f.values["trapMibValue"].Text = c.value;
        const auto fail = CheckTrapValue(f);
        // A result that tests false means the check passed, which the table writes as an empty
        // message.
        EXPECT_EQ(fail ? fail->Message : "", c.message) << c.type << " " << c.value;
    }
}

}  // namespace
