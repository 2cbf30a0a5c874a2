// The script window offscreen: its caption, the commands listed with their outcomes, and closing itself
// at the end of the script; on a virtual X display, a script line's TAB as a user copies it.
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <vector>

#include "analyzer/analyzer_session.h"
#include "analyzer/report_profiles.h"
#include "analyzer/ui/script_form.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/x_clipboard.h"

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

// The window lists each command as it begins and again with its outcome, and lets the event loop paint
// it then: what a timer reads during the run grows command by command, every line appears before the
// next command begins, and the list at the end holds each command once with its outcome.
TEST_F(ScriptFormTest, ListsEachCommandWhileTheScriptRuns) {
    const std::string script = Write("g.scr", "bogus one\n; skipped\nfilter 01012026\nbogus three\n");
    TScriptForm form(session, profiles, progress, script);
    form.show();
    std::vector<QString> seen;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        const QString text = form.LogMemo->toPlainText();
        if (seen.empty() || seen.back() != text) seen.push_back(text);
    });
    reader.start(0);
    form.RunScript();
    reader.stop();
    const QString done = "bogus one .. Invalid command!\nfilter 01012026 .. missed parameter\nbogus three .. Invalid command!";
    EXPECT_EQ(form.LogMemo->toPlainText(), done);
    const std::vector<QString> expected = {
        "bogus one",
        "bogus one .. Invalid command!",
        "bogus one .. Invalid command!\nfilter 01012026",
        "bogus one .. Invalid command!\nfilter 01012026 .. missed parameter",
        "bogus one .. Invalid command!\nfilter 01012026 .. missed parameter\nbogus three",
        done,
    };
    EXPECT_EQ(seen, expected);
}

// On the virtual X display: a script line holding a TAB shows it as a TAB in the window's list, as a
// user copies it out of the window (shown again after the script, which closes it).
TEST_F(ScriptFormTest, ATabOfAScriptLineShowsAsATabOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of ScriptFormUnderX only";
    const std::string script = Write("t.scr", "bogus\tcommand\n");
    TScriptForm form(session, profiles, progress, script);
    form.show();
    form.RunScript();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::string copied = nvtest::XCopyAll(*form.LogMemo);
    EXPECT_EQ(copied.rfind("bogus\tcommand", 0), 0u) << copied;
    EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
    nvtest::SaveShot(form, "tessaly_script_tab_x");
}

TEST(ScriptFormUnderX, ATabOfAScriptLineShowsAsATab) {
    if (!nvtest::HaveXClip() || !nvtest::ExpectCasePassesOnVirtualDisplay("ScriptFormTest.ATabOfAScriptLineShowsAsATabOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}

}  // namespace
