// The main window over real logs written by the monitor's own writers, offscreen: loading, appending and
// refreshing, the selected test's pane and chart, the filter, erasing a line and sorting; where Load opens.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QDir>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QUrl>
#include <QPrinter>
#include <sstream>
#include <QElapsedTimer>
#include <QScreen>
#include <QTreeView>
#include <filesystem>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "analyzer/analyzer_session.h"
#include "analyzer/ui/filter_form.h"
#include "analyzer/ui/log_form.h"
#include "analyzer/ui/options_form.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "widgets/monitor_chart.h"
#include "widgets/printing.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/window_activation.h"
#include "tests/support/qt_app.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_input.h"
#include "tests/support/qt_wait.h"
#include "tests/support/settled_names.h"
#include "tests/analyzer/ui/test_list_view.h"

using namespace nv;
using namespace nv::tessaly;
using nvtest::At;
using nvtest::TLogEntry;

namespace {

const std::vector<TLogEntry> kFirstLog = {
    {At(2026, 3, 2, 10, 0, 0), "", "", "", "", "Monitoring started"},
    {At(2026, 3, 2, 10, 0, 5), "gateway", "Host is alive", "15 ms", "Ping", ""},
    {At(2026, 3, 2, 10, 0, 7), "files", "Ok", "70000 Kb", "Disk", ""},
    {At(2026, 3, 2, 10, 30, 5), "gateway", "No answer", "", "Ping", ""},
    {At(2026, 3, 2, 10, 30, 7), "files", "Ok", "30000 Kb", "Disk", ""},
    {At(2026, 3, 3, 11, 0, 5), "gateway", "Host is alive", "12 ms", "Ping", ""},
    {At(2026, 3, 4, 11, 0, 5), "gateway", "Host is alive", "30 ms", "Ping", ""},
};
const std::vector<TLogEntry> kSecondLog = {
    {At(2026, 3, 5, 9, 0, 0), "", "", "", "", "Monitoring started"},
    {At(2026, 3, 5, 9, 0, 5), "mail", "Ok", "40 ms", "SMTP", ""},
    {At(2026, 3, 5, 9, 30, 5), "mail", "Ok", "20 ms", "SMTP", ""},
};

class LogFormTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
        first = Write("first.txt", nvtest::TextLogOf(kFirstLog));
        second = Write("second.txt", nvtest::TextLogOf(kSecondLog));
        form = std::make_unique<TLogForm>(session);
        form->resize(1000, 600);
        form->show();
    }
    void TearDown() override {
        form.reset();
        AnalyzerFixture::TearDown();
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < nvtest::ViewRows(form->ListView1); ++i) out.push_back(nvtest::ViewText(form->ListView1, i, 0));
        return out;
    }
    void Select(const std::string& caption) {
        for (int i = 0; i < nvtest::ViewRows(form->ListView1); ++i)
            if (nvtest::ViewText(form->ListView1, i, 0) == caption) nvtest::SetCurrentRow(form->ListView1, i);
    }
    QStringList MemoLines() const { return form->LogMemo->toPlainText().split('\n'); }

    TAnalyzerSession session{LogStorage()};
    std::unique_ptr<TLogForm> form;
    std::string first, second;
};

TEST_F(LogFormTest, AppendRefusesALoadedFileAndRefreshDropsADeletedOne) {
    form->LoadFile(first, true);
    EXPECT_EQ(form->windowTitle().toStdString(), "Quillet - " + first);
    // The status panel showed the load, then the analysis of its tests, and is hidden again.
    EXPECT_EQ(form->StatusPanel->Label1->text().toStdString(), "Analyzing ..");
    // The first row is selected and shown once the load is over.
    EXPECT_TRUE(form->LogMemo->toPlainText().contains("Monitoring started"));
    EXPECT_FALSE(form->StatusPanel->isVisible());
    EXPECT_EQ(LogStorage().Progress, nullptr);
    EXPECT_TRUE(form->RefreshAction->isEnabled());
    // The same name in other letters is the same file.
    std::string upper = first;
    upper.replace(upper.size() - 3, 3, "TXT");
    form->AppendFile(upper);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "File \"" + upper + "\" already loaded");
    EXPECT_EQ(session.LoadedFiles.size(), 1u);

    form->AppendFile(second);
    EXPECT_EQ(form->windowTitle().toStdString(), "Quillet - 2 files loaded");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"-- SysLog --", "files", "gateway", "mail"}));
    nvtest::SaveShot(*form, "tessaly_main_window");
    // The log beside the pictures, for scripts/screenshot_tessaly to open.
    if (const char* shots = std::getenv("NORVANE_UI_SHOTS"))
        std::filesystem::copy_file(first, std::string(shots) + "/tessaly_sample.txt", std::filesystem::copy_options::overwrite_existing);

    std::filesystem::remove(first);
    form->RefreshLogs();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[1].find("first.txt"), std::string::npos) << Messages()[1];
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{second});
    EXPECT_EQ(form->windowTitle().toStdString(), "Quillet - " + second);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"-- SysLog --", "mail"}));
}

TEST_F(LogFormTest, SelectedTestFillsThePaneAndTheChart) {
    form->LoadFile(first, true);
    Select("gateway");
    const QStringList lines = MemoLines();
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0].toStdString(), "Test: gateway");
    EXPECT_EQ(lines[1].toStdString(), "Method: Ping");
    EXPECT_EQ(lines[2].toStdString(), "");
    EXPECT_TRUE(lines[3].contains("15 ms"));
    // Max 30: no scaling; the empty reply is far below the scale and marked, with its neighbours, on line 2.
    EXPECT_EQ(form->YQMonitor1->MaxValue(), 31);
    EXPECT_EQ(form->YQMonitor1->Samples(1), (std::vector<int32_t>{15, -124, 12, 30}));
    EXPECT_EQ(form->YQMonitor1->Samples(2), (std::vector<int32_t>{0, 0, 0, -124}));
    nvtest::SaveShot(*form, "tessaly_main_window_gateway");

    Select("files");
    EXPECT_EQ(form->YQMonitor1->MaxValue(), 71);
    EXPECT_EQ(form->YQMonitor1->Samples(1), (std::vector<int32_t>{70, 30}));

    Select("-- SysLog --");
    EXPECT_EQ(MemoLines().size(), 1);
    EXPECT_TRUE(MemoLines()[0].contains("Monitoring started"));
}

TEST_F(LogFormTest, ChartPaneOfARowWithoutAMaximum) {
    form->LoadFile(first, true);
    const TLogList& list = *LogStorage().Item(LogStorage().FindTest("gateway", "Ping"));
    TYQMonitor chart;
    FillChartPane(LogStorage(), list, "", chart);
    EXPECT_EQ(chart.MaxValue(), 10);
    EXPECT_EQ(chart.ListSize(), 2);
    EXPECT_TRUE(chart.Samples(1).empty());
    EXPECT_EQ(chart.Samples(2), (std::vector<int32_t>{0, 0}));
}

TEST_F(LogFormTest, FilterDialogRefusesFromAfterTo) {
    TFilterForm filter;
    filter.SetValues(true, 0, 0);
    filter.FromEdit->setText("04/03/2026");
    filter.ToEdit->setText("02/03/2026");
    nvtest::SaveShot(filter, "tessaly_filter");
    EXPECT_FALSE(filter.TryAccept());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Warning: \"From\" date cannot be greater than \"To\" date");
    filter.ToEdit->clear();  // an open bound
    EXPECT_TRUE(filter.TryAccept());
    EXPECT_EQ(filter.From(), EncodeDate(2026, 3, 4));
    EXPECT_EQ(filter.To(), 0);

    // All records chosen: nothing is refused, and the dates typed are kept for next time (one that does
    // not read as a date keeps the one offered).
    TFilterForm all;
    all.SetValues(false, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 9));
    all.FromEdit->setText("05/03/2026");
    all.ToEdit->setText("no date");
    const size_t said = Messages().size();
    EXPECT_TRUE(all.TryAccept());
    EXPECT_EQ(Messages().size(), said);
    EXPECT_FALSE(all.RangeChosen());
    EXPECT_EQ(all.From(), EncodeDate(2026, 3, 5));
    EXPECT_EQ(all.To(), EncodeDate(2026, 3, 9));
}

// The filter dialog offers the dates of its last OK, whichever choice it made; the toolbar holds the
// window's seven buttons in their order (printing is in the File menu and the panes' pop-up menu).
TEST_F(LogFormTest, TheFilterRemembersItsDatesAndTheToolbarHoldsItsButtons) {
    form->LoadFile(first, true);
    form->ApplyFilterChoice(true, EncodeDate(2026, 3, 3), 0);
    EXPECT_TRUE(FilterActive);
    form->ApplyFilterChoice(false, EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 4));
    EXPECT_FALSE(FilterActive);
    EXPECT_EQ(session.FilterFrom, EncodeDate(2026, 3, 2));
    EXPECT_EQ(session.FilterTo, EncodeDate(2026, 3, 4));
    // Offered again and taken unchanged, the range turns the filter on.
    form->ApplyFilterChoice(true, session.FilterFrom, session.FilterTo);
    EXPECT_TRUE(FilterActive);
    EXPECT_EQ(session.Store.DateFrom, EncodeDate(2026, 3, 2));

    QStringList buttons;
    for (QAction* a : form->Panel1->actions())
        if (!a->isSeparator()) buttons << QString(a->text()).remove('&').remove("...");
    EXPECT_EQ(buttons, QStringList({"Load", "Refresh", "Filter", "Full screen chart", "Report Manager", "Options", "Help"}));
}

TEST_F(LogFormTest, EraseLineWithTheFilterOnRemovesTheRecordShown) {
    form->LoadFile(first, true);
    form->ApplyFilterChoice(true, EncodeDate(2026, 3, 3), 0);
    EXPECT_TRUE(FilterActive);
    EXPECT_TRUE(form->FilterAction->isChecked());
    Select("gateway");
    QStringList lines = MemoLines();
    ASSERT_EQ(lines.size(), 5);  // two in range
    EXPECT_TRUE(lines[3].contains("12 ms"));
    form->EraseLine(3);
    const TLogList& list = *LogStorage().Item(LogStorage().FindTest("gateway", "Ping"));
    ASSERT_EQ(list.Count(), 5);
    for (int i = 2; i < list.Count(); ++i) EXPECT_EQ(std::string(list[i]).find("12 ms"), std::string::npos);
    EXPECT_EQ(MemoLines().size(), 4);
    EXPECT_EQ(nvtest::CurrentText(form->ListView1, 7), "30");
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 3);

    // The pane menu: erase only on a result line of the text pane, find only for the text panes.
    form->PreparePaneMenu(form->LogMemo);
    EXPECT_TRUE(form->EraseItem->isVisible());
    EXPECT_TRUE(form->EraseItem->isEnabled());
    EXPECT_EQ(form->PrintItem->text().toStdString(), "&Print...");
    form->LogMemo->setTextCursor(QTextCursor(form->LogMemo->document()->findBlockByNumber(1)));
    form->PreparePaneMenu(form->LogMemo);
    EXPECT_FALSE(form->EraseItem->isEnabled());
    form->PreparePaneMenu(form->YQMonitor1);
    EXPECT_EQ(form->PrintItem->text().toStdString(), "&Print image...");
    EXPECT_FALSE(form->FindItem->isVisible());
    EXPECT_FALSE(form->EraseItem->isVisible());
    form->PreparePaneMenu(form->ListView1);
    EXPECT_TRUE(form->FindItem->isVisible());
    EXPECT_FALSE(form->EraseItem->isVisible());

    // Headings, and the filter off again shows every record.
    form->EraseLine(1);
    EXPECT_EQ(list.Count(), 5);
    form->ApplyFilterChoice(false, 0, 0);
    EXPECT_FALSE(FilterActive);
    Select("files");
    Select("gateway");
    EXPECT_EQ(MemoLines().size(), 6);
}

TEST_F(LogFormTest, TwoClicksOnAliveTimePutTheSystemRowLast) {
    form->LoadFile(first, true);
    form->ListView1->header()->sectionClicked(3);
    form->ListView1->header()->sectionClicked(3);
    EXPECT_EQ(Captions().back(), "-- SysLog --");
    EXPECT_EQ(nvtest::HeaderText(form->ListView1, 3), "Alive time >>");
    EXPECT_EQ(nvtest::HeaderText(form->ListView1, 0), "Test");
}

TEST(TessalySupportMail, NamesTheProgramVersionAndKernelRelease) {
    struct utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    const std::string mail = SupportMailAddress();
    EXPECT_EQ(mail.rfind("mailto:", 0), 0u) << mail;
    const QString subject = QUrl::fromPercentEncoding(QByteArray::fromStdString(mail.substr(mail.find("?subject=") + 9)));
    EXPECT_EQ(subject.toStdString(), std::string("Quillet 4.03 (Linux ") + u.release + ")");
}

TEST_F(LogFormTest, ViewMenuSwitchesPanesAndSavesTheSettings) {
    QMenu* view = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->text() == "&View") view = a->menu();
    ASSERT_NE(view, nullptr);
    for (QAction* a : view->actions())
        if (a->text() == "Chart pane") a->trigger();
    EXPECT_FALSE(form->YQMonitor1->isVisible());
    EXPECT_FALSE(AnalyzerSettings().ShowChart);
    EXPECT_FALSE(TIniFile(AnalyzerIniPath()).ReadBool("Quillet", "ShowChart", true));
    EXPECT_TRUE(form->LogMemo->isVisible());
    // Colours and grid lines come from the settings.
    AnalyzerSettings().WindowColor = 0x0000FF;
    form->ApplyViewSettings();
    EXPECT_EQ(form->LogMemo->palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST_F(LogFormTest, SelectTestFindsTheRowOrNamesTheLoadedFiles) {
    form->LoadFile(first, true);
    form->SelectTest("gateway", "Ping");
    EXPECT_EQ(nvtest::CurrentText(form->ListView1, 0), "gateway");
    form->SelectTest("gateway", "ping");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Sorry, no log data avilable for this test (logfile: " + first + ")");
}

// The window started with (or handed) a log that is no regular file names it so and loads nothing: a
// FIFO is never waited on, a device never read.
TEST_F(LogFormTest, ALogThatIsNoRegularFileIsNamedSo) {
    ASSERT_EQ(::mkfifo(home.File("pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(home.File("folder.htm"));
    for (const std::string& path : {home.File("pipe.txt"), home.File("folder.htm"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        prompt.asked.clear();
        form.reset();
        TAnalyzerSession fresh(LogStorage());
        auto next = std::make_unique<TLogForm>(fresh);
        next->FirstLog = path;
        next->FirstActivation();
        EXPECT_EQ(Messages(), std::vector<std::string>{"File \"" + path + "\" is not a regular file"});
        EXPECT_TRUE(fresh.LoadedFiles.empty());
        EXPECT_EQ(fresh.Caption, "Quillet");
    }
}

TEST_F(LogFormTest, FirstActivationLoadsTheLogAndSelectsTheTest) {
    form.reset();
    form = std::make_unique<TLogForm>(session);
    form->FirstLog = first;
    form->FirstTest = "files";
    form->FirstMethod = "Disk";
    form->FirstActivation();
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{first});
    EXPECT_EQ(nvtest::CurrentText(form->ListView1, 0), "files");
    // Closing saves the layout and the latest log for the next run.
    form->close();
    // Started with two empty quoted parameters: the log is loaded and no test is looked for.
    form.reset();
    TAnalyzerSession fresh(LogStorage());
    auto next = std::make_unique<TLogForm>(fresh);
    next->FirstLog = first;
    next->FirstActivation();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(nvtest::CurrentText(next->ListView1, 0), "-- SysLog --");
    next.reset();
    {
        const TIniFile ini(AnalyzerIniPath());
        EXPECT_EQ(ini.ReadString("LogViewer", "LatestLog", ""), first);
    }
}

}  // namespace

namespace {

std::vector<TLogEntry> ManyTests(int count) {
    std::vector<TLogEntry> entries;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 2; ++k)
            entries.push_back({At(2026, 3, 2 + k, 10, i % 60, 0), "t" + std::to_string(100 + i), "Ok", std::to_string(5 + k) + " ms", "Ping", ""});
    return entries;
}

QMenu* MenuOf(QMainWindow& window, const char* title) {
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

QAction* ItemOf(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// A test far down a long list, selected by name or found with Find, is scrolled into view and selected.
TEST_F(LogFormTest, ATestSelectedOrFoundFarDownTheListIsScrolledIntoView) {
    form->LoadFile(Write("many.txt", nvtest::TextLogOf(ManyTests(400))), true);
    QTreeView* view = form->ListView1;
    ASSERT_EQ(nvtest::ViewRows(view), 401);
    const auto inView = [&](int row) { return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0))); };
    EXPECT_FALSE(inView(351));
    form->SelectTest("t450", "Ping");
    ASSERT_EQ(nvtest::CurrentText(view, 0), "t450");
    EXPECT_EQ(nvtest::SelectedRow(view), 351);
    EXPECT_TRUE(inView(351));
    EXPECT_EQ(MemoLines().value(0), "Test: t450");

    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    view->setFocus();
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        w->findChild<QComboBox*>("FindText")->setEditText("t120");
        w->findChild<QPushButton*>("FindBtn")->click();
    });
    form->FindItem->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(nvtest::SelectedRow(view), 21);
    EXPECT_TRUE(inView(21));
    EXPECT_EQ(MemoLines().value(0), "Test: t120");
}

// The selected test stays selected, and shown, when the list is rebuilt by a refresh or a filter change
// and when it is sorted, though its row moves.
TEST_F(LogFormTest, TheSelectedTestStaysSelectedAcrossRefreshFilterAndSort) {
    form->LoadFile(first, true);
    form->AppendFile(second);
    Select("gateway");
    QTreeView* view = form->ListView1;
    using Order = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void()> change;
        Order order;
    } cases[] = {
        {"refresh", [&] { form->RefreshLogs(); }, {"-- SysLog --", "files", "gateway", "mail"}},
        {"filter", [&] { form->ApplyFilterChoice(true, At(2026, 3, 2), At(2026, 3, 5, 23, 59)); }, {"-- SysLog --", "files", "gateway", "mail"}},
        {"sort by name, descending", [&] { form->SortByColumn(0); }, {"mail", "gateway", "files", "-- SysLog --"}},
        {"sort by Max, descending", [&] { form->SortByColumn(7); }, {"files", "mail", "gateway", "-- SysLog --"}},
        {"sort by Max", [&] { form->SortByColumn(7); }, {"-- SysLog --", "gateway", "mail", "files"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_EQ(Captions(), c.order);
        const int row = static_cast<int>(std::find(c.order.begin(), c.order.end(), "gateway") - c.order.begin());
        EXPECT_EQ(nvtest::SelectedRow(view), row);
        EXPECT_EQ(nvtest::CurrentText(view, 0), "gateway");
        EXPECT_EQ(MemoLines().value(0), "Test: gateway");
        EXPECT_TRUE(form->FullChartAction->isEnabled());
    }
}

// Ctrl+P with the test list active prints its rows as the view shows them, captions with the sort mark.
TEST_F(LogFormTest, PrintingTheTestListPrintsItsRows) {
    const std::string pdf = home.File("list.pdf");
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    form->LoadFile(first, true);
    form->SortByColumn(0);  // name, descending
    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    form->ListView1->setFocus();
    nvtest::ModalDriver driver;
    QString caption;
    driver.Then([&](QWidget* w) {
        caption = w->windowTitle();
        qobject_cast<QDialog*>(w)->accept();
    });
    QTest::keyClick(form->ListView1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(caption, "Print  [Quillet]");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The text as pdftotext reads it, the font's "fi" ligature spelt out.
    std::string all = nvtest::RunTool("pdftotext -layout '" + pdf + "' -");
    for (size_t p = all.find("\xEF\xAC\x81"); p != std::string::npos; p = all.find("\xEF\xAC\x81", p)) all.replace(p, 3, "fi");
    std::istringstream text(all);
    std::vector<std::string> words;
    for (std::string line; std::getline(text, line);) {
        std::istringstream in(line);
        std::string first;
        if (in >> first) words.push_back(first);
    }
    // The first word of each printed line: the header, then the rows in the view's order.
    EXPECT_EQ(words, (std::vector<std::string>{"Test", "gateway", "files", "--"})) << all;
    EXPECT_NE(all.find("Test >>"), std::string::npos) << all;
    EXPECT_NE(all.find("Alive time"), std::string::npos) << all;
    EXPECT_NE(all.find("Disk"), std::string::npos) << all;
    // The figures in Kb as the log counts them, not rounded into a unit text.
    EXPECT_NE(all.find("50000"), std::string::npos) << all;
    EXPECT_NE(all.find("70000"), std::string::npos) << all;
    EXPECT_EQ(all.find(" Mb"), std::string::npos) << all;
    EXPECT_NE(all.find("2 days 01:00"), std::string::npos) << all;
}

// The list's column widths are kept in the layout file and given back to the next window.
TEST_F(LogFormTest, ColumnWidthsAreSavedAndRestored) {
    form->ListView1->setColumnWidth(0, 211);
    form->ListView1->setColumnWidth(3, 57);
    form->close();
    form.reset();
    {
        const TIniFile ini(AnalyzerIniPath());
        EXPECT_EQ(ini.ReadInteger("LogViewer", "Column0Width", 0), 211);
        EXPECT_EQ(ini.ReadInteger("LogViewer", "Column3Width", 0), 57);
    }
    form = std::make_unique<TLogForm>(session);
    form->LoadFile(first, true);
    EXPECT_EQ(form->ListView1->columnWidth(0), 211);
    EXPECT_EQ(form->ListView1->columnWidth(3), 57);
    EXPECT_EQ(form->ListView1->model()->columnCount(), 8);
}

TEST_F(LogFormTest, ARebuildAfterAFilterChangeShowsTheAnalysisAndItsProgress) {
    // Records sorted by time as a log holds them.
    std::vector<TLogEntry> entries = ManyTests(40);
    std::stable_sort(entries.begin(), entries.end(), [](const TLogEntry& a, const TLogEntry& b) { return a.Time < b.Time; });
    form->LoadFile(Write("many.txt", nvtest::TextLogOf(entries)), true);
    ASSERT_EQ(nvtest::ViewRows(form->ListView1), 41);
    // What the status panel and the cursor show whenever the rebuild lets the window work.
    struct TSeen {
        bool Visible;
        std::string Label;
        int Value;
        int Rows;
        bool PaneEmpty;
        bool Hourglass;
    };
    std::vector<TSeen> seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        seen.push_back({form->StatusPanel->isVisible(), form->StatusPanel->Label1->text().toStdString(), form->StatusPanel->ProgressBar->value(),
                        nvtest::ViewRows(form->ListView1), form->LogMemo->toPlainText().isEmpty(),
                        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor});
        if (seen.size() == 20) nvtest::SaveShot(*form, "tessaly_analyzing");
    });
    for (const bool range : {true, false}) {  // the filter switched on, then off
        SCOPED_TRACE(range);
        seen.clear();
        probe.start();
        form->ApplyFilterChoice(range, At(2026, 3, 2), At(2026, 3, 2, 23, 59));
        probe.stop();
        EXPECT_EQ(FilterActive, range);
        ASSERT_GE(seen.size(), 39u);  // after each test's row
        for (const auto& s : seen) {
            EXPECT_TRUE(s.Visible);
            EXPECT_EQ(s.Label, "Analyzing ..");
            // The old rows went first: nothing of them is shown while the new ones are made.
            EXPECT_EQ(s.Rows, 0);
            EXPECT_TRUE(s.PaneEmpty);
            EXPECT_TRUE(s.Hourglass);
        }
        std::vector<int> values;
        for (const auto& s : seen) values.push_back(s.Value);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_LT(values.front(), 100);
        EXPECT_GT(values.back(), 900);  // of 1000
        EXPECT_FALSE(form->StatusPanel->isVisible());
        EXPECT_FALSE(session.Busy);
        // One record a test in the range: no period.
        Select("t120");
        EXPECT_EQ(nvtest::CurrentText(form->ListView1, 2).empty(), range);
    }
}

// A filter chosen in the dialog as an operator does, over a list of more tests than are made one at a
// time (they are then made on several threads): every test keeps its row, in the order of names and then
// methods, with the period, reply figures and shares that Python reads from that day's records in the
// log file; the selected test stays selected and shown, and a sort by Max that follows orders the new
// figures with the test still selected.
TEST_F(LogFormTest, AFilterOverManyTestsShowsWhatPythonReadsFromTheLogForThatDay) {
    const std::string log = Write("days.txt", nvtest::TextLogOf(nvtest::ThreeDaysOfManyTests(12000)));
    form->LoadFile(log, true);
    QTreeView* view = form->ListView1;
    ASSERT_EQ(nvtest::ViewRows(view), 12001);
    nvtest::SetCurrentRow(view, 7000);
    const std::string name = nvtest::CurrentText(view, 0), method = nvtest::CurrentText(view, 1);
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* filter = qobject_cast<TFilterForm*>(w);
        ASSERT_NE(filter, nullptr);
        filter->RangeButton->click();
        filter->FromEdit->setText("03/03/2026");
        filter->ToEdit->setText("03/03/2026");
        filter->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    form->FilterAction->trigger();
    ASSERT_TRUE(driver.Done());
    EXPECT_TRUE(FilterActive);
    EXPECT_TRUE(form->FilterAction->isChecked());

    const std::vector<std::string> want =
        nv::TextLines(nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/filtered_rows.py"), "'" + log + "' 2026-03-03"));
    ASSERT_EQ(static_cast<int>(want.size()) + 1, nvtest::ViewRows(view));
    EXPECT_EQ(nvtest::ViewText(view, 0, 0), "-- SysLog --");
    auto cells = [](const std::string& row) {
        std::vector<std::string> c(1);
        for (char ch : row) {
            if (ch == '|')
                c.emplace_back();
            else
                c.back().push_back(ch);
        }
        return c;
    };
    size_t differ = 0, withFigures = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::vector<std::string> exp = cells(want[i]);
        ASSERT_EQ(exp.size(), 8u) << want[i];
        // Python's fields: name, method, period, average, min, max, alive, dead.
        constexpr int kColumnOf[] = {0, 1, 2, 5, 6, 7, 3, 4};
        std::string got, wanted;
        for (size_t k = 0; k < 6; ++k) {
            got += nv::Trim(nvtest::ViewText(view, static_cast<int>(i) + 1, kColumnOf[k])) + "|";
            wanted += exp[k] + "|";
        }
        // The shares to their last digit (Python sums the intervals in another order).
        for (size_t k : {6, 7}) {
            const std::string share = nvtest::ViewText(view, static_cast<int>(i) + 1, kColumnOf[k]);
            const std::string& expected = exp[k];
            const bool close = share.empty() == expected.empty() && (expected.empty() || std::abs(std::stod(share) - std::stod(expected)) < 0.011);
            got += close ? expected : share;
            wanted += expected;
        }
        if (got != wanted && ++differ < 5) ADD_FAILURE() << "row " << i + 1 << ": " << got << " / " << wanted;
        withFigures += !exp[3].empty();
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(withFigures, 1000u);
    EXPECT_LT(withFigures, want.size() - 1000);
    // The test selected before is selected and shown: its lines of that day only.
    EXPECT_EQ(nvtest::CurrentText(view, 0), name);
    EXPECT_EQ(nvtest::CurrentText(view, 1), method);
    EXPECT_EQ(MemoLines().value(0).toStdString(), "Test: " + name);
    for (const QString& line : MemoLines().mid(3)) EXPECT_TRUE(line.startsWith("03/03/2026")) << line.toStdString();

    // Sorted by Max: the day's maxima in order (none first), the selection kept.
    form->SortByColumn(7);
    ASSERT_EQ(nvtest::ViewRows(view), 12001);
    EXPECT_EQ(nvtest::ViewText(view, 0, 0), "-- SysLog --");
    int64_t last = -2;
    size_t unordered = 0;
    for (int i = 1; i < nvtest::ViewRows(view); ++i) {
        const std::string max = nvtest::ViewText(view, i, 7);
        const int64_t v = max.empty() ? -1 : std::stoll(max);
        unordered += v < last;
        last = v;
    }
    EXPECT_EQ(unordered, 0u);
    EXPECT_EQ(nvtest::CurrentText(view, 0), name);
    EXPECT_EQ(nvtest::CurrentText(view, 1), method);
}

TEST_F(LogFormTest, TheViewMenuOpensWithTheMarksOfTheSettingsAfterTheOptions) {
    QMenu* view = MenuOf(*form, "&View");
    ASSERT_NE(view, nullptr);
    QAction* toolbar = ItemOf(view, "&Toolbar");
    QAction* logPane = ItemOf(view, "Log pane");
    QAction* chart = ItemOf(view, "Chart pane");
    ASSERT_TRUE(toolbar && logPane && chart);
    EXPECT_TRUE(toolbar->isChecked());
    // The options dialog switches the toolbar and the chart pane off.
    nvtest::ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* options = qobject_cast<TOptionsForm*>(w);
        ASSERT_NE(options, nullptr);
        options->ShowToolBar->setChecked(false);
        options->ShowChart->setChecked(false);
        for (QPushButton* b : options->findChildren<QPushButton*>())
            if (b->text() == "Ok") b->click();
    });
    form->OpenOptions(0);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_FALSE(form->YQMonitor1->isVisible());
    // The menu shows what the window shows...
    view->popup(form->mapToGlobal(QPoint(40, 40)));
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_TRUE(logPane->isChecked());
    EXPECT_FALSE(chart->isChecked());
    nvtest::SaveShot(*view, "tessaly_view_menu");
    view->hide();
    // ... so the first click brings the toolbar back, and that is saved.
    toolbar->trigger();
    EXPECT_TRUE(form->Panel1->isVisible());
    EXPECT_TRUE(AnalyzerSettings().ShowToolBar);
    EXPECT_EQ(TIniFile(AnalyzerIniPath()).ReadString("Quillet", "ShowToolBar", ""), "1");
    // Opening the menu again changes no setting.
    view->popup(form->mapToGlobal(QPoint(40, 40)));
    view->hide();
    EXPECT_FALSE(AnalyzerSettings().ShowChart);
    EXPECT_EQ(TIniFile(AnalyzerIniPath()).ReadString("Quillet", "ShowChart", ""), "0");
}

}  // namespace

// Find and Search again: in the text pane when it is the active control, else in the test list; past the
// last hit the question to start over, and a search from the start that fails says so.
TEST_F(LogFormTest, FindSearchesTheActivePaneAndOffersToStartOver) {
    form->LoadFile(first, true);
    Select("gateway");
    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    form->LogMemo->setFocus();
    form->LogMemo->moveCursor(QTextCursor::Start);
    const auto find = [&](const QString& text) {
        nvtest::ModalDriver driver;
        driver.Then([text](QWidget* w) {
            ASSERT_EQ(w->windowTitle(), "Find");
            w->findChild<QComboBox*>("FindText")->setEditText(text);
            w->findChild<QPushButton*>("FindBtn")->click();
        });
        form->FindItem->trigger();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
        // The window becomes active again a moment after the dialog has gone, as on a desktop.
        ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    };
    // The pane: Test, Method, an empty line, then the records: alive at lines 3, 5 and 6.
    find("Host is alive");
    EXPECT_EQ(form->LogMemo->textCursor().selectedText(), "Host is alive");
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 3);
    EXPECT_TRUE(form->LogMemo->hasFocus());
    form->AgainItem->trigger();
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 5);
    form->AgainItem->trigger();
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 6);
    prompt.answers = {mrYes};
    form->AgainItem->trigger();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not find \"Host is alive\"\r\rStart search over?"}));
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 3);

    // The test list when it is the active control; the selection moves to the row found.
    form->ListView1->setFocus();
    find("files");
    EXPECT_EQ(nvtest::CurrentText(form->ListView1, 0), "files");
    EXPECT_TRUE(form->ListView1->hasFocus());
    find("nowhere");
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "Could not find \"nowhere\"");
    EXPECT_EQ(nvtest::CurrentText(form->ListView1, 0), "files");
}

// Ctrl+Y in the text pane erases the record under the caret, as the pane menu's "Erase line" does.
TEST_F(LogFormTest, CtrlYInTheTextPaneErasesTheLineUnderTheCaret) {
    form->LoadFile(first, true);
    Select("gateway");
    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    form->LogMemo->setFocus();
    form->LogMemo->setTextCursor(QTextCursor(form->LogMemo->document()->findBlockByNumber(4)));
    ASSERT_TRUE(MemoLines()[4].contains("No answer"));
    QTest::keyClick(form->LogMemo, Qt::Key_Y, Qt::ControlModifier);
    const TLogList& list = *LogStorage().Item(LogStorage().FindTest("gateway", "Ping"));
    EXPECT_EQ(list.Count(), 5);
    for (int i = 2; i < list.Count(); ++i) EXPECT_EQ(std::string(list[i]).find("No answer"), std::string::npos);
    EXPECT_FALSE(form->LogMemo->toPlainText().contains("No answer"));
    EXPECT_EQ(form->LogMemo->textCursor().blockNumber(), 4);
}

// A load that fails leaves a window that says what is loaded: a replacing load of a missing file has let
// the other logs go, so the caption and the rows show none; an append that fails keeps the loaded log.
TEST_F(LogFormTest, AFailedLoadLeavesCaptionAndRowsTrue) {
    form->LoadFile(first, true);
    const std::string folder = home.File("a folder.txt");
    std::filesystem::create_directories(folder);
    form->AppendFile(folder);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(folder), std::string::npos) << Messages()[0];
    EXPECT_EQ(form->windowTitle().toStdString(), "Quillet - " + first);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"-- SysLog --", "files", "gateway"}));
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{first});

    const std::string missing = home.File("missing.txt");
    form->LoadFile(missing, true);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[1].find(missing), std::string::npos) << Messages()[1];
    EXPECT_EQ(form->windowTitle().toStdString(), "Quillet");
    EXPECT_EQ(Captions(), std::vector<std::string>{"-- SysLog --"});
    EXPECT_TRUE(session.LoadedFiles.empty());
    EXPECT_FALSE(form->RefreshAction->isEnabled());
    EXPECT_TRUE(form->LogMemo->toPlainText().isEmpty());
}

// Work under the status panel that fails (here the rebuild of the rows; a load reports its failure
// itself, the other work passes it on) leaves the window neither busy nor with the panel and the
// hourglass on: a later selection shows its test again.
TEST_F(LogFormTest, AFailureUnderTheStatusPanelLeavesTheWindowIdle) {
    form->LoadFile(first, true);
    const auto shown = session.TestList.OnChanged;
    session.TestList.OnChanged = [] { throw nv::Exception("the rows cannot be made"); };
    const struct {
        const char* what;
        bool passedOn;
        std::function<void()> work;
    } cases[] = {
        {"a rebuild", true, [&] { form->RefreshTestList(); }},
        {"a load", false, [&] { form->LoadFile(second, true); }},
        {"a filter change", true, [&] { form->ApplyFilterChoice(true, At(2026, 3, 2), At(2026, 3, 2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.passedOn)
            EXPECT_THROW(c.work(), nv::Exception);
        else
            EXPECT_NO_THROW(c.work());
        EXPECT_FALSE(session.Busy);
        EXPECT_FALSE(form->StatusPanel->isVisible());
        EXPECT_EQ(session.Store.Progress, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    session.TestList.OnChanged = shown;
    FilterActive = false;
    form->LoadFile(first, true);
    Select("gateway");
    EXPECT_EQ(MemoLines().value(0), "Test: gateway");
}

namespace {

// File > Load as the operator opens it: the dialog's folder and filters, then cancelled.
struct LoadDialogSeen {
    QString folder;
    QStringList filters;
    QString selected;
};

LoadDialogSeen OpenLoadDialog(TLogForm& form) {
    LoadDialogSeen seen;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        EXPECT_NE(files, nullptr) << w->windowTitle().toStdString();
        if (!files) return;
        seen.folder = QDir(files->directory().absolutePath()).canonicalPath();
        seen.filters = files->nameFilters();
        seen.selected = files->selectedNameFilter();
        nvtest::SaveShot(*files, "tessaly_load_dialog");
        files->reject();
    });
    for (QAction* a : form.menuBar()->actions()[0]->menu()->actions())
        if (a->text() == "&Load...") a->trigger();
    EXPECT_TRUE(driver.Done());
    return seen;
}

}  // namespace

// The log kinds of the log viewer's file field, in their order, each showing its patterns once; "All
// files" lists every file. The first kind is chosen when the dialog opens, whatever was loaded last.
const QStringList kLogKinds = {"HTML log Files (*.htm)",    "Text log files (*.txt)",
                               "DBF log files (*.dbf)",     "Plug-in log files (*.plg)",
                               "All log formats (*.htm *.txt *dbf *.plg)", "All files (*)"};
// The same kinds as the dialog's type box shows them (and selects them by).
const QStringList kLogKindsShown = {"HTML log Files (*.htm)",    "Text log files (*.txt)",
                                    "DBF log files (*.dbf)",     "Plug-in log files (*.plg)",
                                    "All log formats (*.htm *.txt *dbf *.plg)", "All files (*.*)"};

TEST_F(LogFormTest, LoadOpensInTheFolderOfTheLastLogWithTheLogKindsInTheirOrder) {
    // Nothing loaded yet: the program folder's Logs.
    std::filesystem::create_directories(home.File("Logs"));
    LoadDialogSeen seen = OpenLoadDialog(*form);
    EXPECT_EQ(seen.folder, QDir(QString::fromStdString(home.File("Logs"))).canonicalPath());
    EXPECT_EQ(seen.filters, kLogKinds);
    EXPECT_EQ(seen.selected, kLogKinds.front());

    // A text log elsewhere: its folder, the same kinds in the same order, the first one chosen.
    std::filesystem::create_directories(home.File("kept/old"));
    const std::string kept = Write("kept/old/march.txt", nvtest::TextLogOf(kFirstLog));
    form->LoadFile(kept, true);
    seen = OpenLoadDialog(*form);
    EXPECT_EQ(seen.folder, QDir(QString::fromStdString(home.File("kept/old"))).canonicalPath());
    EXPECT_EQ(seen.filters, kLogKinds);
    EXPECT_EQ(seen.selected, kLogKinds.front());
}

// What Load lists under each kind of a folder with logs of every kind, files of other names and one
// without a dot: each kind its own logs, "All log formats" the four kinds, "All files" everything.
TEST_F(LogFormTest, EachKindOfTheLoadDialogListsItsOwnFiles) {
    std::filesystem::create_directories(home.File("Logs"));
    for (const char* name : {"a.htm", "b.txt", "c.dbf", "d.plg", "e.log", "f", "g.txt"}) Write(std::string("Logs/") + name, "x");
    std::map<QString, QStringList> listed;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr);
        auto* view = files->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(view, nullptr);
        for (qsizetype k = 0; k < kLogKinds.size(); ++k) {
            const QString& kind = kLogKinds[k];
            files->selectNameFilter(kLogKindsShown[k]);
            const QStringList names = nvtest::SettledNames(view, [](int ms) { QTest::qWait(ms); });
            listed[kind] = names;
        }
        files->reject();
    });
    for (QAction* a : form->menuBar()->actions()[0]->menu()->actions())
        if (a->text() == "&Load...") a->trigger();
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(listed[kLogKinds[0]], QStringList({"a.htm"}));
    EXPECT_EQ(listed[kLogKinds[1]], QStringList({"b.txt", "g.txt"}));
    EXPECT_EQ(listed[kLogKinds[2]], QStringList({"c.dbf"}));
    EXPECT_EQ(listed[kLogKinds[3]], QStringList({"d.plg"}));
    EXPECT_EQ(listed[kLogKinds[4]], QStringList({"a.htm", "b.txt", "c.dbf", "d.plg", "g.txt"}));
    EXPECT_EQ(listed[kLogKinds[5]], QStringList({"a.htm", "b.txt", "c.dbf", "d.plg", "e.log", "f", "g.txt"}));
}

namespace {

bool WaitUntil(const std::function<bool()>& cond, int ms = 5000) { return nvtest::ProcessEventsUntil(cond, ms); }

// How much of a row of the list, as the X server shows it on the screen, is in the selection colour.
double HighlightShare(QTreeView* view, int row) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QRect line(view->viewport()->mapToGlobal(QPoint(0, r.top())), QSize(view->viewport()->width(), r.height()));
    const QImage shot = view->screen()->grabWindow(0, line.x(), line.y(), line.width(), line.height()).toImage();
    const QColor want = view->palette().color(QPalette::Active, QPalette::Highlight);
    int hits = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            hits += std::abs(c.red() - want.red()) < 12 && std::abs(c.green() - want.green()) < 12 && std::abs(c.blue() - want.blue()) < 12;
        }
    return shot.isNull() ? 0 : static_cast<double>(hits) / (shot.width() * shot.height());
}

QPoint RowPoint(QTreeView* view, int row, int column = 0) {
    return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row, column)).center());
}

// The test list on a virtual X display, driven with real mouse clicks and keys from the window system: a
// click selects a row, which shows in the selection colour, with its test in the text and chart panes; a
// click on a column caption sorts by it, with the mark, and the selected test stays selected; the arrow
// keys, Home and End move the selection; a right click opens the pane menu; a double click only selects.
// Runs in a second run of this program (below), since this one draws off screen.
TEST_F(LogFormTest, MouseAndKeysOnTheTestListOfTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of TestListUnderX only";
    const std::string log = Write("three.txt", nvtest::TextLogOf({
                                                   {At(2026, 3, 2, 10, 0, 0), "", "", "", "", "Monitoring started"},
                                                   {At(2026, 3, 2, 10, 0, 5), "alpha", "Host is alive", "15 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 10, 0, 6), "bravo", "Ok", "40 ms", "HTTP", ""},
                                                   {At(2026, 3, 2, 10, 0, 7), "charlie", "No answer", "", "Disk", ""},
                                                   {At(2026, 3, 2, 10, 30, 5), "alpha", "Host is alive", "25 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 10, 30, 6), "bravo", "No answer", "", "HTTP", ""},
                                                   {At(2026, 3, 2, 10, 30, 7), "charlie", "No answer", "", "Disk", ""},
                                                   {At(2026, 3, 2, 11, 0, 5), "alpha", "Host is alive", "35 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 11, 0, 6), "bravo", "Ok", "30 ms", "HTTP", ""},
                                                   {At(2026, 3, 2, 11, 0, 7), "charlie", "No answer", "", "Disk", ""},
                                               }));
    form->move(0, 0);
    form->LoadFile(log, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    QTest::qWait(200);
    QTreeView* view = form->ListView1;
    ASSERT_EQ(Captions(), (std::vector<std::string>{"-- SysLog --", "alpha", "bravo", "charlie"}));
    // Shows the row selected: its test in both panes, the selection colour on its line only.
    const auto shows = [&](int row, const std::string& test) {
        return WaitUntil([&] {
            return nvtest::SelectedRow(view) == row && nvtest::CurrentText(view, 0) == test &&
                   MemoLines().value(0).toStdString() == (row == 0 ? MemoLines().value(0).toStdString() : "Test: " + test) &&
                   form->FullChartAction->isEnabled() == (row > 0);
        });
    };

    nvtest::XClick(RowPoint(view, 1, 2));
    ASSERT_TRUE(shows(1, "alpha")) << "selected " << nvtest::SelectedRow(view);
    EXPECT_EQ(form->YQMonitor1->Samples(1), (std::vector<int32_t>{15, 25, 35}));
    QTest::qWait(100);
    EXPECT_GT(HighlightShare(view, 1), 0.5);
    EXPECT_LT(HighlightShare(view, 2), 0.05);
    EXPECT_TRUE(view->hasFocus());
    if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && *shots)
        nvtest::RunTool(std::string("import -window root '") + shots + "/x_tessaly_row_clicked.png' || true");

    // "Alive time" ascending: the system row first, then 0 %, 50 %, 100 %; alpha selected on its new line.
    const QHeaderView* header = view->header();
    const int middle = header->sectionViewportPosition(3) + header->sectionSize(3) / 2;
    nvtest::XClick(header->viewport()->mapToGlobal(QPoint(middle, header->height() / 2)));
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::string>{"-- SysLog --", "charlie", "bravo", "alpha"}; }))
        << ::testing::PrintToString(Captions());
    EXPECT_EQ(nvtest::HeaderText(view, 3), "Alive time <<");
    EXPECT_EQ(nvtest::HeaderText(view, 0), "Test");
    ASSERT_TRUE(shows(3, "alpha"));
    QTest::qWait(100);
    EXPECT_GT(HighlightShare(view, 3), 0.5);
    EXPECT_LT(HighlightShare(view, 1), 0.05);

    // The keys, in the list that has the focus.
    nvtest::XKey("Home");
    ASSERT_TRUE(shows(0, "-- SysLog --"));
    EXPECT_TRUE(MemoLines().value(0).contains("Monitoring started"));
    nvtest::XKey("Down");
    ASSERT_TRUE(shows(1, "charlie"));
    nvtest::XKey("End");
    ASSERT_TRUE(shows(3, "alpha"));
    nvtest::XKey("Up");
    ASSERT_TRUE(shows(2, "bravo"));
    EXPECT_EQ(form->YQMonitor1->Samples(1).size(), 3u);

    // A right click selects its row and opens the pane menu for the list.
    bool menuShown = false;
    QTimer::singleShot(800, form.get(), [&] {
        menuShown = form->PaneMenu->isVisible();
        form->PaneMenu->close();
    });
    nvtest::XClick(RowPoint(view, 1), 1, 3);
    ASSERT_TRUE(WaitUntil([&] { return menuShown; }));
    EXPECT_TRUE(form->FindItem->isVisible());
    EXPECT_FALSE(form->EraseItem->isVisible());
    ASSERT_TRUE(shows(1, "charlie"));

    // A double click selects and opens nothing.
    nvtest::XClick(RowPoint(view, 3), 2);
    ASSERT_TRUE(shows(3, "alpha"));
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// On the virtual X display: a click on a column caption sorts under the hourglass; Ctrl+click on the
// selected row deselects it, and then no row counts as selected: the chart copy (View menu, by its
// keys) puts nothing on the clipboard, and a rebuild (Ctrl+R) selects the first row, not the
// deselected one.
TEST_F(LogFormTest, CtrlClickDeselectsTheRowForTheChartCopyAndTheRebuild) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of TestListUnderX only";
    const std::string log = Write("three.txt", nvtest::TextLogOf({
                                                   {At(2026, 3, 2, 10, 0, 0), "", "", "", "", "Monitoring started"},
                                                   {At(2026, 3, 2, 10, 0, 5), "alpha", "Host is alive", "35 ms", "Ping", ""},
                                                   {At(2026, 3, 2, 10, 0, 6), "bravo", "Ok", "40 ms", "HTTP", ""},
                                                   {At(2026, 3, 2, 10, 0, 7), "charlie", "No answer", "", "Disk", ""},
                                                   {At(2026, 3, 2, 10, 30, 6), "bravo", "Ok", "30 ms", "HTTP", ""},
                                               }));
    form->move(0, 0);
    form->LoadFile(log, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(nvtest::ActivateAndSettle(*form));
    QTest::qWait(200);
    QTreeView* view = form->ListView1;

    // "Average reply" ascending: no figure, then 35 twice (the tie in its order); the rows are sorted
    // while the hourglass shows.
    bool hourglass = false;
    const auto shown = session.TestList.OnChanged;
    session.TestList.OnChanged = [&] {
        hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        shown();
    };
    const QHeaderView* header = view->header();
    nvtest::XClick(header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2)));
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::string>{"-- SysLog --", "charlie", "alpha", "bravo"}; }))
        << ::testing::PrintToString(Captions());
    session.TestList.OnChanged = shown;
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto copyChart = [&] {
        clipboard->clear();
        QTest::qWait(100);
        nvtest::XKey("alt+v");
        QTest::qWait(300);
        nvtest::XKey("Up");  // the menu's last item, "Copy image to clipboard"
        nvtest::XKey("Return");
        return WaitUntil([&] { return !clipboard->image().isNull(); }, 2000);
    };
    nvtest::XClick(RowPoint(view, 3));
    ASSERT_TRUE(WaitUntil([&] { return nvtest::SelectedRow(view) == 3 && MemoLines().value(0) == "Test: bravo"; }));
    ASSERT_TRUE(copyChart()) << "the chart of the selected row is not copied";

    nvtest::XClickWith("ctrl", RowPoint(view, 3));
    ASSERT_TRUE(WaitUntil([&] { return nvtest::SelectedRow(view) == -1; }));
    EXPECT_EQ(session.TestList.Selected, -1);
    EXPECT_FALSE(form->FullChartAction->isEnabled());
    EXPECT_FALSE(copyChart()) << "a deselected row's chart was copied";

    nvtest::XKey("ctrl+r");
    ASSERT_TRUE(WaitUntil([&] { return nvtest::SelectedRow(view) >= 0 && !session.Busy; }));
    QTest::qWait(200);
    EXPECT_EQ(nvtest::SelectedRow(view), 0);
    EXPECT_EQ(nvtest::CurrentText(view, 0), "-- SysLog --");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"-- SysLog --", "charlie", "alpha", "bravo"}));
}

TEST(TestListUnderX, CtrlClickDeselectsTheRow) {
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("LogFormTest.CtrlClickDeselectsTheRowForTheChartCopyAndTheRebuild"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

TEST(TestListUnderX, MouseClicksAndKeysOnTheTestList) {
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("LogFormTest.MouseAndKeysOnTheTestListOfTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

}  // namespace
