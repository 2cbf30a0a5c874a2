// The script window offscreen: its caption, the commands listed with their outcomes, and closing itself
// at the end of the script.
#include <QPlainTextEdit>

#include "analyzer/analyzer_session.h"
#include "analyzer/report_profiles.h"
#include "analyzer/ui/script_form.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/qt_app.h"

using namespace nv;
using namespace nv::tessaly;

namespace {

class ScriptFormTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
        ScriptMode = true;
    }
    TAnalyzerSession session{LogStorage()};
    TReportsList profiles;
    TReportProgress progress;
};

TEST_F(ScriptFormTest, ListsTheCommandsAndClosesWhenDone) {
    const std::string log = Write("a.txt", nvtest::TextLogOf({{nvtest::At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
    const std::string script = Write("s.scr", "; comment\nload " + log + "\nbogus\n");
    TScriptForm form(session, profiles, progress, script);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Quillet. Script: " + script);
    EXPECT_TRUE(form.Timer1.isActive());
    EXPECT_EQ(form.Timer1.interval(), 500);
    form.RunScript();
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_FALSE(form.Succeeded());  // "bogus" failed
    const QStringList lines = form.LogMemo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QString::fromStdString("load " + log)));
    EXPECT_TRUE(lines[1].startsWith("bogus"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{log});

    // Only a comment: closes at once with an empty list.
    TScriptForm quiet(session, profiles, progress, Write("c.scr", "; nothing\n"));
    quiet.show();
    quiet.RunScript();
    EXPECT_TRUE(quiet.LogMemo->toPlainText().isEmpty());
    EXPECT_FALSE(quiet.isVisible());
}

}  // namespace
