// The file and disk pages judged by the saved list: tests built by the Python record builder with every
// field distinct, each opened and closed with OK unchanged and with each control changed once, saved by
// the program's list writer and read back by the independent Python reader.
#include <map>

#include "core/files/test_list_file.h"
#include "tests/dialogs/test_properties/page_edit_rounds.h"
#include "tests/support/nvl_reader.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

constexpr int kMethods[] = {3, 4, 5, 8, 10, 21, 29, 37};

// Per method the fields the Python builder wrote (texts decoded), as the reader prints them.
std::map<int, std::map<std::string, std::string>> BuilderFields() {
    const std::string out = nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                            "/tests/support/test_records_fixture.py '" + nvtest::kRecordKey + "' dialog");
    std::map<int, std::map<std::string, std::string>> fields;
    std::istringstream in(out);
    std::string line;
    int method = -1;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag, name, kind, value, hex;
        ls >> tag;
        if (tag == "M") {
            ls >> method >> hex;
        } else if (tag == "F") {
            ls >> name >> kind >> value;
            fields[method][name] = kind == "s" ? nvtest::NvlText(value) : value;
        }
    }
    return fields;
}

class FileDiskNvlTest : public nvtest::PageEditRoundsTest {};

TEST_F(FileDiskNvlTest, OkUnchangedAndEachControlChangedOnceAsThePythonReaderReadsTheList) {
    const auto built = BuilderFields();
    struct Made {
        int method;
        std::string changed;  // the field whose control was changed; empty: OK unchanged
    };
    std::vector<Made> made;
    for (int m : kMethods) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(built.count(m));
        OkUnchanged(m);
        made.push_back({m, ""});
        ChangeEachRowOnce(m, [&](const TPageRow& row, TCustomTest&) { made.push_back({m, row.Field}); });
    }
    EXPECT_TRUE(prompt.asked.empty()) << nvtest::Messages(prompt).front();
    const std::string path = File("file_and_disk.nvl");
    SaveTestListFile(path, folders, tests);
    const auto read = nvtest::ReadNvlWithPython(path);
    ASSERT_EQ(read.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(tests.GetTest(static_cast<int>(i))->Title);
        EXPECT_EQ(read[i].Common.at("Method"), std::to_string(made[i].method));
        const auto& expected = built.at(made[i].method);
        for (const auto& [name, value] : expected) {
            ASSERT_TRUE(read[i].Params.count(name)) << name;
            EXPECT_EQ(read[i].Params.at(name) == value, name != made[i].changed) << name << " = " << read[i].Params.at(name);
        }
    }
}

}  // namespace
