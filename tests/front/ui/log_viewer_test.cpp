// The log viewer window as the program opens it: the main window's log commands in the built-in viewer
// mode for each log form, sorting by the column headers, the range of days with its warnings under two
// fixed date formats, a log that grows while it loads, Reload, a new name, closing and destroying the
// window in the middle of a load, the popup's Print, Find, Search again and Options, the column widths
// and grid lines. The logs are written by the program's own log writers.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/strings.h"
#include "core/lists/global_lists.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "widgets/printing.h"
#include "engine/logging/logging.h"
#include "front/app_state.h"
#include "front/log_view_rows.h"
#include "front/ui/editor_slots.h"
#include "front/ui/log_view_model.h"
#include "front/ui/log_viewer.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window_commands.h"
#include "front/ui/main_window_face.h"
#include "front/ui/test_list_model.h"
#include "front/ui/ui_colors.h"
#include "tests/support/window_activation.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

using nvtest::ModalDriver;

const TDateTime kStart = EncodeDate(2026, 3, 15) + EncodeTime(14, 5, 9);

class LogViewerTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateGlobalLists();
        TUserRec local;
        local.Name = "local";
        local.Status = usEnabled;
        local.Rights = 0x1FFF;
        UsersList->Add(local, false);
        CurrentUserID = TempUserID = -1;
        savedFormats_ = *FormatSettings();
        UseFormats("dd/mm/yyyy", '/');
        SetClock(&clock);
        probe_ = &AddTest("probe", 0);
        savedSlots_ = ui::EditorSlots();
        ui::EditorSlots().ShowOptions = [this](int page) {
            optionPages.push_back(page);
            return false;
        };
        Edit([&](TSettings& s) {
            s.Norvan.LogNameMethod = 0;
            s.LogViewers.HTMLViewerMode = s.LogViewers.TextViewerMode = s.LogViewers.DBFViewerMode = 0;
        });
        shown_ = ui::MainWindowFace().OpenMainWindow(*form);
    }
    void TearDown() override {
        shown_.reset();
        ui::EditorSlots() = savedSlots_;
        ReleaseLogLocks();
        SetClock(nullptr);
        SetFormatSettings(savedFormats_);
        DestroyGlobalLists();
        MainFormState = 0;
        MainWindowTest::TearDown();
    }

    // [FixedFormats] with this date form and separator, the time as hh:nn:ss.
    static void UseFormats(const std::string& date, char separator) {
        TSettings s = *Settings();
        s.FixedFormats.UseFixedFormats = true;
        s.FixedFormats.FixedDateFormat = date;
        s.FixedFormats.FixedTimeFormat = "hh:nn:ss";
        s.FixedFormats.DateSeparator = separator;
        s.FixedFormats.TimeSeparator = ':';
        PublishSettings(s);
        ApplyFixedFormats(s);
    }
    // The common log in a form (0 HTML, 1 text, 2 DBF) under this name.
    void UseLog(int form, const std::string& name) {
        Edit([&](TSettings& s) {
            s.Norvan.LogFormat = form;
            s.Norvan.LogFileName = home_->File(name);
        });
    }
    // A record of the probe test with this status and reply, a few seconds after the one before.
    void Record(uint8_t status, const std::string& reply, const std::string& title = "probe", int seconds = 5) {
        probe_->Title = title;
        probe_->Status = status;
        probe_->Reply = reply;
        // A test being checked is logged with its status before: that is the status shown.
        probe_->LastStatus = status;
        probe_->LastReply = reply;
        clock.Set(clock.Now() + seconds / 86400.0);
        WriteLog("", probe_);
        ReleaseLogLocks();
    }
    void System(const std::string& text) {
        WriteLog(text);
        ReleaseLogLocks();
    }

    ui::TMainWindow& Window() const { return *static_cast<ui::TMainWindow*>(shown_.get()); }
    ui::TMainWindowCommands& Cmd() const { return Window().MoreCommands(); }
    ui::TTxtLogViewer& Viewer() const { return Cmd().LogViewer(); }
    QAction* Item(const char* name) const { return ui::FindMenuItem(*Window().menuBar(), name); }
    // What the list shows: caption and columns joined by "|", then the row's number and image.
    static std::string Shown(const ui::TTxtLogViewer& v) {
        std::string out;
        const ui::TLogViewModel& m = v.Model();
        for (int r = 0; r < m.rowCount(); ++r) {
            for (int c = 0; c < 6; ++c) {
                if (c) out += "|";
                out += m.data(m.index(r, c), Qt::DisplayRole).toString().toStdString();
            }
            const TLogViewRow& row = m.Rows()[size_t(r)];
            out += "|" + std::to_string(row.number) + "|" + std::to_string(row.image) + "\n";
        }
        return out;
    }
    static std::string Expected(const std::vector<TLogViewRow>& rows) {
        std::string out;
        for (const TLogViewRow& r : rows) {
            out += r.Caption();
            for (size_t i = 0; i < 5; ++i) (out += "|") += r.Field(i);
            out += "|" + std::to_string(r.number) + "|" + std::to_string(r.image) + "\n";
        }
        return out;
    }
    static std::vector<int> Numbers(const ui::TTxtLogViewer& v) {
        std::vector<int> out;
        for (const TLogViewRow& r : v.Model().Rows()) out.push_back(r.number);
        return out;
    }
    static std::vector<std::string> Column(const ui::TTxtLogViewer& v, int column) {
        std::vector<std::string> out;
        const ui::TLogViewModel& m = v.Model();
        // Trimmed: the text log pads test names.
        for (int r = 0; r < m.rowCount(); ++r)
            out.push_back(Trim(m.data(m.index(r, column), Qt::DisplayRole).toString().toStdString()));
        return out;
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }
    static int Day(int y, int m, int d) { return static_cast<int>(EncodeDate(y, m, d)); }
    static void Run(ModalDriver& driver, const std::function<void()>& fn) {
        fn();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
    }

    FixedClock clock{kStart};
    TCustomTest* probe_ = nullptr;
    std::vector<int> optionPages;
    std::shared_ptr<void> shown_;

private:
    TFormatSettings savedFormats_;
    ui::TEditorSlots savedSlots_;
};

// "Log viewer", "System log" and "View private log" with every form set to the built-in viewer: each
// shows its file in the one viewer window with the rows the reader gives; an upper-case ".DBF" reads as
// DBF; a private log named with a date pattern opens today's file; the same name again is not reloaded.
TEST_F(LogViewerTest, LogCommandsShowEachFormInTheViewer) {
    struct Form {
        int form;
        const char* name;
    };
    for (const Form& f : {Form{0, "common.htm"}, Form{1, "common.txt"}, Form{2, "common.dbf"}}) {
        SCOPED_TRACE(f.name);
        UseLog(f.form, f.name);
        System("Monitoring started");
        Record(1, "15 ms", "web");
        Record(10, "2 Gb", "disk");
        Record(4, "", "gone");
        Q_EMIT Item("View1")->menu()->aboutToShow();
        ASSERT_TRUE(Item("Viewlog1")->isEnabled());
        Item("Viewlog1")->trigger();
        ui::TTxtLogViewer& v = Viewer();
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(v.windowTitle(), "Log Viewer");
        EXPECT_EQ(v.LogFileEdit()->text().toStdString(), home_->File(f.name));
        const std::string file = home_->File(f.name);
        const std::vector<TLogViewRow> rows = f.form == 2   ? DbfLogRows(file)
                                              : f.form == 0 ? HtmlLogRows(ReadWholeFile(file))
                                                            : TextLogRows(ReadWholeFile(file));
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(Shown(v), Expected(rows));
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"Monitoring started", "web", "disk", "gone"}));
        EXPECT_EQ(Column(v, 1)[0], "Sys");
        const ui::TLogViewModel& m = v.Model();
        EXPECT_FALSE(m.data(m.index(0, 0), Qt::DecorationRole).isValid());  // a system message has no image
        EXPECT_TRUE(m.data(m.index(2, 0), Qt::DecorationRole).isValid());
        EXPECT_EQ(m.Rows()[2].image, 10);
        EXPECT_EQ(m.Rows()[3].image, 4);
        // The last row is selected.
        EXPECT_EQ(v.LogView().currentIndex().row(), 3);
        EXPECT_EQ(v.FirstRecordDate(), Day(2026, 3, 15));
        EXPECT_EQ(v.LastRecordDate(), Day(2026, 3, 15));
        // The same file again: shown as it is, not read again.
        Record(1, "16 ms", "later");
        Item("Viewlog1")->trigger();
        EXPECT_EQ(v.Model().rowCount(), 4);
        v.ReloadBtnClick();
        EXPECT_EQ(v.Model().rowCount(), 5);
    }

    // A separate system log with an upper-case extension, and a private log with a date pattern.
    const std::string dbf = ReadWholeFile(home_->File("common.dbf"));
    WriteFileAtomic(home_->File("SYSTEM.DBF"), dbf);
    const std::string today = FormatDateTime("yyyy-mm-dd", clock.Now());  // the program's clock
    WriteFileAtomic(home_->File(std::string("a1 ") + today + ".txt"), "[x]\tSys\tprivate\r\n");
    Edit([&](TSettings& s) {
        s.Logging.SysLogSameFile = false;
        s.Logging.SysLogFileName = home_->File("SYSTEM.DBF");
    });
    Q_EMIT Item("View1")->menu()->aboutToShow();
    ASSERT_TRUE(Item("Systemlog1")->isVisible());
    ASSERT_TRUE(Item("Systemlog1")->isEnabled());
    Item("Systemlog1")->trigger();
    EXPECT_EQ(Shown(Viewer()), Expected(DbfLogRows(home_->File("common.dbf"))));

    TCustomTest& a1 = AddTest("a1", 0);
    a1.UsePrivateLog = true;
    a1.PrivateLog = home_->File("a1 %yyyy-mm-dd%.txt");
    Window().ListReplaced();
    const int row = Window().ListModel().IndexOfTestItem(&a1);
    ASSERT_GE(row, 0);
    Window().HostList().selectionModel()->select(Window().ListModel().index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Q_EMIT Item("View1")->menu()->aboutToShow();
    ASSERT_TRUE(Item("Viewprivatelog1")->isEnabled());
    Item("Viewprivatelog1")->trigger();
    EXPECT_EQ(Viewer().LogFileEdit()->text().toStdString(), home_->File(std::string("a1 ") + today + ".txt"));
    EXPECT_EQ(Shown(Viewer()), "[x]|Sys|private||||1|-1\n");
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
}

// A test named with a TAB or a line break (a list file's name, an agent's process): the text log's record
// keeps its fields, so the viewer shows the name, the status with its image, the reply and the method
// each in its own column.
TEST_F(LogViewerTest, ANameWithATabOrALineBreakKeepsTheTextLogsColumns) {
    UseLog(1, "common.txt");
    Record(10, "2 Gb", "tab\there");
    Record(4, "gone\tfor good", "line\r\nbreak");
    Q_EMIT Item("View1")->menu()->aboutToShow();
    Item("Viewlog1")->trigger();
    const ui::TTxtLogViewer& v = Viewer();
    ASSERT_EQ(v.Model().rowCount(), 2);
    EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"tab   here", "line<cr> break"}));
    EXPECT_EQ(v.Model().Rows()[0].image, 10);
    EXPECT_EQ(v.Model().Rows()[1].image, 4);
    EXPECT_EQ(Column(v, 4), (std::vector<std::string>{"2 Gb", "gone   for good"}));
    EXPECT_EQ(Column(v, 5), std::vector<std::string>(2, probe_->GetShortMethodText()));
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
}

// A name typed into the field is trimmed and loaded; a missing file gives the message with its grave
// accent and an empty list; an empty name disables Reload.
TEST_F(LogViewerTest, FileFieldLoadsWhatItNames) {
    UseLog(1, "common.txt");
    Record(1, "15 ms");
    ui::TTxtLogViewer& v = Viewer();
    v.LogFileEdit()->setText(QString::fromStdString("  " + home_->File("common.txt") + "  "));
    v.LogFileEditChange();
    EXPECT_EQ(v.LogFileEdit()->text().toStdString(), home_->File("common.txt"));
    EXPECT_TRUE(v.ReloadBtn()->isEnabled());
    EXPECT_EQ(v.Model().rowCount(), 1);
    EXPECT_FALSE(v.StatusPanel()->isVisible());

    v.LogFileEdit()->setText(QString::fromStdString(home_->File("none.txt")));
    v.LogFileEditChange();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Log file \"" + home_->File("none.txt") + "\" doesn`t exist"}));
    EXPECT_EQ(v.Model().rowCount(), 0);

    v.LogFileEdit()->setText("   ");
    v.LogFileEditChange();
    EXPECT_FALSE(v.ReloadBtn()->isEnabled());
    EXPECT_EQ(v.Model().rowCount(), 0);

    // A name typed into the field loads when Enter ends it.
    v.show();
    v.LogFileEdit()->clear();
    v.LogFileEdit()->setFocus();
    QTest::keyClicks(v.LogFileEdit(), QString::fromStdString(home_->File("common.txt")));
    EXPECT_EQ(v.Model().rowCount(), 0);  // not while it is typed
    QTest::keyClick(v.LogFileEdit(), Qt::Key_Return);
    EXPECT_EQ(v.Model().rowCount(), 1);
    v.LogFileEdit()->clear();
    v.LogFileEditChange();

    // The browse button: the chosen file loads; a cancelled choice changes nothing.
    prompt.openAnswers = {home_->File("common.txt"), ""};
    v.findChild<QToolButton*>("LogFileBrowse")->click();
    ASSERT_EQ(prompt.openRequests.size(), 1u);
    EXPECT_EQ(prompt.openRequests[0].title, "Select Log file");
    EXPECT_EQ(prompt.openRequests[0].filterIndex, 5);
    EXPECT_NE(prompt.openRequests[0].filter.find("All log formats|*.htm;*.txt;*dbf;*.plg"), std::string::npos);
    EXPECT_TRUE(prompt.openRequests[0].fileMustExist);
    EXPECT_EQ(v.Model().rowCount(), 1);
    v.findChild<QToolButton*>("LogFileBrowse")->click();
    EXPECT_EQ(v.LogFileEdit()->text().toStdString(), home_->File("common.txt"));
    EXPECT_EQ(v.Model().rowCount(), 1);
}

// A FIFO that no writer opens, /dev/zero, a folder, and a DBF name leading to a FIFO, in the field or as
// the common log of "Log viewer": each is named "not a regular file" in the box at once and loads
// nothing; the next sound log loads as ever. Should a load wait on a FIFO, a writer comes after a while
// and the case fails instead of hanging.
TEST_F(LogViewerTest, WhatIsNoRegularFileIsNamedSoInTheBox) {
    const std::string fifo = home_->File("pipe.txt"), dbfFifo = home_->File("pipe.dbf");
    for (const std::string& f : {fifo, dbfFifo}) ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    std::filesystem::create_directory(home_->File("folder.htm"));
    std::atomic<bool> done{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string& f : {fifo, dbfFifo})
            if (!done)
                if (const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); w >= 0) ::close(w);
    });
    UseLog(1, "common.txt");
    Record(1, "15 ms");
    ui::TTxtLogViewer& v = Viewer();
    for (const std::string& name : {fifo, std::string("/dev/zero"), home_->File("folder.htm"), dbfFifo}) {
        SCOPED_TRACE(name);
        prompt.asked.clear();
        v.LogFileEdit()->setText(QString::fromStdString(name));
        v.LogFileEditChange();
        EXPECT_EQ(Asked(), std::vector<std::string>{"File \"" + name + "\" is not a regular file"});
        EXPECT_EQ(v.Model().rowCount(), 0);
        EXPECT_FALSE(v.StatusPanel()->isVisible());
        v.LogFileEdit()->setText(QString::fromStdString(home_->File("common.txt")));
        v.LogFileEditChange();
        EXPECT_EQ(v.Model().rowCount(), 1);
    }
    // The common log named a FIFO: "Log viewer" says so too.
    prompt.asked.clear();
    UseLog(1, "pipe.txt");
    Q_EMIT Item("View1")->menu()->aboutToShow();
    Item("Viewlog1")->trigger();
    EXPECT_EQ(Asked(), std::vector<std::string>{"File \"" + fifo + "\" is not a regular file"});
    EXPECT_EQ(v.Model().rowCount(), 0);
    done = true;
    rescuer.join();
}

// Shown with an empty field, the window takes the common log and loads it, in the list colours of the
// monitor's palette.
TEST_F(LogViewerTest, ActivatedEmptyItOpensTheCommonLog) {
    UseLog(1, "common.txt");
    Record(2, "Request timed out");
    ui::TTxtLogViewer& v = Viewer();
    v.show();
    ASSERT_TRUE(nvtest::ActivateAndSettle(v));
    for (int i = 0; i < 100 && v.Model().rowCount() == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(v.LogFileEdit()->text().toStdString(), CommonLogName());
    EXPECT_EQ(v.Model().rowCount(), 1);
    const TPaletteRec p = ui::PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    EXPECT_EQ(v.LogView().palette().color(QPalette::Base), ui::ToQColor(p.Colors[ui::kListBackgroundElement].Background));
    EXPECT_EQ(v.LogView().palette().color(QPalette::Text), ui::ToQColor(p.Colors[ui::kListTextElement].Text));
}

// Header clicks: another column sorts ascending, the same column again descending, "Time" gives the file
// order back whatever the time texts say; replies sort by their unit first.
TEST_F(LogViewerTest, SortingByTheColumnHeaders) {
    UseLog(1, "common.txt");
    const struct {
        const char* host;
        const char* reply;
    } records[] = {{"mail", "2 Gb"}, {"dns", "15 ms"}, {"web", "900 Mb"}, {"backup", "3 Kb"}, {"api", "7"}};
    for (const auto& r : records) Record(1, r.reply, r.host, -3600);  // each an hour before the one before
    Item("Viewlog1")->trigger();
    ui::TTxtLogViewer& v = Viewer();
    QHeaderView* header = v.LogView().header();
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(2);
    EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"api", "backup", "dns", "mail", "web"}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    click(2);
    EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"web", "mail", "dns", "backup", "api"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(Numbers(v), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    v.LogViewColumnClick(4);
    EXPECT_EQ(Column(v, 4), (std::vector<std::string>{"15 ms", "7", "3 Kb", "900 Mb", "2 Gb"}));
    v.LogViewColumnClick(4);
    EXPECT_EQ(Column(v, 4), (std::vector<std::string>{"2 Gb", "900 Mb", "3 Kb", "7", "15 ms"}));
    // A reload keeps the chosen order.
    v.ReloadBtnClick();
    EXPECT_EQ(Column(v, 4).front(), "2 Gb");
}

// The range of days under two date forms: a later From only cuts (a record added to the file since is
// not read), an earlier one reads the file again; the two warnings of crossed dates; a log written under
// another date form gives the wrong-date warning.
TEST_F(LogViewerTest, RangeOfDaysUnderTwoDateForms) {
    struct Locale {
        const char* form;
        char separator;
        const char* name;
    };
    for (const Locale& l : {Locale{"dd/mm/yyyy", '/', "dmy.txt"}, Locale{"mm.dd.yyyy", '.', "mdy.htm"}}) {
        SCOPED_TRACE(l.name);
        UseFormats(l.form, l.separator);
        UseLog(std::string(l.name).ends_with(".htm") ? 0 : 1, l.name);
        clock.Set(kStart);
        prompt.asked.clear();
        for (int day = 0; day < 3; ++day) {
            Record(1, "1 ms", "d" + std::to_string(day) + "a", day ? 86400 - 10 : 5);
            Record(1, "1 ms", "d" + std::to_string(day) + "b", 5);
        }
        ui::TTxtLogViewer& v = Viewer();
        v.RadioButton1()->setChecked(true);
        v.SetFieldDate(v.DateEdit1(), 0);
        v.SetFieldDate(v.DateEdit2(), 0);
        Item("Viewlog1")->trigger();
        ASSERT_EQ(v.Model().rowCount(), 6);
        const int d0 = Day(2026, 3, 15), d1 = d0 + 1, d2 = d0 + 2;
        EXPECT_EQ(v.FirstRecordDate(), d0);
        EXPECT_EQ(v.LastRecordDate(), d2);
        EXPECT_EQ(v.FieldDate(v.DateEdit1()), d0);  // the empty fields took the file's first and last days
        EXPECT_EQ(v.FieldDate(v.DateEdit2()), d2);
        // The date fields show the dates in the fixed form.
        EXPECT_EQ(v.DateEdit1()->text().toStdString(), l.separator == '/' ? "15/03/2026" : "03.15.2026");

        // Sorted by host descending while the range is cut: the cut works on file order and the order stays.
        v.LogViewColumnClick(2);
        v.LogViewColumnClick(2);
        v.SetFieldDate(v.DateEdit1(), d1);
        QTest::mouseClick(v.RadioButton2(), Qt::LeftButton);
        EXPECT_TRUE(v.RadioButton2()->isChecked());
        EXPECT_FALSE(v.RadioButton1()->isChecked());
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"d2b", "d2a", "d1b", "d1a"}));
        // A record joins the file; a later From does not read it again.
        Record(1, "1 ms", "d2c", 5);
        v.DateEdit1()->setDate(v.DateEdit1()->date().addDays(1));
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"d2b", "d2a"}));
        // An earlier From reads the file again, then cuts.
        v.DateEdit1()->setDate(v.DateEdit1()->date().addDays(-2));
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"d2c", "d2b", "d2a", "d1b", "d1a", "d0b", "d0a"}));
        v.LogViewColumnClick(0);

        // Crossed dates: the from-date becomes the to-date, the rows are cut from it on.
        v.SetFieldDate(v.DateEdit2(), d1);
        v.DateEdit1()->setDate(v.DateEdit1()->date().addDays(2));
        EXPECT_EQ(Asked(), (std::vector<std::string>{"Warning: \"From\" date cannot be greater than \"To\" date"}));
        EXPECT_EQ(v.FieldDate(v.DateEdit1()), d1);
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"d1a", "d1b", "d2a", "d2b", "d2c"}));
        prompt.asked.clear();
        v.SetFieldDate(v.DateEdit1(), d1);
        v.SetFieldDate(v.DateEdit2(), d2);
        v.DateEdit2()->setDate(v.DateEdit2()->date().addDays(-2));
        EXPECT_EQ(Asked(), (std::vector<std::string>{"Warning: \"To\" date cannot be lower than \"From\" date"}));
        EXPECT_EQ(v.FieldDate(v.DateEdit2()), d1);
        EXPECT_EQ(Column(v, 2), (std::vector<std::string>{"d1a", "d1b"}));
        // "All" reads the whole file again.
        QTest::mouseClick(v.RadioButton1(), Qt::LeftButton);
        EXPECT_EQ(v.Model().rowCount(), 7);
        EXPECT_FALSE(v.RadioButton2()->isChecked());
        EXPECT_EQ(Asked().size(), 1u);
    }

    // The text log of the first form read under the last: its dates cannot be read. (An HTML log keeps a
    // stamp of its own and reads under any form.)
    prompt.asked.clear();
    ui::TTxtLogViewer& v = Viewer();
    v.LogFileEdit()->setText(QString::fromStdString(home_->File("dmy.txt")));
    v.LogFileEditChange();
    ASSERT_EQ(v.Model().rowCount(), 7);
    EXPECT_EQ(v.FirstRecordDate(), 0);
    EXPECT_EQ(v.LastRecordDate(), 0);
    v.SetFieldDate(v.DateEdit1(), Day(2026, 3, 16));
    v.RadioButton2Click();
    EXPECT_EQ(v.Model().rowCount(), 7);  // the unreadable first row stops the cut
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Warning: Wrong date format encountered in the log file\r\n"
                                                 "The system default date format may have been changed"}));
}

// A log the monitor appends to while the viewer loads it: the load shows the records that were there
// when it began, whole; Reload then shows the rest.
TEST_F(LogViewerTest, LogAppendedToWhileItLoads) {
    UseLog(1, "common.txt");
    for (int i = 0; i < 600; ++i) Record(uint8_t(i % 13), std::to_string(i) + " ms", "h" + std::to_string(i), 1);
    const std::string before = ReadWholeFile(home_->File("common.txt"));
    ui::TTxtLogViewer& v = Viewer();
    v.PauseMs = 0;
    int pauses = 0;
    v.OnLoadProgress = [&](size_t) {
        ++pauses;
        Record(1, "1 ms", "appended", 1);  // the program's own writer, as the monitor would
    };
    Item("Viewlog1")->trigger();
    v.OnLoadProgress = nullptr;
    EXPECT_GE(pauses, 20);
    EXPECT_EQ(Shown(v), Expected(TextLogRows(before)));
    v.ReloadBtnClick();
    EXPECT_EQ(v.Model().rowCount(), 600 + pauses);
    EXPECT_EQ(Column(v, 2).back(), "appended");

    // Another program appending at the same time as the file is read: every row shown but the last is a
    // whole record of the file, in its order.
    const std::string file = home_->File("common.txt");
    const std::string script =
        "import sys, time\nf = open(sys.argv[1], 'ab', buffering=0)\n"
        "for i in range(20000):\n    f.write(b'[15/03/2026 14:05:09]\\t\\tbusy %d\\tOk\\t%d ms\\tPing\\r\\n' % (i, i))\n";
    std::ofstream(home_->File("append.py")) << script;
    FILE* writer = ::popen(("python3 '" + home_->File("append.py") + "' '" + file + "'").c_str(), "r");
    ASSERT_NE(writer, nullptr);
    for (int i = 0; i < 5; ++i) {
        v.ReloadBtnClick();
        QTest::qWait(5);
    }
    ::pclose(writer);
    const std::vector<TLogViewRow> all = TextLogRows(ReadWholeFile(file));
    const std::vector<TLogViewRow>& shown = v.Model().Rows();
    ASSERT_LE(shown.size(), all.size());
    ASSERT_GE(shown.size(), 600u);
    for (size_t i = 0; i + 1 < shown.size(); ++i) ASSERT_EQ(Expected({shown[i]}), Expected({all[i]})) << i;
}

// Reload, a new name, closing and destroying the window while a load pauses: the load starts over, ends,
// or leaves the dead window alone; nothing reads freed memory (the test runs under AddressSanitizer too).
TEST_F(LogViewerTest, ReloadNewNameCloseAndDestroyDuringALoad) {
    UseLog(1, "common.txt");
    for (int i = 0; i < 300; ++i) Record(1, "1 ms", "h" + std::to_string(i), 1);
    WriteFileAtomic(home_->File("other.txt"), "[x]\tSys\tother\r\n");
    const std::string expected = Expected(TextLogRows(ReadWholeFile(home_->File("common.txt"))));
    ui::TTxtLogViewer& v = Viewer();
    v.PauseMs = 0;
    v.show();

    // Reload twice in the middle: the load starts over once and ends with the whole file.
    int pauses = 0;
    v.OnLoadProgress = [&](size_t rows) {
        ++pauses;
        EXPECT_EQ(v.Model().rowCount(), 0);  // rows reach the list only at the end
        if (pauses == 3 || pauses == 4) v.ReloadBtnClick();
        (void)rows;
    };
    v.LogFileEdit()->setText(QString::fromStdString(home_->File("common.txt")));
    v.LogFileEditChange();
    EXPECT_FALSE(v.Loading());
    EXPECT_EQ(Shown(v), expected);
    EXPECT_GE(pauses, 10 + 3);

    // A new name in the middle: the other file is what the list shows.
    pauses = 0;
    v.OnLoadProgress = [&](size_t) {
        if (++pauses == 2) {
            v.LogFileEdit()->setText(QString::fromStdString(home_->File("other.txt")));
            v.LogFileEditChange();
        }
    };
    v.ReloadBtnClick();
    EXPECT_EQ(Shown(v), "[x]|Sys|other||||1|-1\n");

    // Header clicks and date changes while a load pauses change nothing under it.
    v.LogFileEdit()->setText(QString::fromStdString(home_->File("common.txt")));
    pauses = 0;
    v.OnLoadProgress = [&](size_t) {
        if (++pauses != 2) return;
        v.LogViewColumnClick(2);
        v.LogViewColumnClick(0);
        v.RadioButton2Click();
    };
    v.LogFileEditChange();
    EXPECT_EQ(Shown(v), expected);

    // Closed in the middle: the load ends, the list stays empty and the window closed.
    pauses = 0;
    v.OnLoadProgress = [&](size_t) {
        if (++pauses == 2) v.close();
    };
    v.RadioButton1()->setChecked(true);
    v.ReloadBtnClick();
    EXPECT_FALSE(v.Loading());
    EXPECT_FALSE(v.isVisible());
    EXPECT_FALSE(v.StatusPanel()->isVisible());
    EXPECT_EQ(v.Model().rowCount(), 0);
    // Opened again with the same file: the load that was cut off is done now.
    v.OnLoadProgress = nullptr;
    Item("Viewlog1")->trigger();
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(Shown(v), expected);

    // Destroyed in the middle (the main window going away): the load lets go of it.
    QPointer<ui::TTxtLogViewer> gone(&v);
    v.show();
    v.OnLoadProgress = [&](size_t) {
        QTimer::singleShot(0, [gone] { delete gone.data(); });
    };
    v.ReloadBtnClick();
    EXPECT_TRUE(gone.isNull());
    // The main window makes a new one when it is asked for again.
    EXPECT_FALSE(Viewer().Loading());
    Viewer().LogFileEdit()->setText(QString::fromStdString(home_->File("common.txt")));
    Viewer().LogFileEditChange();
    EXPECT_EQ(Shown(Viewer()), expected);
}

// The popup's items: Find and Search again search the viewer's list while it is the active window (not
// the test list), Print prints it, Options opens the options at their first page.
TEST_F(LogViewerTest, PopupRunsPrintFindAndOptionsOnTheViewer) {
    UseLog(1, "common.txt");
    for (const char* host : {"alpha", "relay one", "beta", "relay two", "gamma"}) Record(1, "1 ms", host);
    Item("Viewlog1")->trigger();
    ui::TTxtLogViewer& v = Viewer();
    ASSERT_TRUE(nvtest::ActivateAndSettle(v));
    const auto action = [&](const char* name) { return v.Popup().findChild<QAction*>(name); };
    for (const char* name : {"Print1", "Find1", "Searchagain1", "Options1"}) ASSERT_NE(action(name), nullptr) << name;
    EXPECT_EQ(action("Find1")->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(action("Searchagain1")->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(action("Print1")->shortcut(), QKeySequence("Ctrl+P"));

    {
        ModalDriver driver;
        driver.Then([](QWidget* w) {
            ASSERT_EQ(w->windowTitle(), "Find");
            w->findChild<QComboBox*>("FindText")->setEditText("relay");
            w->findChild<QPushButton*>("FindBtn")->click();
        });
        Run(driver, [&] { action("Find1")->trigger(); });
    }
    EXPECT_EQ(v.LogView().currentIndex().row(), 1);
    ASSERT_TRUE(nvtest::ActivateAndSettle(v));
    QTest::keyClick(&v.LogView(), Qt::Key_F3);
    EXPECT_EQ(v.LogView().currentIndex().row(), 3);
    // Past the last hit: the question to start over, then the first hit again.
    prompt.answers = {mrYes};
    action("Searchagain1")->trigger();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"Could not find \"relay\"\r\rStart search over?"}));
    EXPECT_EQ(v.LogView().currentIndex().row(), 1);

    const std::string pdf = home_->File("out.pdf");
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    QString caption;
    ModalDriver printing;
    printing.Then([&](QWidget* w) {
        caption = w->windowTitle();
        qobject_cast<QDialog*>(w)->accept();
    });
    Run(printing, [&] { action("Print1")->trigger(); });
    EXPECT_EQ(caption, "Print  [Log Viewer]");
    const std::string text = nvtest::RunTool("pdftotext -layout '" + pdf + "' -");
    for (const char* host : {"alpha", "relay one", "beta", "relay two", "gamma"})
        EXPECT_NE(text.find(host), std::string::npos) << text;
    EXPECT_NE(nvtest::RunTool("pdfinfo '" + pdf + "'").find("Norvane [Log Viewer]"), std::string::npos);

    action("Options1")->trigger();
    EXPECT_EQ(optionPages, (std::vector<int>{0}));
}

// [TxtLogViewer] column widths: read when the window is made, written when it goes once the program has
// started and keeps its settings; [Quillet] ShowLogVGrids draws grid lines after the options are applied.
TEST_F(LogViewerTest, ColumnWidthsAndGridLines) {
    {
        TIniFile ini(SettingsFilePath());
        ini.WriteInteger("TxtLogViewer", "Column2Width", 210);
        ini.UpdateFile();
    }
    ui::TTxtLogViewer& v = Viewer();
    EXPECT_EQ(v.LogView().columnWidth(2), 210);
    EXPECT_GE(v.LogView().columnWidth(0), 90);  // at least a whole time text in this font
    EXPECT_EQ(v.LogView().columnWidth(5), 120);
    EXPECT_TRUE(v.LogView().styleSheet().isEmpty());
    Edit([](TSettings& s) { s.Quillet.ShowLogVGrids = true; });
    form->ApplySettings(false);
    EXPECT_FALSE(v.LogView().styleSheet().isEmpty());

    v.LogView().setColumnWidth(4, 133);
    MainFormState = 2;  // the main window closed: the program is ending
    Edit([](TSettings& s) { s.Environ.AutoSave = true; });
    shown_.reset();
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("TxtLogViewer", "Column4Width", 0), 133);
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("TxtLogViewer", "Column2Width", 0), 210);

    // Without AutoSave, or before the start-up has ended, nothing is written.
    MainFormState = 0;
    Edit([](TSettings& s) { s.Environ.AutoSave = true; });
    shown_ = ui::MainWindowFace().OpenMainWindow(*form);
    Viewer().LogView().setColumnWidth(4, 55);
    shown_.reset();
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("TxtLogViewer", "Column4Width", 0), 133);
    MainFormState = 1;
    shown_ = ui::MainWindowFace().OpenMainWindow(*form);
    EXPECT_EQ(Viewer().LogView().columnWidth(4), 133);
    Viewer().LogView().setColumnWidth(4, 77);
    Edit([](TSettings& s) { s.Environ.AutoSave = false; });
    shown_.reset();
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("TxtLogViewer", "Column4Width", 0), 133);
}

// A picture of the viewer with a row of every status (NORVANE_UI_SHOTS).
TEST_F(LogViewerTest, PictureWithEveryStatus) {
    UseLog(1, "common.txt");
    System("Monitoring started");
    for (int status = 0; status < 13; ++status)
        Record(uint8_t(status), status % 3 ? std::to_string(status * 7) + " ms" : "", "host-" + std::to_string(status));
    ui::TTxtLogViewer& v = Viewer();
    v.resize(820, 420);
    // The status panel as a load shows it, at the load's last pause.
    bool panel = false;
    v.OnLoadProgress = [&](size_t rows) {
        panel = v.StatusPanel()->isVisible() && v.RecordCounter()->text() == QString::number(rows) + " records";
        nvtest::SaveShot(v, "log_viewer_loading");
    };
    Item("Viewlog1")->trigger();
    v.OnLoadProgress = nullptr;
    EXPECT_TRUE(panel);
    ASSERT_EQ(v.Model().rowCount(), 14);
    for (int status = 0; status < 13; ++status) EXPECT_EQ(v.Model().Rows()[size_t(status) + 1].image, status);
    QCoreApplication::processEvents();  // the layout closes the hidden status panel's place
    EXPECT_FALSE(v.StatusPanel()->isVisible());
    nvtest::SaveShot(v, "log_viewer");
}

}  // namespace
}  // namespace nv::testing
