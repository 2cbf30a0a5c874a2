// The table of option rows against the settings table, and every row through a real settings file.
#include <QComboBox>
#include <QLineEdit>
#include <set>

#include "core/settings/settings_keys.h"
#include "dialogs/options/options_rows.h"
#include "tests/dialogs/options/options_fixture.h"

namespace {

using nv::TCtlKind;
using nv::TOptionRow;

// Saved keys of the pages' sections that no row edits, each with the code that edits it instead.
bool EditedByCode(const std::string& section, const std::string& key) {
    if (section == "MonitorColumns" || section == "SortingColumns") return true;  // the column editor
    // rfind with position 0 can match at the start of the key alone, so this is a prefix test:
    // "Color_1" matches and "BackColor_1" does not.
    if (section == "IP_Monitor" && key.rfind("Color_", 0) == 0) return true;        // the colour tree
    if (section == "FixedFormats" && (key == "DateSeparator" || key == "TimeSeparator")) return true;  // from the formats
    if (section == "Scheduler" && key.rfind("ExecutedAt", 0) == 0) return true;     // kept, not shown
    if (section == "SMTP" && (key == "Password1" || key == "Password2")) return true;  // password fillers
    if (section == "Pagers" && key == "WebPagerHost") return true;                   // set in norvan.ini only
    if ((section == "Norvan" && key == "ProxyPswd") || (section == "Logging" && key == "odbcLogPswd")) return true;
    return false;
}

TEST(OptionsTable, EveryRowNamesAKeyOfTheSettingsTableAndIsConsistent) {
    std::set<std::string> names;
    nv::TSettings s;
    for (const TOptionRow& row : nv::OptionRows()) {
        SCOPED_TRACE(row.Name);
        // The set's insert reports false for a name already present. Names must be unique because
        // controls are looked up by name, and so are the rows that EnabledBy refers to.
        EXPECT_TRUE(names.insert(row.Name).second) << "duplicate objectName";
        EXPECT_GE(row.Page, 0);
        EXPECT_LT(row.Page, nv::kOptionsPageCount);
        EXPECT_NE(nv::FindSettingsKey(row.Section, row.Key), nullptr) << "[" << row.Section << "] " << row.Key;
        EXPECT_NO_THROW(nv::RowField(row, s));
        if (row.Kind == TCtlKind::Spin || row.Kind == TCtlKind::SecondsSpin || row.Kind == TCtlKind::NumberEdit) {
            EXPECT_LT(row.Min, row.Max);
            EXPECT_GE(row.Step, 1);
        }
        if (row.Kind == TCtlKind::Radio) {
            EXPECT_GE(nv::RowItems(row).size(), 2u);
        }
        // These two conversions map a list position to a boolean, so a third item would have no
        // value to stand for.
        if (row.Conv == nv::TConversion::ItemOneTrue || row.Conv == nv::TConversion::ItemZeroTrue) {
            EXPECT_EQ(nv::RowItems(row).size(), 2u);
        }
        if (!row.EnabledBy.empty()) {
            bool found = false;
            // The enabling row must exist and sit on the same page; a match on another page leaves
            // found false. The mask must not be zero either, since no bit of the enabling value
            // could then switch the control on.
            for (const TOptionRow& other : nv::OptionRows())
                if (other.Name == row.EnabledBy) found = other.Page == row.Page;
            EXPECT_TRUE(found) << "enabled by " << row.EnabledBy;
            EXPECT_NE(row.EnabledMask, 0u);
        }
    }
}

// The reverse of the test above: it starts from the settings table, so a saved key added to one of
// these sections fails here until it gets a row or an entry in EditedByCode.
TEST(OptionsTable, EverySavedKeyOfThePagesHasARow) {
    const std::set<std::string> pageSections{"Environ", "Ping_Trace", "IP_Monitor", "Norvan", "Logging", "LogViewers",
                                             "SMTP", "Quillet", "Pagers", "Service", "Reports", "Misc",
                                             "FixedFormats", "Interface", "RCI", "Scheduler", "MonitorColumns",
                                             "SortingColumns"};
    std::set<std::string> rows;
    for (const TOptionRow& row : nv::OptionRows()) rows.insert(row.Section + "/" + row.Key);
    for (const nv::TKeyDef& d : nv::SettingsKeys()) {
        // Keys that are not saved, definitions with an empty key name and sections outside the
        // pages are passed over, as no row is demanded for them.
        if (!d.Saved || d.Key.empty() || !pageSections.count(d.Section)) continue;
        if (EditedByCode(d.Section, d.Key)) continue;
        EXPECT_TRUE(rows.count(d.Section + "/" + d.Key)) << "no row for [" << d.Section << "] " << d.Key;
    }
}

// A value different from the one shown, within the control's limits.
nv::TCtlValue Changed(nv::TOptionsForm& form, const TOptionRow& row) {
    // Starts from the value the form shows, so the member that the row's kind does not use keeps
    // what the form gave it and can be compared later.
    nv::TCtlValue v = form.Value(row);
    switch (row.Kind) {
    case TCtlKind::Check: v.Number = v.Number ? 0 : 1; break;
    case TCtlKind::Radio: v.Number = v.Number == 0 ? 1 : 0; break;
    // Moves to the minimum, or one step above it when the minimum is already shown. With Min 1 and
    // Step 5, a shown 1 becomes 6 and a shown 30 becomes 1.
    case TCtlKind::Spin: v.Number = v.Number == row.Min ? row.Min + row.Step : row.Min; break;
    case TCtlKind::SecondsSpin: v.Number += 500; break;
    case TCtlKind::List: v.Number = v.Number == 0 ? 1 : 0; break;
    case TCtlKind::TextList: {
        auto* c = static_cast<QComboBox*>(form.Control(row.Name));
        // From the first item it goes to the last, from any other to the first. With a single item
        // both are the same, which is why the round trip skips lists shorter than two.
        v.Text = c->itemText(c->currentIndex() == 0 ? c->count() - 1 : 0).toStdString();
        break;
    }
    case TCtlKind::ReportProfile:
    case TCtlKind::ActionProfile:
    case TCtlKind::Palette: v.Number += 7; break;
    case TCtlKind::TimeEdit: v.Text = "12:34"; break;
    // std::stoi throws on text that does not begin with a number, so a NumberEdit row must show a
    // number in the prepared settings.
    case TCtlKind::NumberEdit: v.Text = std::to_string(std::stoi(v.Text) + 3); break;
    default: v.Text = row.Name == "LogFileEdit" ? "changed.txt" : "changed " + row.Name; break;
    }
    return v;
}

using OptionsRoundTrip = nvtest::OptionsFixture;

// Guards against a save that reorders, reformats or adds keys. The bytes are compared because a
// parsed comparison would not notice such changes.
TEST_F(OptionsRoundTrip, SaveWithoutChangesLeavesTheFileByteIdentical) {
    const std::string before = FileBytes();
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    ASSERT_TRUE(form.FinishBtnClick());
    EXPECT_EQ(FileBytes(), before);
}

// Takes one row at a time through a change, a save, a read by Python and a reopened form. The file
// is put back after each saved row, so the difference to base belongs to that row alone.
TEST_F(OptionsRoundTrip, EachControlWritesOnlyItsKeyAndShowsItAgain) {
    const auto base = ReadIni();
    const std::string baseBytes = FileBytes();
    for (const TOptionRow& row : nv::OptionRows()) {
        SCOPED_TRACE(row.Name);
        nv::TCtlValue set;
        {
            nv::TOptionsForm form;
            form.LoadActivationPhase();
            // Skipping here is harmless to the next row: nothing has been saved yet, so the file
            // still holds the base bytes.
            if (row.Kind == TCtlKind::TextList && static_cast<QComboBox*>(form.Control(row.Name))->count() < 2) continue;
            set = Changed(form, row);
            form.SetValue(row, set);
            // Setting the text from code does not make a QLineEdit emit textEdited, which Qt keeps
            // for typing, so the signal is sent by hand.
            if (row.Name == "ServPswdEdit") Q_EMIT static_cast<QLineEdit*>(form.Control(row.Name))->textEdited("typed");
            // Cleared so that the message printed when the save is refused comes from this save
            // and not from an earlier row.
            prompt.asked.clear();
            ASSERT_TRUE(form.FinishBtnClick()) << (prompt.asked.empty() ? "" : prompt.asked.back().text);
        }
        const auto after = ReadIni();
        const auto diff = Diff(base, after);
        const nv::TKeyDef* def = nv::FindSettingsKey(row.Section, row.Key);
        if (!def->Saved) {
            // The streamed text is evaluated on failure alone, when diff has at least one entry,
            // so begin() is not read on an empty map.
            EXPECT_TRUE(diff.empty()) << "a run-only setting reached the file: " << diff.begin()->first;
        } else {
            const std::string key = row.Section + "/" + row.Key;
            EXPECT_TRUE(diff.count(key)) << key << " unchanged";
            for (const auto& [k, v] : diff) {
                // Password keys may be rewritten by a save that was made for another row, so a
                // difference in them is accepted whichever row is being tested.
                const bool filler = k == "SMTP/Password1" || k == "SMTP/Password2" || k == "Norvan/ProxyPswd" ||
                                    k == "Logging/odbcLogPswd";
                // A new log format gives the log file name its extension.
                const bool follows = row.Name == "LogFormatRadio" && k == "Norvan/LogFileName";
                EXPECT_TRUE(k == key || filler || follows) << "also changed: " << k << " " << v.first << " -> " << v.second;
            }
            // Shown again after reopening over the file.
            nv::LoadSettings();
            // A second form is built after the reload, so the value compared has gone through the
            // file and is not left over from the first form.
            nv::TOptionsForm again;
            again.LoadActivationPhase();
            const nv::TCtlValue shown = again.Value(row);
            // The service password lives in the registry store, which this program folder has none of.
            if (row.Name != "ServPswdEdit") {
                EXPECT_EQ(shown.Number, set.Number);
                // Log and report names come back as full paths in the program folder.
                const bool resolved = shown.Text == home.Path() + "/" + set.Text;
                EXPECT_TRUE(shown.Text == set.Text || resolved) << shown.Text << " vs " << set.Text;
            }
        }
        // Back to the prepared file for the next row.
        std::ofstream(IniPath(), std::ios::binary | std::ios::trunc) << baseBytes;
        // The temporary stream above is closed at the end of its statement, so the restored bytes
        // are on disk before they are loaded.
        nv::LoadSettings();
    }
}

}  // namespace
