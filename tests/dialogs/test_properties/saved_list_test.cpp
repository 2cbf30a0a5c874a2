// The dialog's edits as they reach the saved test list, read back by the independent Python reader: OK
// without a change leaves every record and common field as it was (only the modification time is
// stamped), and each control changed once changes its own field and no other, for every method whose record the Python builder makes.
#include <QCheckBox>
#include <QRadioButton>
#include <map>
#include <sstream>

#include "core/files/test_list_file.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"
#include "tests/support/nvl_reader.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

class SavedListTest : public nvtest::TestDialogTest {
protected:
    std::string Save(const char* name) {
        const std::string path = File(name);
        SaveTestListFile(path, folders, tests);
        return path;
    }
};

TEST_F(SavedListTest, OkUnchangedKeepsTheFileAndEachControlChangesOnlyItsField) {
    // One test per method as Python built it, and one more per row to be changed.
    struct Changed {
        int method;
        const TPageRow* row;
        int index;  // in the list
    };
    std::vector<int> originals;
    std::vector<Changed> changed;
    for (const auto& r : nvtest::DialogRecords()) {
        originals.push_back(tests.Count());
        AddFixtureTest(r.Method, "original " + std::to_string(r.Method));
        for (const TPageRow& row : PageDesc(r.Method).Rows) {
            if (!row.Field) continue;
            changed.push_back({r.Method, &row, tests.Count()});
            AddFixtureTest(r.Method, std::string("change ") + row.Control);
        }
    }
    const std::string before = Save("before.nvl");
    for (const int i : originals) {
        RunEdit(*tests.GetTest(i), [&](TNorvanDlg& d) {
            Ok(d);
            EXPECT_FALSE(d.isVisible());
        });
    }
    EXPECT_TRUE(prompt.asked.empty()) << nvtest::Messages(prompt).front();
    const std::string unchanged = Save("unchanged.nvl");
    // As the reader reads the two files: the same list, the same records; an applied edit only stamps
    // the test's modification time.
    {
        const nvtest::TNvlFile a = nvtest::ReadNvlFileWithPython(before);
        const nvtest::TNvlFile b = nvtest::ReadNvlFileWithPython(unchanged);
        EXPECT_EQ(a.List, b.List);
        ASSERT_EQ(a.Tests.size(), b.Tests.size());
        for (size_t i = 0; i < a.Tests.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a.Tests[i].Params, b.Tests[i].Params);
            auto common = b.Tests[i].Common;
            common["ModifiedTime"] = a.Tests[i].Common.at("ModifiedTime");
            EXPECT_EQ(a.Tests[i].Common, common);
        }
    }

    for (const Changed& c : changed) {
        SCOPED_TRACE(c.row->Control);
        RunEdit(*tests.GetTest(c.index), [&](TNorvanDlg& d) {
            nvtest::ChangeRowOnce(d, c.method, *c.row);
            Ok(d);
            EXPECT_FALSE(d.isVisible());
        });
    }
    const nvtest::TNvlFile was = nvtest::ReadNvlFileWithPython(before);
    const nvtest::TNvlFile now = nvtest::ReadNvlFileWithPython(Save("changed.nvl"));
    ASSERT_EQ(now.Tests.size(), static_cast<size_t>(tests.Count()));
    for (const Changed& c : changed) {
        SCOPED_TRACE(c.row->Control);
        const auto& a = was.Tests.at(static_cast<size_t>(c.index)).Params;
        const auto& b = now.Tests.at(static_cast<size_t>(c.index)).Params;
        ASSERT_FALSE(b.empty());
        std::vector<std::string> differ;
        for (const auto& [name, value] : b)
            if (!a.count(name) || a.at(name) != value) differ.push_back(name);
        std::vector<std::string> expected;
        // A field kept in a reserved slot of the layout (the plug-in's parameters) is not one the
        // reader names; the CPU page names a remote computer the way its OS wants it.
        if (a.count(c.row->Field)) expected.push_back(c.row->Field);
        if (std::string(c.row->Control) == "cpuOSCombo" && std::find(differ.begin(), differ.end(), "Computer") != differ.end())
            expected.insert(expected.begin(), "Computer");
        EXPECT_EQ(differ, expected);
        EXPECT_EQ(now.Tests.at(static_cast<size_t>(c.index)).Common.at("Method"), std::to_string(c.method));
    }
}

}  // namespace
