// The script editor: the builder's record kept and changed one field per control, the templates, the
// template switch, a missing script file, and trial runs through the script engine (JScript) with the
// error position taken from the error text.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/base/prompt.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_cursor_watch.h"

using namespace nv;

namespace {

// Drives TScriptForm as a caller would: Begin fills the controls from a record and a script file
// name, the test works the controls, and Finish writes the script back to the record or, when a
// file is named, to that file. Questions the form asks land in a ScriptedPrompt, which lists them
// in asked and takes its replies from answers. Each test declares this scope before the form, so
// the form is destroyed while the prompt is still installed. Scripts are compared with CRLF line
// ends, which the record and the files keep while the memo gives bare LF.
struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

std::string Memo(TScriptForm& f) { return f.Memo()->toPlainText().toStdString(); }
// Meant for memo text only: "a\nb" becomes "a\r\nb", but text that already had CRLF would come out
// with a doubled CR.
std::string Crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

TEST(ScriptForm, OkWithoutChangeKeepsTheRecordAndEachControlChangesItsField) {
    nvtest::QtApp();
    TScriptRec base = nvtest::BuilderRecord<TScriptRec>(32);
    // Two lines with CRLF make the unchanged run also prove the trip from CRLF to the memo's LF
    // and back.
    base.Script = "line one\r\nline two";
    auto run = [&](const std::function<void(TScriptForm&)>& act) {
        PromptScope p;
        TScriptForm f;
        std::string file;
        f.Begin(nullptr, base, file);
        act(f);
        // Starting from a copy of base lets fields without a control survive, so the byte
        // comparison shows any field that Finish changed by mistake.
        TScriptRec out = base;
        f.Finish(out, file);
        EXPECT_EQ(file, "");
        return nvtest::RecordBytes(out);
    };
    EXPECT_EQ(run([](TScriptForm&) {}), nvtest::RecordBytes(base));
    struct Change {
        const char* what;
        std::function<void(TScriptForm&)> act;
        std::function<void(TScriptRec&)> expect;
    };
    // The timeout control counts in thousands of the record's unit, so 30 in the control is stored
    // as 30000. Memo text set with LF is expected back with CRLF.
    const std::vector<Change> changes = {
        {"script", [](TScriptForm& f) { f.Memo()->setPlainText("x = 1\ny = 2"); }, [](TScriptRec& r) { r.Script = "x = 1\r\ny = 2"; }},
        {"language", [](TScriptForm& f) { f.Language()->setCurrentIndex(1); }, [](TScriptRec& r) { r.Language = "JScript"; }},
        {"timeout", [](TScriptForm& f) { f.Timeout()->setValue(30); }, [](TScriptRec& r) { r.Timeout = 30000; }},
        {"macros", [](TScriptForm& f) { f.TranslateMacros()->setChecked(false); }, [](TScriptRec& r) { r.UseMacros = false; }},
        {"allow ui", [](TScriptForm& f) { f.AllowUi()->setChecked(false); }, [](TScriptRec& r) { r.AllowUI = false; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TScriptRec want = base;
        c.expect(want);
        EXPECT_EQ(run(c.act), nvtest::RecordBytes(want));
    }
}

TEST(ScriptForm, TemplatesAndTheirSwitch) {
    nvtest::QtApp();
    const std::string& vb = VBScriptTemplate();
    const std::string& js = JScriptTemplate();
    // Neither template ends in a line break, so 13 breaks mean 14 lines and 14 breaks mean 15.
    EXPECT_EQ(std::count(vb.begin(), vb.end(), '\n'), 13);
    EXPECT_EQ(std::count(js.begin(), js.end(), '\n'), 14);
    // The first line is 42 characters long; with CRLF and the next line's first letter that makes
    // 45, which pins the kind of line end too.
    EXPECT_EQ(vb.substr(0, 45), "const statusAlive       = \"Host is alive:\"\r\nc");
    EXPECT_NE(vb.find("\r\n\r\nFUNCTION PerformTest()\r\n '...\r\n 'put your statements here\r\n"), std::string::npos);
    EXPECT_EQ(vb.substr(vb.size() - 14), "\r\nEND FUNCTION");
    EXPECT_NE(js.find(" return statusUnknown+'Empty JScript'  //change this line to return proper test`s \"Status\" and "
                      "\"Reply\" value to Norvane\r\n}"),
              std::string::npos);
    EXPECT_EQ(js.back(), '}');
    // The language name is matched without regard to case, and an unknown one gives an empty
    // template.
    EXPECT_EQ(ScriptTemplateOf("JSCRIPT"), js);
    EXPECT_EQ(ScriptTemplateOf("Perl"), "");

    PromptScope p;
    TScriptForm f;
    TScriptRec rec{};
    rec.Language = "VBScript";
    // A script of nothing but spaces and line breaks counts as blank, so Begin puts the template
    // in its place.
    rec.Script = "  \r\n ";
    std::string file;
    f.Begin(nullptr, rec, file);
    EXPECT_EQ(Crlf(Memo(f)), vb);
    // Index 0 is VBScript and index 1 is JScript. The memo still holds the unedited template, so
    // the switch may replace it.
    f.Language()->setCurrentIndex(1);
    EXPECT_EQ(Crlf(Memo(f)), js);
    f.Finish(rec, file);
    EXPECT_EQ(rec.Script, js);
    EXPECT_EQ(rec.Language, "JScript");
    // An edited template stays when the language changes.
    f.Begin(nullptr, rec, file);
    // The appended line makes the memo differ from the template, which is what protects it from
    // being replaced by the switch below.
    f.Memo()->appendPlainText("// mine");
    f.Language()->setCurrentIndex(0);
    EXPECT_EQ(Crlf(Memo(f)), js + "\r\n// mine");
    // An unknown language leaves a blank memo empty.
    rec.Script = "";
    rec.Language = "Perl";
    f.Begin(nullptr, rec, file);
    EXPECT_EQ(Memo(f), "");
    nvtest::SaveShot(f, "script_form");
}

TEST(ScriptForm, ScriptFilesMissingLoadedAndSaved) {
    nvtest::QtApp();
    nvtest::TempHome home;
    PromptScope p;
    TScriptForm f;
    TScriptRec rec{};
    rec.Language = "JScript";
    std::string file = home.File("missing.js");
    // The form tells the user of the missing file once, then loads the template of the record's
    // language.
    f.Begin(nullptr, rec, file);
    ASSERT_EQ(p.prompt.asked.size(), 1u);
    EXPECT_EQ(p.prompt.asked[0].text, "File \"" + file + "\" does not exist.\r\nStandard template is loaded");
    EXPECT_EQ(Crlf(Memo(f)), JScriptTemplate());
    f.Finish(rec, file);  // the file does not exist: written
    // Binary mode keeps the CRLF pairs as they are on disk, so the comparison covers them.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), JScriptTemplate());
    // With a file name given the script goes to the file alone, and the record's own field stays
    // empty.
    EXPECT_EQ(rec.Script, "");

    // Another name typed with unsaved changes: Cancel keeps the old name, No loads the new file.
    const std::string other = home.File("other.js");
    std::ofstream(other, std::ios::binary) << "function performtest() { return 'Ok:other' }";
    f.Begin(nullptr, rec, file);
    f.Memo()->appendPlainText("// edit");
    // Answers are used in order: Cancel for the first FileNameChanged, No for the second.
    p.prompt.answers = {mrCancel, mrNo};
    f.FileEdit()->setText(QString::fromStdString(other));
    f.FileNameChanged();
    EXPECT_EQ(f.FileEdit()->text().toStdString(), file);
    // Cancel put the old name back in the field, so the new one has to be entered again. The edit
    // is still unsaved, which brings the question a second time.
    f.FileEdit()->setText(QString::fromStdString(other));
    f.FileNameChanged();
    EXPECT_EQ(f.FileName(), other);
    EXPECT_EQ(Memo(f), "function performtest() { return 'Ok:other' }");
    EXPECT_EQ(p.prompt.asked.back().text, "Changes to the script have not been saved. Save now?");
}

TEST(ScriptForm, TrialRunsLogTheOutcomeAndTheErrorPosition) {
    nvtest::QtApp();
    PromptScope p;
    TScriptForm f;
    TScriptRec rec{};
    rec.Language = "JScript";
    rec.Timeout = 10000;
    // The text before the colon is the status and the rest is the reply, so 'Ok:' + (6 * 7) is
    // logged as "Reply: 42".
    rec.Script = "function performtest()\r\n{\r\n  return 'Ok:' + (6 * 7);\r\n}";
    std::string file;
    f.Begin(nullptr, rec, file);
    f.RunTest();
    EXPECT_NE(f.Log()->toPlainText().toStdString().find("Script executed"), std::string::npos) << f.Log()->toPlainText().toStdString();
    EXPECT_NE(f.Log()->toPlainText().toStdString().find("Reply: 42"), std::string::npos);
    EXPECT_FALSE(f.ErrorLabel()->isEnabled());

    // The operand missing after the plus sign is a syntax error on the third line.
    f.Memo()->setPlainText("function performtest()\n{\n  return 'Ok:' + ;\n}");
    f.RunTest();
    ASSERT_TRUE(f.ErrorKnown()) << f.Log()->toPlainText().toStdString();
    EXPECT_EQ(f.ErrorLine(), 3);
    EXPECT_TRUE(f.ErrorLabel()->isEnabled());
    // The column is read back from the form, so the test fixes the line and the label's format but
    // not the engine's column.
    EXPECT_EQ(f.ErrorLabel()->text().toStdString(), "Error at: 3/" + std::to_string(f.ErrorColumn()));
    f.ErrorLabel()->click();
    EXPECT_EQ(f.Memo()->textCursor().blockNumber(), 2);
    EXPECT_EQ(f.LinePanel()->text().toStdString(), " Line: 3 / 4");

    // VBScript gives its clear error, without a position.
    f.Language()->setCurrentIndex(0);
    // The position found by the run before must be cleared here, or the label would still lead to
    // a stale error.
    f.RunTest();
    EXPECT_FALSE(f.ErrorKnown());
    EXPECT_FALSE(f.ErrorLabel()->isEnabled());
    EXPECT_NE(f.Log()->toPlainText().toStdString().find("VBScript is not available on this system"), std::string::npos);
}

// The trial run ("Test") shows the hourglass while the script runs, and puts the cursor back after.
TEST(ScriptForm, TrialRunShowsTheHourglass) {
    nvtest::QtApp();
    PromptScope p;
    TScriptForm f;
    TScriptRec rec{};
    rec.Language = "JScript";
    rec.Timeout = 10000;
    // The loop keeps the script busy for 300 ms, long enough for the cursor to be seen while it
    // runs.
    rec.Script = "function performtest() { var end = Date.now() + 300; while (Date.now() < end) {} return 'Ok:slow'; }";
    std::string file;
    f.Begin(nullptr, rec, file);
    QPushButton* test = nullptr;
    for (QPushButton* b : f.findChildren<QPushButton*>())
        if (b->text() == "Test") test = b;
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(nvtest::HourglassSeenDuring([&] { test->click(); }));
    // Both the program's own depth counter and Qt's override cursor must be back, since one could
    // be restored without the other.
    EXPECT_EQ(nv::WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(f.Log()->toPlainText().toStdString().find("Reply: slow"), std::string::npos);
}
