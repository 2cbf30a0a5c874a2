// The system and program pages seen through the saved list file as the independent Python reader
// reads it: OK without a change writes the same file, and each control changed once changes only its
// own field of the parameter record.
#include <map>
#include <vector>

#include "core/files/test_list_file.h"
#include "tests/dialogs/test_properties/page_edit_rounds.h"
#include "tests/support/nvl_reader.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

class SystemPagesNvlTest : public nvtest::PageEditRoundsTest {
protected:
    std::string Save(const std::string& name) {
        const std::string path = nv::ProgramFolder() + name;
        SaveTestListFile(path, folders, tests);
        return path;
    }
};

constexpr int kMethods[] = {6, 7, 16, 17, 19, 20, 30, 31, 32};

// The fields the reader gives that differ between two tests.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    for (const auto& [name, value] : a)
        if (!b.count(name) || b.at(name) != value) out.push_back(name);
    for (const auto& [name, value] : b)
        if (!a.count(name)) out.push_back(name);
    return out;
}

TEST_F(SystemPagesNvlTest, OkUnchangedKeepsTheRecordAndEachControlChangesOnlyItsField) {
    // Per method: the fixture as built, the same after OK without a change, and one test per control
    // changed once; one file holds them all.
    struct Edit {
        int method;
        const char* control;  // nullptr: the fixture itself; "": OK without a change
        const char* field;
        int index;
    };
    std::vector<Edit> edits;
    for (int m : kMethods) {
        AddFixtureTest(m, "fixture " + std::to_string(m));
        edits.push_back({m, nullptr, nullptr, tests.Count() - 1});
        OkUnchanged(m);
        EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
        edits.push_back({m, "", nullptr, tests.Count() - 1});
        ChangeEachRowOnce(m, [&](const TPageRow& row, TCustomTest& e) {
            edits.push_back({m, row.Control, row.Field, tests.Count() - 1});
            // A reserved text (the plug-in's parameters) is not named by the reader: the record tells.
            const TRecordView r = e.Params();
            if (r.Field(static_cast<size_t>(r.Desc().IndexOf(row.Field))).Kind == TFieldKind::ReservedString) {
                EXPECT_EQ(r.GetText(static_cast<size_t>(r.Desc().IndexOf(row.Field))), "changed");
            }
        });
    }
    const auto file = nvtest::ReadNvlFileWithPython(Save("pages.nvl"));
    ASSERT_EQ(file.Tests.size(), static_cast<size_t>(tests.Count()));
    const nvtest::TNvlTest* fixture = nullptr;
    for (const Edit& e : edits) {
        const nvtest::TNvlTest& t = file.Tests.at(static_cast<size_t>(e.index));
        SCOPED_TRACE("method " + std::to_string(e.method) + " " + (e.control ? e.control : "fixture"));
        EXPECT_EQ(t.Common.at("Method"), std::to_string(e.method));
        if (!e.control) {
            fixture = &t;
            continue;
        }
        ASSERT_NE(fixture, nullptr);
        std::vector<std::string> expected;
        if (e.field && fixture->Params.count(e.field)) expected.push_back(e.field);
        // The CPU page names a remote computer the way its OS wants it.
        if (e.control == std::string("cpuOSCombo")) expected.insert(expected.begin(), "Computer");
        EXPECT_EQ(Differences(fixture->Params, t.Params), expected);
    }
}

}  // namespace
