// "Execute NVS script" goes to the program's script runner through the action host; a program without
// one writes the "not available" line.
#include "core/model/test_methods.h"
#include "tests/engine/actions/action_kinds_fixture.h"

using namespace nv;
using namespace nvtest;

namespace {

// Records each script request as "file@title" instead of running anything. It also inherits a
// system log, so whatever is written while it is the host lands in its own Lines and not in the
// fixture's log.
class ScriptHost : public RecordingSystemLog {
public:
    std::vector<std::string> Runs;
    bool ExecuteScript(const std::string& scriptFile, TCustomTest* test) override {
        // Execute may be called without a test, so a null pointer is recorded as "none" and never
        // dereferenced.
        Runs.push_back(scriptFile + "@" + (test ? test->Title : std::string("none")));
        return true;
    }
};

}  // namespace

TEST_F(ActionKindsTest, ScriptActionRunsThroughTheHostOrSaysThereIsNoRunner) {
    TScriptAction a;
    a.Name = "cleanup";
    a.Rec.ScriptFile = "/opt/scripts/cleanup.nvs";
    a.Execute(nullptr, nullptr);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{
                             "Error: Cannot execute action \"cleanup\": this program has no script runner"}));

    ScriptHost host;
    SetActionHost(&host);
    auto test = CreateTestByMethod(0);
    test->Title = "web";
    a.Execute(nullptr, test.get());
    a.Execute(nullptr, nullptr);
    // The host is a local of this test, so the fixture's log goes back in before the host is
    // destroyed.
    SetActionHost(&log);
    EXPECT_EQ(host.Runs, (std::vector<std::string>{"/opt/scripts/cleanup.nvs@web", "/opt/scripts/cleanup.nvs@none"}));
    EXPECT_TRUE(host.Lines.empty());
}
