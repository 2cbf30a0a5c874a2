// The options dialog against tessaly.ini read by an independent INI reader (Python's configparser):
// the defaults without a file, every key after "Ok", the separators and folders as stored, and the
// restart message only for a changed date or time format.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QCheckBox>
#include <QTest>
#include <filesystem>

#include "analyzer/ui/options_form.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/paste_keys.h"
#include "tests/support/program_on_path.h"
#include "tests/support/qt_app.h"

using namespace nv;
using namespace nv::tessaly;

namespace {

// Drives the options dialog directly through its controls and compares the outcome in three
// places: the shared AnalyzerSettings, the prompt messages the fixture records, and tessaly.ini as
// Python reads it back. The usual path is to construct the form, change controls, call
// StoreSettings and then look at the results. The dialog's colour chooser is a static hook that
// outlives a form, so the fixture saves it before each test and puts it back afterwards. Tests
// that paste or press keys go through the visible page, so they select it with ShowPage first.
class OptionsFormTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        // Widgets cannot be constructed before a QApplication exists, so this comes ahead of
        // anything a test builds.
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
        savedAskColor_ = TOptionsForm::AskColor;
    }
    void TearDown() override {
        TOptionsForm::AskColor = savedAskColor_;
        AnalyzerFixture::TearDown();
    }
    std::function<bool(TColor&)> savedAskColor_;
    // The keys of tessaly.ini's section as "key=value" lines, read by configparser.
    std::string IniSection(const std::string& section) {
        // RawConfigParser leaves "%" in values alone, strict=False accepts repeated keys, and
        // replacing optionxform keeps the case of the keys, which configparser would otherwise
        // lower. A section missing from the file raises KeyError in the script.
        return nvtest::DebianPython(
            "import configparser, sys\nc = configparser.RawConfigParser(strict=False)\nc.optionxform = str\n"
            "c.read(sys.argv[1])\nfor k, v in c[sys.argv[2]].items(): print(k + '=' + v)",
            home.File("tessaly.ini") + " '" + section + "'");
    }
};

TEST_F(OptionsFormTest, DefaultsWithoutAFileAndEveryKeyAfterOk) {
    LoadAnalyzerSettings();
    TOptionsForm form;
    // The colours are compared as decimal numbers, as the file holds them: 8388608 is 0x800000,
    // 16776960 is 0xFFFF00 and 255 is 0x0000FF.
    EXPECT_EQ(form.WindowColor->Value(), 8388608u);
    EXPECT_EQ(form.TextColor->Value(), 16776960u);
    EXPECT_EQ(form.BadLineColor->Value(), 255u);
    EXPECT_EQ(form.YGrids->value(), 6);
    EXPECT_TRUE(form.ShowToolBar->isChecked());
    EXPECT_FALSE(form.ShowGrids->isChecked());
    EXPECT_FALSE(form.UseFixedFormats->isChecked());
    EXPECT_FALSE(form.DateFormat->isEnabled());
    EXPECT_EQ(form.ChartColors[1]->Value(), 12632256u);
    EXPECT_EQ(form.ChartColors[6]->Value(), 65535u);
    EXPECT_TRUE(form.UseMacros->isChecked());
    EXPECT_TRUE(form.DefRepFolder->text().isEmpty());
    nvtest::SaveShot(form, "tessaly_options_interface");
    form.ShowPage(1);
    nvtest::SaveShot(form, "tessaly_options_chart");
    form.ShowPage(2);
    nvtest::SaveShot(form, "tessaly_options_reports");

    // No control has been touched, so this writes the defaults, and the unchanged formats must
    // raise no restart message.
    form.StoreSettings();
    EXPECT_TRUE(Messages().empty());
    const std::string quillet = IniSection("Quillet");
    // An entry ending in "=" only has to be present, whatever its value. The others are searched
    // with a newline appended, so "GrWinYGrids=6" would not be satisfied by "GrWinYGrids=60".
    for (const char* key : {"DefRepFolder=", "RepImagesFolder=", "RepFolderUseMacros=1", "WindowColor=8388608",
                            "TextColor=16776960", "BadLineColor=255", "GoodLineColor=16776960", "GrWinYGrids=6",
                            "GrWinXGrids=6", "ShowToolBar=1", "ShowLogPane=1", "ShowChart=1", "ShowLogAnGrids=0",
                            "GrBgColor=8388608", "GrGridColor=12632256", "GrAliveColor=16776960", "GrDeadColor=255",
                            "GrTextColor=16777215", "GrTitleColor=16777215", "GrUnknownColor=65535",
                            "GrOtherTestsColor=12632256"})
        EXPECT_NE(quillet.find(std::string(key) + (std::string(key).back() == '=' ? "" : "\n")), std::string::npos) << key;
    const std::string colors = IniSection("RepColors");
    for (int i = 0; i < kReportColorCount; ++i) {
        // The "=" straight after the index keeps "Foreground1" from matching "Foreground10".
        EXPECT_NE(colors.find("Foreground" + std::to_string(i) + "=16777215"), std::string::npos);
        EXPECT_NE(colors.find("Background" + std::to_string(i) + "=8388608"), std::string::npos);
    }
    const std::string fixed = IniSection("FixedFormats");
    for (const char* key : {"UseFixedFormats=0", "FixedDateFormat=", "FixedTimeFormat=", "DateSeparator=", "TimeSeparator="})
        EXPECT_NE(fixed.find(key), std::string::npos) << key;
}

TEST_F(OptionsFormTest, FormatsAndFoldersAsStored) {
    TOptionsForm form;
    form.UseFixedFormats->setChecked(true);
    form.DateFormat->setCurrentText("yyyy-MM-dd");
    form.TimeFormat->setCurrentText("HH:mm:ss");
    // The quotes are dropped and a trailing "/" is added, giving img/, and the path stays
    // relative. The report folder below is instead made absolute against the current directory and
    // gets no trailing "/".
    form.RepImagesFolder->setText("\"img\"");
    form.DefRepFolder->setText("reports");
    form.StoreSettings();
    EXPECT_EQ(AnalyzerSettings().DateSeparator, '-');
    EXPECT_EQ(AnalyzerSettings().TimeSeparator, ':');
    EXPECT_EQ(AnalyzerSettings().RepImagesFolder, "img/");
    EXPECT_EQ(AnalyzerSettings().DefRepFolder, (std::filesystem::current_path() / "reports").string());
    // Date and time formats both changed, yet only one message is expected.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "In order to apply changes to the Date && Time formats, Quillet must be restarted");
    // The separator is stored as its decimal character code: '-' is 45.
    EXPECT_NE(IniSection("FixedFormats").find("DateSeparator=45"), std::string::npos);
    EXPECT_NE(IniSection("Quillet").find("RepImagesFolder=img/"), std::string::npos);

    // Absolute folders keep their leading "/"; an empty one stays empty.
    EXPECT_EQ(NormalizeImagesFolder("/srv/img"), "/srv/img/");
    EXPECT_EQ(NormalizeImagesFolder(""), "");
}

// The folders and fixed formats are INI values, which have no bound: a 70,000-character paste into each
// reaches tessaly.ini whole.
TEST_F(OptionsFormTest, ALongPasteIntoEachTextFieldIsStoredWhole) {
    TOptionsForm form;
    form.show();
    // The format fields are disabled while this box is clear, and a disabled field would not take
    // the paste.
    form.UseFixedFormats->setChecked(true);
    const struct {
        QWidget* field;
        QChar c;
        const char* section;
        const char* key;
    } rows[] = {{form.DefRepFolder, 'd', "Quillet", "DefRepFolder"},
                {form.RepImagesFolder, 'i', "Quillet", "RepImagesFolder"},
                {form.DateFormat, 'y', "FixedFormats", "FixedDateFormat"},
                {form.TimeFormat, 'h', "FixedFormats", "FixedTimeFormat"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // The folder fields are on page 2 and the format fields on page 0. The field's page has to
        // be showing before the paste.
        form.ShowPage(row.field == form.DefRepFolder || row.field == form.RepImagesFolder ? 2 : 0);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        nvtest::PasteIntoField(row.field, QString(70000, row.c));
        EXPECT_EQ(nvtest::LineText(row.field).size(), 70000);
    }
    form.StoreSettings();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const std::string section = IniSection(row.section);
        const std::string run(70000, static_cast<char>(row.c.unicode()));
        const size_t at = section.find(std::string(row.key) + "=");
        ASSERT_NE(at, std::string::npos);
        // The value ends at the newline print() adds. Were there none, npos - at would still be a
        // huge count, which substr cuts to the rest of the string.
        const size_t end = section.find('\n', at);
        const std::string value = section.substr(at, end - at);
        // The run is searched for, not compared with the whole value, because the value still
        // carries its key and a folder gains a path in front or a "/" behind.
        EXPECT_NE(value.find(run), std::string::npos) << value.size() << " characters";
        // One character more than was pasted must not be found, so the run is exactly 70,000 long.
        EXPECT_EQ(value.find(run + static_cast<char>(row.c.unicode())), std::string::npos);
    }
}

TEST_F(OptionsFormTest, AChartColourChangeNeedsNoRestart) {
    TOptionsForm form;
    // Stands in for the colour dialog: it writes the choice through the reference, and returning
    // true accepts it.
    TOptionsForm::AskColor = [](TColor& c) {
        c = 0x00FF00;
        return true;
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the widget, so the form need not be shown. Entry 3 of ChartColors
    // is the one stored as GrDeadColor.
    QApplication::sendEvent(form.ChartColors[3], &press);
    form.StoreSettings();
    EXPECT_EQ(AnalyzerSettings().GrDeadColor, 0x00FF00u);
    EXPECT_TRUE(Messages().empty());

    // A right click on a report label sets the background of its colour index; the panel asks whether
    // the table cells follow, the header cells (index 2) excepted.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(form.ReportPreview->findChildren<QLabel*>().at(3), &right);
    EXPECT_EQ(form.ReportColors[3].Background, 0x00FF00u);
    TOptionsForm::AskColor = [](TColor& c) {
        c = 0x123456;
        return true;
    };
    // Queued before the click, since the panel asks its question while handling the press.
    prompt.answers.push_back(mrYes);
    // A left press on the panel itself sets the background of index 0. After Yes, index 5 follows,
    // while index 2 keeps its default 8388608.
    QApplication::sendEvent(form.ReportPreview, &press);
    EXPECT_EQ(form.ReportColors[0].Background, 0x123456u);
    EXPECT_EQ(form.ReportColors[5].Background, 0x123456u);
    EXPECT_EQ(form.ReportColors[2].Background, 8388608u);
    form.StoreSettings();
    // The file holds decimal, so 0x123456 is looked for as 1193046.
    EXPECT_NE(IniSection("RepColors").find("Background5=" + std::to_string(0x123456)), std::string::npos);
}


TEST_F(OptionsFormTest, F1OpensTheHelpTopicOfThePageShown) {
    // Stands in for xdg-open and records its arguments, so no real browser starts.
    nvtest::RecordingProgramOnPath opener(home.File(""), "xdg-open");
    std::filesystem::create_directories(home.File("help/HTML/ql"));
    Write("help/HTML/ql/index.htm", "<html/>");
    TOptionsForm form;
    form.show();
    const char* const kTopics[] = {"#opt_interface", "#opt_chart", "#opt_rep"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Clears the previous page's call, so the comparison below sees only what this key press
        // opened.
        opener.Forget();
        form.ShowPage(page);
        // The key goes to the page widget, not the form. For page 1 the recorded address must end
        // in index.htm#opt_chart.
        QTest::keyClick(form.Pages->currentWidget(), Qt::Key_F1);
        EXPECT_EQ(opener.Args(), "file://" + home.File("help/HTML/ql/index.htm") + kTopics[page] + "\n");
    }
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
