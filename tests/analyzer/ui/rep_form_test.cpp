// The report manager over real profiles and a loaded log: New, Copy, Rename, Delete, the exclusion
// picker, Save and Cancel against qlrep.lst, and making reports (checked by Python's html.parser); and
// the main window's Reports menu.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "analyzer/ui/chart_form.h"
#include "analyzer/ui/log_form.h"
#include "analyzer/ui/options_form.h"
#include "analyzer/ui/progress_form.h"
#include "analyzer/ui/rep_form.h"
#include "analyzer/ui/zoom_form.h"
#include "core/settings/settings_helpers.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/program_on_path.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_wait.h"
#include "tests/support/window_activation.h"
#include "tests/support/modal_driver.h"
#include "tests/support/x_input.h"
#include "widgets/guarded_application.h"
#include "widgets/screen_fit_scroll.h"

using namespace nv;
using namespace nv::tessaly;
using nvtest::At;

namespace {

// Records how often the progress was shown.
class TRecordingProgress : public TReportProgress {
public:
    void Show() override {
        TReportProgress::Show();
        ++Shown;
    }
    int Shown = 0;
};

class RepFormTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
        ReportProfiles().Clear();
        ReportProfiles().LastID = 0;
        AnalyzerSettings().DefRepFolder = home.File("");
        session.LoadFile(Write("night.txt", nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                               {At(2026, 3, 2, 10, 0, 6), "mail", "Ok", "40 ms", "SMTP", ""},
                                                               {At(2026, 3, 2, 10, 5, 5), "gateway", "Ok", "17 ms", "Ping", ""}})),
                         true);
    }
    void TearDown() override {
        ReportProfiles().Clear();
        AnalyzerFixture::TearDown();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < ReportProfiles().Count(); ++i) out.push_back(ReportProfiles().Item(i).Name);
        return out;
    }

    TAnalyzerSession session{LogStorage()};
    TRecordingProgress progress;
};

TEST_F(RepFormTest, NewCopyRenameDeleteAndSaveOrCancel) {
    TRepForm form(session, progress);
    form.Open(-1);
    EXPECT_FALSE(form.ProfileButtons[0]->isEnabled());
    prompt.inputAnswers = {std::string("Daily  report"), std::string("Weekly"), std::string("DAILY REPORT"),
                           std::string("daily report")};
    form.NewProfile();
    EXPECT_EQ(Names(), std::vector<std::string>{"Daily report"});
    EXPECT_TRUE(form.ProfileButtons[0]->isEnabled());
    EXPECT_EQ(form.ColumnList->item(7)->checkState(), Qt::Checked);
    EXPECT_EQ(form.TypeList->count(), 38);
    EXPECT_EQ(form.TypeList->item(37)->checkState(), Qt::Checked);
    EXPECT_EQ(form.ChartWidth->value(), 800);
    form.ChartWidth->setValue(640);
    form.CopyProfile();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Daily report", "Weekly"}));
    EXPECT_EQ(ReportProfiles().Item(1).ChartWidth, 640);  // the controls were stored first
    EXPECT_EQ(form.ProfileList->currentItem()->text(0).toStdString(), "Weekly");
    form.RenameProfile();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Report profile \"DAILY REPORT\" already exists");
    form.NewProfile();  // the same name in other letters
    EXPECT_EQ(Messages().back(), "Report profile \"daily report\" already exists");
    EXPECT_EQ(ReportProfiles().Count(), 2);
    EXPECT_EQ(prompt.inputRequests[1].title, "Copy report profile");
    EXPECT_EQ(prompt.inputRequests[2].value, "Weekly");

    // The exclusion picker lists the test rows; the picked one goes into the profile.
    form.FillPicker();
    ASSERT_EQ(form.PickerList->topLevelItemCount(), 2);
    form.PickerList->topLevelItem(0)->setSelected(true);
    form.MovePickedTests();
    EXPECT_EQ(form.PickerList->topLevelItemCount(), 1);
    form.ProfileList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.Save();
    nvtest::SaveShot(form, "tessaly_report_manager");
    {
        TReportsList saved;
        saved.LoadFromFile(ReportProfilesPath());
        ASSERT_EQ(saved.Count(), 2);
        EXPECT_TRUE(saved.Item(0).Selected);
        EXPECT_FALSE(saved.Item(1).Selected);
        EXPECT_EQ(saved.Item(1).ExclusionList, "gateway\nPing\n");
    }

    // Delete selects the entry at the same place, else the last; Cancel reads the file again.
    form.DeleteProfile();
    EXPECT_EQ(Names(), std::vector<std::string>{"Daily report"});
    EXPECT_EQ(form.ProfileList->currentItem()->text(0).toStdString(), "Daily report");
    form.Cancel();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Daily report", "Weekly"}));
}

// A destination file name longer than qlrep.lst stores: Save refuses it naming the bound, and so do
// choosing another profile, Copy and the three report commands; each time the window stays open on the
// profile as typed, the focus in the destination, no profile is added, no report is made (to the
// destination stored before) and the file is not written.
TEST_F(RepFormTest, ARefusedTextKeepsTheWindowOpenWithTheInput) {
    TRepForm form(session, progress);
    form.Open(-1);
    prompt.inputAnswers = {std::string("Daily"), std::string("Weekly")};
    form.NewProfile();
    form.NewProfile();
    form.ProfileList->setCurrentItem(form.ProfileList->topLevelItem(0));
    form.ProfileList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.show();
    const auto button = [&form](const char* text) {
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text;
        return static_cast<QPushButton*>(nullptr);
    };
    const auto reports = [this] {
        std::vector<std::string> made;
        for (const auto& f : std::filesystem::recursive_directory_iterator(home.File("")))
            if (f.path().extension() == ".htm" || f.path().extension() == ".html") made.push_back(f.path().string());
        return made;
    };
    // 22,000 three-byte characters (66,000 bytes), within what a line edit takes.
    const QString typed(22000, QChar(0x20AC));
    form.ToParticularFile->setChecked(true);
    form.TargetFile->setText(typed);
    QPushButton* save = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    // A bare name is stored in the program folder, which the refusal counts in.
    const std::string refusal = "The destination file name is " + std::to_string(ProgramFolder().size() + 66000) +
                                " bytes long; a list file holds texts of at most 65535 bytes";
    const struct {
        const char* name;
        std::function<void()> act;
    } acts[] = {
        {"Save", [save] { save->click(); }},
        {"another profile chosen", [&form] { form.ProfileList->setCurrentItem(form.ProfileList->topLevelItem(1)); }},
        {"Copy", [&button] { button("&Copy")->click(); }},
        {"Current profile", [&button] { button("Current profile")->click(); }},
        {"Selected profiles", [&button] { button("Selected profiles")->click(); }},
        {"All profiles", [&button] { button("All profiles")->click(); }},
    };
    for (const auto& a : acts) {
        SCOPED_TRACE(a.name);
        prompt.asked.clear();
        prompt.inputAnswers = {std::string("Copied")};  // what Copy would be given, were it asked
        prompt.answers = {mrNo};                         // "Show report?", were it asked
        a.act();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Daily", "Weekly"}));
        EXPECT_EQ(reports(), std::vector<std::string>{});
        EXPECT_EQ(Messages(), std::vector<std::string>{refusal});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.result(), 0);
        EXPECT_EQ(form.ProfileList->currentItem()->text(0).toStdString(), "Daily");
        EXPECT_EQ(form.TargetFile->text(), typed);
        EXPECT_EQ(form.focusWidget(), static_cast<QWidget*>(form.TargetFile));
    }
    EXPECT_FALSE(std::filesystem::exists(ReportProfilesPath()));
    // Shortened, it is saved and the window closes.
    form.TargetFile->setText("daily.html");
    save->click();
    EXPECT_FALSE(form.isVisible());
    TReportsList saved;
    saved.LoadFromFile(ReportProfilesPath());
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.Item(0).TargetFile.find("daily.html") != std::string::npos, true) << saved.Item(0).TargetFile;
}

TEST_F(RepFormTest, MakingReports) {
    ReportProfiles().Add(TReportProfile::NewProfile("Daily"), false);
    ReportProfiles().Add(TReportProfile::NewProfile("Weekly"), false);
    TRepForm form(session, progress);
    form.Open(ReportProfiles().Item(1).Id);
    EXPECT_EQ(form.ProfileList->currentItem()->text(0).toStdString(), "Weekly");
    form.SelectedReports();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "No reports selected");
    EXPECT_EQ(progress.Shown, 0);

    form.ProfileList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    form.SelectedReports();
    const std::string weekly = home.File("Weekly.htm");
    EXPECT_EQ(Messages().back(), "1 report(s) generated\r\nDestination file(s): \r\n" + weekly);
    EXPECT_EQ(progress.Shown, 1);
    const std::string cells = nvtest::DebianPython(
        "import sys\nfrom html.parser import HTMLParser\nclass P(HTMLParser):\n"
        "    def handle_data(self, d):\n        d = d.strip()\n        d and print(d)\n"
        "P().feed(open(sys.argv[1]).read())",
        weekly);
    EXPECT_NE(cells.find("gateway"), std::string::npos) << cells;
    EXPECT_NE(cells.find("mail"), std::string::npos) << cells;

    prompt.answers = {mrNo};
    form.CurrentReport();
    EXPECT_EQ(Messages().back(), "1 report generated\r\nDestination file: " + weekly + "\r\n\r\nShow report?");
    form.AllReports();
    EXPECT_NE(Messages().back().find("2 report(s) generated"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home.File("Daily.htm")));
}

TEST_F(RepFormTest, TheReportsMenuListsTheProfilesAndOffersToShowTheReport) {
    ReportProfiles().Add(TReportProfile::NewProfile("Daily"), false);
    ReportProfiles().Add(TReportProfile::NewProfile("Weekly"), false);
    TLogForm window(session);
    QMenu* reports = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&Reports") reports = a->menu();
    ASSERT_NE(reports, nullptr);
    for (int round = 0; round < 2; ++round) {  // opened twice: the items are not doubled
        Q_EMIT reports->aboutToShow();
        QStringList texts;
        for (QAction* a : reports->actions()) texts << a->text();
        EXPECT_EQ(texts, (QStringList{"Daily", "Weekly", "", "Report Manager..."}));
    }
    // Inserted charts and table templates have their own images.
    TReportProfile charts = TReportProfile::NewProfile("Charts");
    charts.ChartKind = 2;
    TReportProfile table = TReportProfile::NewProfile("Table");
    table.TableTemplate = true;
    table.ChartKind = 2;
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_NE(picture(ReportKindIcon(charts)), picture(ReportKindIcon(ReportProfiles().Item(0))));
    EXPECT_NE(picture(ReportKindIcon(table)), picture(ReportKindIcon(charts)));
    EXPECT_EQ(picture(reports->actions().at(0)->icon()), picture(ReportKindIcon(ReportProfiles().Item(0))));
    prompt.answers = {mrNo};
    reports->actions().at(1)->trigger();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "1 report generated\r\nDestination file: " + home.File("Weekly.htm") + "\r\n\r\nShow report?");
}


TEST_F(RepFormTest, F1OpensTheReportManagersHelpTopic) {
    nvtest::RecordingProgramOnPath opener(home.File(""), "xdg-open");
    std::filesystem::create_directories(home.File("help/HTML/ql"));
    Write("help/HTML/ql/index.htm", "<html/>");
    ReportProfiles().Add(TReportProfile::NewProfile("Daily"), false);
    TRepForm form(session, progress);
    form.Open(-1);
    form.show();
    // From the profile list, as from any control that has no use for the key.
    QTest::keyClick(form.ProfileList, Qt::Key_F1);
    EXPECT_EQ(opener.Args(), "file://" + home.File("help/HTML/ql/index.htm") + "#RepMan\n");
    EXPECT_TRUE(Messages().empty());
}

// Runs steps whenever a running report lets the window work, once it writes its rows.
class TReportSteps {
public:
    explicit TReportSteps(TProgressForm& form) : form_(form) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!form_.isVisible() || form_.ItemCount == 0 || form_.ItemPosition < 1 || next_ >= steps_.size()) return;
            steps_[next_++]();
        });
        timer_.start();
    }
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;

private:
    TProgressForm& form_;
    QTimer timer_;
};

TEST_F(RepFormTest, TheProgressWindowStaysUntilCancelledAndACancelledReportLeavesThePreviousOne) {
    // Enough tests with charts that the report lets the window work after each row.
    std::vector<nvtest::TLogEntry> entries;
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 3; ++k)
            entries.push_back({At(2026, 3, 2, 10 + k, i, 0), "t" + std::to_string(100 + i), "Ok", std::to_string(k + 1) + " ms", "Ping", ""});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Time < b.Time; });
    session.LoadFile(Write("many.txt", nvtest::TextLogOf(entries)), true);
    TReportProfile night = TReportProfile::NewProfile("Night");
    night.ChartKind = 1;
    night.ChartWidth = 200;
    night.ChartHeight = 150;
    night.ParticularFile = true;
    night.TargetFile = home.File("out/night.htm");
    ReportProfiles().Add(night, false);
    std::filesystem::create_directories(home.File("out"));
    Write("out/night.htm", "the previous report");

    TLogForm window(session);
    window.show();
    auto* form = window.findChild<TProgressForm*>();
    ASSERT_NE(form, nullptr);
    TReportSteps steps(*form);
    struct {
        bool busyCursor = false, stayedOnClose = false, stayedOnEsc = false, totalFollows = false, keptOnNo = false;
    } seen;
    steps.steps_ = {
        [&] {
            seen.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            form->close();
            seen.stayedOnClose = form->isVisible();
            QTest::keyClick(form, Qt::Key_Escape);
            seen.stayedOnEsc = form->isVisible();
            nvtest::SaveShot(*form, "tessaly_progress");
        },
        [&] {
            // One report: the total bar shows that report's rows.
            seen.totalFollows = form->ProgressBar2->maximum() == 30 && form->ProgressBar1->maximum() == 30 &&
                                form->ProgressBar2->value() == form->ProgressBar1->value() && form->ProgressBar1->value() > 0;
            prompt.answers = {mrNo};
            form->CancelButton->click();
            seen.keptOnNo = !form->Cancelled;
        },
        [&] {
            prompt.answers = {mrYes};
            form->CancelButton->click();
        },
    };
    QMenu* reports = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&Reports") reports = a->menu();
    ASSERT_NE(reports, nullptr);
    Q_EMIT reports->aboutToShow();
    reports->actions().at(0)->trigger();

    EXPECT_EQ(steps.next_, 3u);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_TRUE(seen.stayedOnClose);
    EXPECT_TRUE(seen.stayedOnEsc);
    EXPECT_TRUE(seen.totalFollows);
    EXPECT_TRUE(seen.keptOnNo);
    // Asked twice, and no report to show: the run stopped before its last row.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Terminate operation?", "Terminate operation?"}));
    EXPECT_LT(form->ItemPosition, 30);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(nv::ReadWholeFile(home.File("out/night.htm")), "the previous report");
    for (const auto& entry : std::filesystem::directory_iterator(home.File("out")))
        EXPECT_EQ(entry.path().filename().string().find(nv::kTemporaryMark), std::string::npos) << entry.path();

    // Run again to its end, the report replaces the previous one.
    steps.steps_.clear();
    prompt.answers = {mrNo};
    reports->actions().at(0)->trigger();
    EXPECT_EQ(Messages().back(), "1 report generated\r\nDestination file: " + home.File("out/night.htm") + "\r\n\r\nShow report?");
    EXPECT_NE(nv::ReadWholeFile(home.File("out/night.htm")).find("t129"), std::string::npos);
}

}  // namespace

namespace {

QString WithoutMnemonic(QString text) { return text.remove('&'); }

// The buttons, or the items of the menus, of a window that read text without their mnemonics.
QStringList Reading(const QWidget& window, const QString& text, bool menus) {
    QStringList out;
    if (!menus)
        for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (WithoutMnemonic(b->text()) == WithoutMnemonic(text)) out << b->text();
    if (menus)
        for (const QMenu* m : window.findChildren<QMenu*>())
            for (const QAction* a : m->actions())
                if (WithoutMnemonic(a->text()) == WithoutMnemonic(text)) out << a->text();
    return out;
}

// tessaly's windows carry their own button and menu texts, with the mnemonic where the window gives one
// and none where it gives none, whatever the desktop's theme would make of standard buttons.
TEST_F(RepFormTest, TheWindowsButtonsAndMenuItemsCarryTheirOwnMnemonics) {
    struct TWindowTexts {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        std::vector<QString> buttons;
        std::vector<QString> menuItems;
    };
    const std::vector<TWindowTexts> windows = {
        {"report manager", [&] { return std::make_unique<TRepForm>(session, progress); },
         {"&New", "&Copy", "&Rename", "&Delete", "Save", "Cancel", "Help", "Settings...", "Current profile",
          "Selected profiles", "All profiles", "Add"},
         {}},
        {"options", [] { return std::make_unique<TOptionsForm>(); }, {"Ok", "Help"}, {}},
        {"bounds", [] { return std::make_unique<TZoomForm>(); }, {"Ok", "&Help"}, {}},
        {"chart window", [] { return std::make_unique<TChartForm>(); }, {},
         {"3D", "&Statistics", "&Options...", "Set bounds...", "Adjust", "&Copy image to Clipboard", "Save to file...",
          "&Print...", "Close"}},
        {"main window", [&] { return std::make_unique<TLogForm>(session); }, {},
         {"&Load...", "&Append...", "&Refresh", "&Exit", "&Find...", "&Search again", "Filter...", "&Toolbar",
          "Log pane", "Chart pane", "&Interface...", "&Chart...", "&Reports...", "Report Manager...", "&Help",
          "Home &page", "&WWW Forum", "&Support", "&About...", "Erase line"}},
    };
    for (const TWindowTexts& w : windows) {
        SCOPED_TRACE(w.window);
        const std::unique_ptr<QWidget> window = w.make();
        nvtest::SaveShot(*window, ("buttons_" + QString(w.window).replace(' ', '_')).toUtf8().constData());
        for (const bool menus : {false, true})
            for (const QString& text : menus ? w.menuItems : w.buttons) {
                const QStringList found = Reading(*window, text, menus);
                EXPECT_FALSE(found.isEmpty()) << text.toStdString() << " is missing";
                for (const QString& f : found) EXPECT_EQ(f.toStdString(), text.toStdString());
            }
    }
}

// The report manager on a real window system with tessaly's own application object, which keeps every
// window it shows on the screen (a second run of this program on a virtual display, below).
class RepFormOnScreenTest : public RepFormTest {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tessaly";
        static char* argv[] = {name, nullptr};
        if (std::getenv("NVTEST_X_CHILD") && !QCoreApplication::instance()) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            new TGuardedApplication(argc, argv);
        }
        RepFormTest::SetUp();
    }
};

// "inside" when the rectangle of w (its frame for a window) lies whole on the screen's available area
// and, for a control, whole in what shows it; else the rectangle.
std::string Whole(QWidget* w) {
    const QRect area = w->screen()->availableGeometry();
    const QRect global = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const bool shown = w->isWindow() || w->visibleRegion().boundingRect() == w->rect();
    if (area.contains(global) && shown) return "inside";
    return std::to_string(global.x()) + "," + std::to_string(global.y()) + " " + std::to_string(global.width()) + "x" +
           std::to_string(global.height());
}

// The report manager opened from the Reports menu with clicks. On a screen of 800x600 it lies inside
// the screen with Save, Cancel, Help and Settings... whole, and its two columns of settings scroll:
// clicks on the right column's scroll bars bring "Resolve macros" (its last control) into view, where a
// click checks it. On a screen of 1024x768 nothing scrolls and "Resolve macros" is in view from the
// start. A click on Cancel then closes the window and leaves qlrep.lst as it was.
TEST_F(RepFormOnScreenTest, TheSettingsScrollOnlyOnAScreenTooSmallForTheWindow) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second runs of ReportManagerUnderX only";
    ReportProfiles().Add(TReportProfile::NewProfile("Night"), false);
    ReportProfiles().SaveToFile(ReportProfilesPath());
    const std::string saved = ReadWholeFile(ReportProfilesPath());
    const bool small = QGuiApplication::primaryScreen()->size().width() < 1000;
    TLogForm window(session);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(nvtest::ActivateAndSettle(window));
    const auto wait = [](int ms) { nvtest::ProcessEventsUntil([] { return false; }, ms); };

    std::map<std::string, std::string> seen;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* d) {
        wait(400);  // placed, laid out and drawn
        auto* form = qobject_cast<TRepForm*>(d);
        seen["title"] = d->windowTitle().toStdString();
        if (!form) {
            d->close();
            return;
        }
        seen["window"] = Whole(d);
        seen["size"] = std::to_string(d->width()) + "x" + std::to_string(d->height());
        // The window's own buttons (not those of the test picker it holds).
        const auto button = [d](const QString& text) -> QAbstractButton* {
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                if (b->window() == d && b->text() == text) return b;
            return nullptr;
        };
        for (const QString text : {"Save", "Cancel", "Help", "Settings..."})
            if (QAbstractButton* b = button(text)) seen[text.toStdString()] = Whole(b);
        if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && *shots)
            nvtest::RunTool(std::string("import -window root '") + shots + "/x_tessaly_report_manager_" +
                            (small ? "800" : "1024") + ".png' || true");
        const QList<TScreenFitScroll*> scrolls = d->findChildren<TScreenFitScroll*>();
        seen["scrolls"] = std::to_string(scrolls.size());
        for (TScreenFitScroll* s : scrolls) seen["yields"] += s->Yields() ? "yes " : "no ";
        TScreenFitScroll* right = nullptr;
        for (TScreenFitScroll* s : scrolls)
            if (s->widget()->isAncestorOf(form->ResolveMacros)) right = s;
        if (!right) {
            d->close();
            return;
        }
        // The check box's box and text (the row it stands in may be wider than the view).
        QCheckBox* macros = form->ResolveMacros;
        const auto target = [right, macros] {
            return QRect(macros->mapTo(right->viewport(), QPoint(0, 0)),
                         QSize(std::min(macros->width(), macros->sizeHint().width()), macros->height()));
        };
        const auto inView = [right, target] { return right->viewport()->rect().contains(target()); };
        seen["in view"] = inView() ? "yes" : "no";
        // A click on a scroll bar's groove past its handle moves a page on.
        for (int i = 0; i < 20 && !inView(); ++i) {
            const QRect r = target();
            QScrollBar* down = right->verticalScrollBar();
            QScrollBar* across = right->horizontalScrollBar();
            if (r.bottom() > right->viewport()->rect().bottom() && down->isVisible())
                nvtest::XClick(down->mapToGlobal(QPoint(down->width() / 2, down->height() - down->width() * 3 / 2)));
            else if (r.right() > right->viewport()->rect().right() && across->isVisible())
                nvtest::XClick(across->mapToGlobal(QPoint(across->width() - across->height() * 3 / 2, across->height() / 2)));
            else
                break;
            wait(150);
        }
        seen["scrolled into view"] = inView() ? "yes" : "no";
        if (const char* shots = std::getenv("NORVANE_UI_SHOTS"); shots && *shots && small)
            nvtest::RunTool(std::string("import -window root '") + shots + "/x_tessaly_report_manager_800_scrolled.png' || true");
        const bool was = macros->isChecked();
        nvtest::XClick(right->viewport()->mapToGlobal(target().center()));
        seen["checked"] = nvtest::ProcessEventsUntil([&] { return macros->isChecked() != was; }, 3000) ? "yes" : "no";
        QAbstractButton* cancel = button("Cancel");
        seen["Cancel after"] = Whole(cancel);
        nvtest::XClick(cancel->mapToGlobal(cancel->rect().center()));
        seen["closed"] = nvtest::ProcessEventsUntil([d] { return !d->isVisible(); }, 5000) ? "yes" : "no";
    });
    // Clicks on Reports in the menu bar and on its item "Report Manager...".
    QMenu* reports = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&Reports") {
            reports = a->menu();
            nvtest::XClick(window.menuBar()->mapToGlobal(window.menuBar()->actionGeometry(a).center()));
        }
    ASSERT_NE(reports, nullptr);
    ASSERT_TRUE(nvtest::ProcessEventsUntil([reports] { return reports->isVisible(); }));
    wait(200);
    for (QAction* a : reports->actions())
        if (a->text() == "Report Manager...") nvtest::XClick(reports->mapToGlobal(reports->actionGeometry(a).center()));
    const bool over = nvtest::ProcessEventsUntil([&] { return driver.Done() && !QApplication::activeModalWidget(); }, 60000);
    for (const auto& [key, value] : seen) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(over) << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle().toStdString() : "");
    EXPECT_EQ(seen["title"], "Report Manager");
    EXPECT_EQ(seen["window"], "inside");
    for (const char* button : {"Save", "Cancel", "Help", "Settings..."}) EXPECT_EQ(seen[button], "inside") << button;
    EXPECT_EQ(seen["scrolls"], "2");
    EXPECT_EQ(seen["yields"], small ? "yes yes " : "no no ");
    EXPECT_EQ(seen["in view"], small ? "no" : "yes");
    EXPECT_EQ(seen["scrolled into view"], "yes");
    EXPECT_EQ(seen["checked"], "yes");
    EXPECT_EQ(seen["Cancel after"], "inside");
    EXPECT_EQ(seen["closed"], "yes");
    EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.front();
    EXPECT_EQ(ReadWholeFile(ReportProfilesPath()), saved);
}

TEST(ReportManagerUnderX, TheSettingsScrollOnlyOnAScreenTooSmallForTheWindow) {
    for (const char* screen : {"800x600x24", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        if (!nvtest::ExpectCasePassesOnVirtualDisplay("RepFormOnScreenTest.TheSettingsScrollOnlyOnAScreenTooSmallForTheWindow", screen))
            GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    }
}

}  // namespace
