/*
 * Runs the main window: a list of tests, a text pane with the selected test's lines and a small
 * chart of its replies. Loads, rebuilds and filter changes run on session_ inside WithStatusPanel,
 * which marks the session busy meanwhile. TestList.OnChanged brings new rows to RowsChanged, and
 * RowSelected then fills the text pane and the chart. memoLines_ ties the rows of the text pane to
 * lines of the store, and EraseLine depends on it. FirstActivation and ReceiveHandover open logs
 * that were not chosen through the menus.
 */
#include "analyzer/ui/log_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QCursor>
#include <QIcon>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QUrl>
#include <sys/utsname.h>
#include <cmath>
#include <limits>
#include <strings.h>

#include "analyzer/analyzer_settings.h"
#include "analyzer/chart_data.h"
#include "analyzer/script_log.h"
#include "analyzer/test_statistics.h"
#include "analyzer/ui/chart_form.h"
#include "analyzer/ui/colors.h"
#include "analyzer/ui/filter_form.h"
#include "analyzer/ui/options_form.h"
#include "analyzer/ui/progress_form.h"
#include "analyzer/ui/rep_form.h"
#include "analyzer/ui/test_list_item_model.h"
#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "platform/stop_signal.h"
#include "widgets/about_box.h"
#include "widgets/file_dialog_types.h"
#include "widgets/busy_cursor.h"
#include "widgets/find_dialog.h"
#include "widgets/monitor_chart.h"
#include "widgets/printing.h"
#include "widgets/widget_helpers.h"
#include "widgets/window_placement.h"
#include "widgets/display_text.h"

namespace nv::tessaly {

namespace {

// The constructor reads these two sections of the program's ini file and SaveLayout writes them; a
// section or key renamed on one side only would lose the saved layout.
constexpr char kLayoutSection[] = "LogViewer";
constexpr char kPlacementSection[] = "Placement";

// Joins the names with commas for the message in SelectTest. A name holding a blank, a comma or a
// quote is put in quotes, with its own quotes doubled: a.log and my log.log become a.log,"my
// log.log".
std::string QuotedFileList(const std::vector<std::string>& files) {
    std::string out;
    for (const auto& f : files) {
        if (!out.empty()) out += ',';
        if (f.find_first_of(" ,\"") != std::string::npos) {
            std::string q = "\"";
            for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += q + "\"";
        } else {
            out += f;
        }
    }
    return out;
}

}  // namespace

QIcon ReportKindIcon(const TReportProfile& profile) {
    // A table template wins over the chart kind; inserted charts over a plain report.
    const QStyle::StandardPixmap kind = profile.TableTemplate  ? QStyle::SP_FileDialogListView
                                        : profile.ChartKind == 2 ? QStyle::SP_FileDialogDetailedView
                                                                 : QStyle::SP_FileIcon;
    return QApplication::style()->standardIcon(kind);
}

std::string SupportMailAddress() {
    // The kernel release stands where a desktop system's version would.
    struct utsname u {};
    const std::string release = ::uname(&u) == 0 ? u.release : "unknown";
    // The subject is percent-encoded because it holds blanks and brackets, which should not stand
    // bare in an address.
    return std::string(ui::kSupportMail) + "?subject=" +
           QUrl::toPercentEncoding(QString::fromStdString("Quillet 4.03 (Linux " + release + ")")).toStdString();
}

// Draws one test's replies in the small chart; maxText is the maximum as its row shows it. Series
// 1 takes the replies, with a mark far below the scale where a line has none, and series 2 is
// worked out from series 1, so the two loops cannot change places. The first two entries of the
// list are the test and method names, hence the start at 2.
void FillChartPane(const TLogStorage& store, const TLogList& list, const std::string& maxText, TYQMonitor& chart) {
    chart.Clear();
    int64_t m = 0;
    try {
        size_t used = 0;
        m = std::stoll(maxText, &used);
        // stoll stops at the first character it cannot use, so 12ms would pass as 12. The length
        // check sends such text, like an empty one, to the placeholder: two zero values on a scale
        // of 10.
        if (used != maxText.size()) throw std::invalid_argument(maxText);
    } catch (const std::exception&) {
        chart.SetMaxValue(10);
        chart.SetListSize(2);
        chart.AddValue2(0);
        chart.AddValue2(0);
        return;
    }
    // From a maximum of 65535 on, the scale and the samples are both divided by 1000; the factor
    // must be the same for both or the line would leave the scale. A maximum of 120000 gives a
    // scale of 120 + 1 = 121, and the mark for no value is then -4 * 121 = -484.
    const double f = m >= 65535 ? 0.001 : 1.0;
    // The pane's scale is an int and its "no value" mark four scales down: a maximum from the log is
    // kept within what both hold.
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max() / 8;
    const int maxValue = static_cast<int>(std::clamp<int64_t>(SaturatedInt64(static_cast<double>(m) * f), -kLargest, kLargest)) + 1;
    chart.SetMaxValue(maxValue);
    // A list with nothing but its two name lines would give a size of 0, so the size is held at 1
    // or more.
    chart.SetListSize(std::max(list.Count() - 2, 1));
    for (int i = 2; i < list.Count(); ++i) {
        if (FilterActive && !store.InDateRange(list.Line(i))) continue;
        const auto v = ReplyValue(list[i]);
        chart.AddValue1(v ? static_cast<int32_t>(std::clamp<int64_t>(SaturatedInt64(static_cast<double>(*v) * f),
                                                                     std::numeric_limits<int32_t>::min(),
                                                                     std::numeric_limits<int32_t>::max()))
                          : -4 * maxValue);
    }
    const auto& s = chart.Samples(1);
    for (size_t i = 0; i < s.size(); ++i) {
        // A sample below zero counts as a gap, and its neighbours are taken in so that a lone gap
        // still has a stretch to be drawn over. With no reply at sample 5 alone, series 2 is 0 at
        // samples 4, 5 and 6 and below the scale elsewhere.
        const bool bad = s[i] < 0 || (i > 0 && s[i - 1] < 0) || (i + 1 < s.size() && s[i + 1] < 0);
        chart.AddValue2(bad ? 0 : -4 * maxValue);
    }
}

// Builds the panes, restores the saved layout, then wires the signals and fills the window from
// the session. The session has to outlive the window, which keeps a reference to it.
TLogForm::TLogForm(TAnalyzerSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setWindowTitle("Quillet");
    Panel1 = addToolBar("Toolbar");
    Panel1->setObjectName("Panel1");
    Panel1->setMovable(false);

    splitter1_ = new QSplitter(Qt::Vertical, this);
    splitter3_ = new QSplitter(Qt::Horizontal, splitter1_);
    ListView1 = new QTreeView(splitter3_);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    TestListItems = new TTestListItemModel(session_.TestList, this);
    ListView1->setModel(TestListItems);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view must not sort by itself. A click on the header goes to SortByColumn, which orders
    // TestList, because the rest of the code uses a row number of the view as an index into
    // TestList.Rows.
    ListView1->setSortingEnabled(false);
    // Rows of one height: a list of millions of rows is laid out without asking each row.
    ListView1->setUniformRowHeights(true);
    ListView1->header()->setSectionsClickable(true);
    LogMemo = new QPlainTextEdit(splitter3_);
    StatusPanel = new TStatusPanel(this);
    StatusPanel->hide();
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    YQMonitor1 = new TYQMonitor(splitter1_);
    YQMonitor1->setObjectName("YQMonitor1");
    // The colours and grid counts set here hold only until ApplyViewSettings, at the end of the
    // constructor, replaces them with those of the settings.
    YQMonitor1->SetColor(0x800000);  // navy
    YQMonitor1->SetListSize(32);
    YQMonitor1->SetMaxValue(20);
    YQMonitor1->SetXGrids(6);
    YQMonitor1->SetYGrids(6);
    YQMonitor1->SetColorLine1(0xFFFF00);  // aqua
    YQMonitor1->SetColorLine2(0x0000FF);  // red
    YQMonitor1->Show0Value = true;
    YQMonitor1->StartFrom0 = false;
    YQMonitor1->setMinimumHeight(80);
    splitter1_->setStretchFactor(0, 3);
    splitter1_->setStretchFactor(1, 1);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(splitter1_, 1);
    column->addWidget(StatusPanel);
    setCentralWidget(central);

    // The layout of the last run.
    const TIniFile ini = ReadProgramIni(AnalyzerIniPath());
    for (int i = 0; i < kTestListColumnCount; ++i)
        ListView1->setColumnWidth(i, ini.ReadInteger(kLayoutSection, "Column" + std::to_string(i) + "Width", i == 0 ? 160 : 90));
    const int memoWidth = ini.ReadInteger(kLayoutSection, "LogMemo", 300);
    splitter3_->setSizes({700, memoWidth});
    const int chartHeight = ini.ReadInteger(kLayoutSection, "Panel2", 140);
    splitter1_->setSizes({400, chartHeight});
    FirstLog = ini.ReadString(kLayoutSection, "LatestLog", "");
    RestorePlace(this, {ini.ReadInteger(kPlacementSection, "Left", 80), ini.ReadInteger(kPlacementSection, "Top", 60),
                        ini.ReadInteger(kPlacementSection, "Width", 1000), ini.ReadInteger(kPlacementSection, "Height", 640)});

    progress_ = new TProgressForm(this);
    // The menus come before RowsChanged and UpdateActions, since both reach actions made here,
    // such as FullChartAction and RefreshAction.
    BuildMenus();
    session_.TestList.OnChanged = [this] { RowsChanged(); };
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
    // setModel gives the view a new selection model, so this connection has to come after it; one
    // made earlier would listen to a selection model no longer in use.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RowSelected(); });
    RowsChanged();
    ApplyViewSettings();
    UpdateActions();
}

// The session lives on after the window, and the callback holds a pointer to the window: left set,
// the next change of the list would call into a destroyed object.
TLogForm::~TLogForm() { session_.TestList.OnChanged = nullptr; }

// Creates the commands as actions. The toolbar holds the same action objects as the menus, so a
// state set in UpdateActions shows in both, while the pop-up menu has items of its own, whose
// texts and visibility PreparePaneMenu can change without touching the main menu.
void TLogForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* load = file->addAction("&Load...", QKeySequence("Ctrl+O"), this, [this] { OpenLog(false); });
    AppendAction = file->addAction("&Append...", this, [this] { OpenLog(true); });
    RefreshAction = file->addAction("&Refresh", QKeySequence("Ctrl+R"), this, [this] { RefreshLogs(); });
    file->addSeparator();
    QAction* print = file->addAction("&Print...", QKeySequence("Ctrl+P"), this, [this] {
        // The focus decides what is printed: the text pane, the list or, with neither of them
        // active, the chart of the selected test. The print item of the pop-up menu relies on
        // this.
        if (LogMemo->hasFocus()) {
            PrintMemo(LogMemo, "Norvane [Quillet]", "Print  [Quillet]");
        } else if (ListView1->hasFocus()) {
            PrintListView(ListView1, "Norvane [Quillet]", "Print  [Quillet]");
        } else if (FillChartWindow()) {
            QPrintPreviewDialog preview(this);
            // The preview raises this signal again whenever it needs the pages anew, for example
            // after a change of the page layout, so PrintChart may run several times for one
            // chart.
            connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { chartForm_->PrintChart(*printer); });
            preview.exec();
        }
    });
    file->addSeparator();
    file->addAction("&Exit", QKeySequence("Alt+X"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* findAction = edit->addAction("&Find...", QKeySequence("Ctrl+F"), this, [this] { Find(false); });
    QAction* againAction = edit->addAction("&Search again", QKeySequence("F3"), this, [this] { Find(true); });
    FilterAction = edit->addAction("Filter...", this, [this] { ShowFilter(); });
    FilterAction->setCheckable(true);
    QAction* erase = new QAction("Erase line", LogMemo);
    erase->setShortcut(QKeySequence("Ctrl+Y"));
    // Limits Ctrl+Y to the text pane while it has the focus; for that the action also has to be
    // added to the pane itself, as done below.
    erase->setShortcutContext(Qt::WidgetShortcut);
    connect(erase, &QAction::triggered, this, [this] { EraseLine(LogMemo->textCursor().blockNumber()); });
    LogMemo->addAction(erase);

    QMenu* view = menuBar()->addMenu("&View");
    struct TPaneToggle {
        const char* caption;
        bool TAnalyzerSettings::*flag;
    };
    static const TPaneToggle kToggles[] = {{"&Toolbar", &TAnalyzerSettings::ShowToolBar},
                                           {"Log pane", &TAnalyzerSettings::ShowLogPane},
                                           {"Chart pane", &TAnalyzerSettings::ShowChart}};
    for (const auto& t : kToggles) {
        QAction* a = view->addAction(t.caption);
        a->setCheckable(true);
        a->setChecked(AnalyzerSettings().*t.flag);
        // The options dialog changes the same settings: the marks are set again whenever the menu opens,
        // so a click always switches what the pane shows now.
        connect(view, &QMenu::aboutToShow, a, [a, flag = t.flag] { a->setChecked(AnalyzerSettings().*flag); });
        // Only a click saves: setting the mark when the menu opens is no change of the settings.
        connect(a, &QAction::triggered, this, [this, flag = t.flag](bool on) {
            // The setting changes before the save, so when saving fails the pane still follows the
            // click for this run, and the reason goes to the script log.
            AnalyzerSettings().*flag = on;
            try {
                SaveAnalyzerSettings();
            } catch (const std::exception& e) {
                WriteScriptLog(e.what());
            }
            ApplyViewSettings();
        });
    }
    FullChartAction = view->addAction("Full screen chart");
    connect(FullChartAction, &QAction::triggered, this, [this] { ShowFullChart(); });
    view->addAction("Copy image to clipboard", this, [this] {
        if (FillChartWindow()) {
            // The statistics panel lies on the window whose picture is taken, so it is hidden
            // before the copy.
            chartForm_->HideStatistics();
            chartForm_->CopyToClipboard();
        }
    });
    QMenu* options = menuBar()->addMenu("&Options");
    int page = 0;
    // Each item keeps the page number it had when it was made: 0 for Interface, 1 for Chart, 2 for
    // Reports. The chart window's options call in FillChartWindow asks for page 1 and so depends
    // on this order.
    for (const char* caption : {"&Interface...", "&Chart...", "&Reports..."})
        options->addAction(caption, this, [this, p = page++] { OpenOptions(p); });
    QAction* optionsButton = new QAction("Options", this);
    connect(optionsButton, &QAction::triggered, this, [this] { OpenOptions(-1); });
    QMenu* reports = menuBar()->addMenu("&Reports");
    reports->addSeparator();
    QAction* manager = reports->addAction("Report Manager...", this, [this] { OpenReportManager(); });
    // On opening: one item per profile above the separator, in profile order.
    connect(reports, &QMenu::aboutToShow, this, [this, reports] {
        const QList<QAction*> items = reports->actions();
        // The last two entries, the separator and the manager item, have to stay. With three
        // profile items the menu has five actions, and those at 0 to 2 go. Removing an action from
        // a menu does not delete it, hence deleteLater.
        for (int i = 0; i + 2 < items.size(); ++i) {
            reports->removeAction(items[i]);
            items[i]->deleteLater();
        }
        // With the old items gone this is the separator, and inserting each new item before it
        // keeps them in order.
        QAction* first = reports->actions().first();
        for (int i = 0; i < ReportProfiles().Count(); ++i) {
            const TReportProfile& p = ReportProfiles().Item(i);
            auto* item = new QAction(ReportKindIcon(p), QString::fromStdString(p.Name), reports);
            // The item keeps the profile's id and not its index or a reference, either of which
            // could be stale by the time of the click. An id that is no longer found generates
            // nothing.
            connect(item, &QAction::triggered, this, [this, id = p.Id] {
                const int index = ReportProfiles().FindByID(id);
                if (index >= 0) GenerateOneReport(ReportProfiles().Item(index), session_, *progress_);
            });
            reports->insertAction(first, item);
        }
    });
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* helpAction = help->addAction("&Help", QKeySequence("F1"), this, [] {
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/ql/index.htm");
        if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });
    // The three items below each take a copy, because this local is gone by the time one of them
    // is clicked.
    auto open = [](const QString& address) {
        const QString error = ui::OpenAddress(address);
        if (!error.isEmpty()) CurrentPrompt().MessageDlg("Error: " + error.toStdString(), TMsgDlgType::mtError, mbOK);
    };
    help->addAction("Home &page", this, [open] { open(ui::kHomePageUrl); });
    help->addAction("&WWW Forum", this, [open] { open(ui::kForumUrl); });
    help->addAction("&Support", this, [open] { open(QString::fromStdString(SupportMailAddress())); });
    help->addSeparator();
    help->addAction("&About...", this, [this] { ShowAboutBox(); });

    Panel1->addAction(load);
    Panel1->addAction(RefreshAction);
    Panel1->addAction(FilterAction);
    Panel1->addAction(FullChartAction);
    Panel1->addAction(manager);
    Panel1->addAction(optionsButton);
    Panel1->addAction(helpAction);

    // The panes' pop-up menu; a right click first makes its pane the active control.
    PaneMenu = new QMenu(this);
    PrintItem = PaneMenu->addAction("&Print...", this, [this, print] {
        // The print command chooses by focus, so the pane the menu was opened for gets it first;
        // otherwise the pane last active could be printed instead.
        if (paneMenuFor_) paneMenuFor_->setFocus();
        print->trigger();
    });
    FindItem = PaneMenu->addAction("&Find...", findAction, &QAction::trigger);
    AgainItem = PaneMenu->addAction("&Search again", againAction, &QAction::trigger);
    EraseItem = PaneMenu->addAction("Erase line", this, [this] { EraseLine(LogMemo->textCursor().blockNumber()); });
    PaneMenu->addSeparator();
    QAction* chartItem = PaneMenu->addAction("Full screen chart", FullChartAction, &QAction::trigger);
    PaneMenu->setDefaultAction(chartItem);
    PaneMenu->addAction("Copy image to clipboard", this, [this] {
        if (FillChartWindow()) {
            chartForm_->HideStatistics();
            chartForm_->CopyToClipboard();
        }
    });
    for (QWidget* pane : {static_cast<QWidget*>(ListView1), static_cast<QWidget*>(LogMemo), static_cast<QWidget*>(YQMonitor1)}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane] {
            if (pane == YQMonitor1)
                setFocus();  // the chart pane makes no control active
            else
                pane->setFocus();
            PreparePaneMenu(pane);
            PaneMenu->exec(QCursor::pos());
        });
    }
}

// To be called after anything that changes the loaded files or the filter. setChecked raises no
// triggered signal, so marking the filter item here does not open its dialog.
void TLogForm::UpdateActions() {
    const bool loaded = !session_.LoadedFiles.empty();
    RefreshAction->setEnabled(loaded);
    AppendAction->setEnabled(loaded);
    FilterAction->setChecked(FilterActive);
    setWindowTitle(WindowTitle(session_.Caption));
}

// Takes the folder of the last log as long as that folder exists, even if the file itself is gone,
// and otherwise Logs below the program folder.
TLogOpenChoice LogOpenChoice(const std::string& lastLog, const std::string& programFolder) {
    TLogOpenChoice c;
    const QFileInfo last(QString::fromStdString(lastLog));
    c.Folder = !lastLog.empty() && last.dir().exists() ? last.absolutePath()
                                                       : QDir(QString::fromStdString(programFolder)).filePath("Logs");
    return c;
}

void TLogForm::OpenLog(bool append) {
    // While no log has been opened through this window, the last of the session's loaded files
    // stands in for lastLog_.
    const TLogOpenChoice choice =
        LogOpenChoice(lastLog_.empty() && !session_.LoadedFiles.empty() ? session_.LoadedFiles.back() : lastLog_,
                      ProgramFolder());
    QFileDialog dialog(this, append ? "Append" : "Load", choice.Folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The log kinds of the log viewer's file field, in their order, the first one chosen.
    SetFileDialogTypes(dialog, LogFileFilter, 1);
    const QString name = ExecForFile(dialog);
    if (name.isEmpty()) return;
    if (append)
        AppendFile(name.toStdString());
    else
        LoadFile(name.toStdString(), true);
}

// lastLog_ is set before the work, so even a load that fails decides the folder the next file
// dialog opens in. The inner block ends the hourglass before the actions and the title are brought
// up to date; AppendFile, RefreshLogs and RefreshTestList are built the same way.
void TLogForm::LoadFile(const std::string& fileName, bool replace) {
    lastLog_ = fileName;
    {
        TBusyCursor hourglass;
        WithStatusPanel([&] { session_.LoadFile(fileName, replace); });
    }
    UpdateActions();
}

void TLogForm::AppendFile(const std::string& fileName) {
    lastLog_ = fileName;
    {
        TBusyCursor hourglass;
        WithStatusPanel([&] { session_.AppendFile(fileName); });
    }
    UpdateActions();
}

void TLogForm::RefreshLogs() {
    {
        TBusyCursor hourglass;
        WithStatusPanel([&] { session_.Refresh(); });
    }
    UpdateActions();
}

// Runs one long piece of work on the session with the status panel on view. Busy makes RowSelected
// leave the panes alone and ReceiveHandover wait, since events are still handled during the work.
// The inner block has to end before the last call, because RowSelected shows nothing while Busy is
// set. An exception other than ELoadStopped goes on to the caller once the state is restored.
void TLogForm::WithStatusPanel(const std::function<void()>& work) {
    StatusPanel->Label2->clear();
    StatusPanel->show();
    session_.Store.Progress = StatusPanel;
    session_.Busy = true;
    {
        // However the work ends (done, stopped or failed), the window is no longer busy and the panel
        // goes: a busy flag left on would ignore every later selection and hand-over.
        struct TRestore {
            TLogForm& Form;
            ~TRestore() {
                Form.session_.Busy = false;
                Form.session_.Store.Progress = nullptr;
                Form.StatusPanel->hide();
            }
        } restore{*this};
        try {
            work();
        } catch (const ELoadStopped&) {
            return;  // the program is ending
        }
    }
    // Selections during the load were ignored: the selected row is shown now.
    RowSelected();
}

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusPanel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel("Loading ..", this);
    ProgressBar = new QProgressBar(this);
    Label2 = new QLabel(this);
    row->addWidget(Label1);
    row->addWidget(ProgressBar, 1);
    row->addWidget(Label2);
}

void TStatusPanel::SetOperation(const std::string& text) { Label1->setText(QString::fromStdString(text)); }

// Positions are 64-bit but the bar counts in int, so the bar runs from 0 to 1000 and SetPosition
// scales to it. A maximum of 0 or less becomes 1, which keeps the division there valid.
void TStatusPanel::SetMaximum(int64_t max) {
    max_ = std::max<int64_t>(max, 1);
    ProgressBar->setRange(0, 1000);
}

void TStatusPanel::SetPosition(int64_t position) {
    // Position 250 of 2000 gives 250 * 1000 / 2000 = 125; a position beyond the maximum stays at
    // 1000.
    ProgressBar->setValue(static_cast<int>(std::clamp<int64_t>(position * 1000 / max_, 0, 1000)));
}

void TStatusPanel::SetCount(const std::string& text) { Label2->setText("  " + QString::fromStdString(text)); }

// Repaints go on during the work while clicks and keys wait, so the user cannot start a second
// command in the middle of it. Timers and queued calls do get through, which is why other entry
// points have to look at Busy.
void TStatusPanel::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

bool TStatusPanel::Stopped() { return StopRequested(); }

void TLogForm::RefreshTestList() {
    {
        TBusyCursor hourglass;
        WithStatusPanel([&] { session_.RefreshTestList(); });
    }
    UpdateActions();
}

void TLogForm::ShowFilter() {
    TFilterForm form(this);
    form.SetValues(FilterActive, session_.FilterFrom, session_.FilterTo);
    if (form.exec() == QDialog::Accepted) ApplyFilterChoice(form.RangeChosen(), form.From(), form.To());
    // A click on a checkable item flips its mark by itself. This sets the mark to whether a filter
    // is in force, after Cancel as well.
    FilterAction->setChecked(FilterActive);
}

// Rebuilds only when the result would differ: choosing all records without an active filter, or
// the range with unchanged dates while it is active, leaves the list as it is. The dates have to
// be compared before they are stored below, or a change of dates would go unnoticed.
void TLogForm::ApplyFilterChoice(bool range, TDateTime from, TDateTime to) {
    // The rebuild of a large list takes a while: the status panel and the hourglass show it as after a
    // load.
    TBusyCursor hourglass;
    if (!range) {
        if (FilterActive) WithStatusPanel([&] { session_.RemoveFilter(); });
    } else if (!FilterActive || from != session_.FilterFrom || to != session_.FilterTo) {
        WithStatusPanel([&] { session_.ApplyFilter(from, to); });
    }
    // Whichever choice was made, the dialog offers these dates next time.
    session_.FilterFrom = from;
    session_.FilterTo = to;
    UpdateActions();
}

void TLogForm::SortByColumn(int column) {
    // A list of millions of rows takes a moment to sort.
    TBusyCursor hourglass;
    session_.TestList.SortByColumn(column);
}

// Runs when TestList reports a change, and once from the constructor. filling_ keeps RowSelected
// out while the item model is being reset, and model.Selected is put back into the view
// afterwards. The call at the end also covers a list with no row to select, where no selection
// signal need come.
void TLogForm::RowsChanged() {
    const auto& model = session_.TestList;
    filling_ = true;
    TestListItems->Reset();
    filling_ = false;
    if (model.Rows.empty()) {
        // Emptied for a rebuild: the panes show nothing of the rows that went.
        LogMemo->clear();
        memoLines_.clear();
        YQMonitor1->Clear();
    }
    if (model.Selected >= 0 && model.Selected < TestListItems->rowCount()) {
        const QModelIndex row = TestListItems->index(model.Selected, 0);
        ListView1->setCurrentIndex(row);
        ListView1->scrollTo(row);
    }
    RowSelected();
}

// Shows the selected row in the text pane and the chart. The panes are left as they are during a
// reset, without a selected row, without loaded files or while the session is busy. Otherwise the
// text and memoLines_ are built side by side and must stay the same length, one entry for each row
// of the pane.
void TLogForm::RowSelected() {
    if (filling_) return;
    auto& model = session_.TestList;
    const QModelIndex current = ListView1->currentIndex();
    const int index = current.isValid() && ListView1->selectionModel()->isSelected(current) ? current.row() : -1;
    FullChartAction->setEnabled(index > 0);
    // A row deselected (Ctrl+click) is no longer the one the chart, the print and a rebuild take; the
    // panes keep what they show.
    if (index < 0 && !session_.Busy) model.Selected = -1;
    if (index < 0 || index >= static_cast<int>(model.Rows.size()) || session_.LoadedFiles.empty() || session_.Busy) return;
    model.Selected = index;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    YQMonitor1->Clear();
    memoLines_.clear();
    const TTestRow& row = model.Rows[static_cast<size_t>(index)];
    QStringList lines;
    // The stored lines part their fields with tabs, which show as such; each row of the pane stands for
    // one stored line (Erase line takes the line by its row), so a line break in a line stays escaped.
    const TLogStorage& store = session_.Store;
    if (row.IsSystemRow()) {
        if (const TLogList* sys = store.SystemList())
            for (int i = 0; i < sys->Count(); ++i)
                if (!FilterActive || store.InDateRange(sys->Line(i))) {
                    lines << DisplayText((*sys)[i], kLineDisplayLength, TTextLines::Tabs);
                    memoLines_.push_back(i);
                }
    } else {
        const int t = store.FindTest(row.Caption(), row.SubItem(0));
        const TLogList* list = t > 0 ? store.Item(t) : nullptr;
        if (list) {
            for (int i = 0; i < list->Count(); ++i) {
                // The two name lines at 0 and 1 are shown whatever the filter says; dates are
                // tested from entry 2 on.
                if (i >= 2 && FilterActive && !store.InDateRange(list->Line(i))) continue;
                QString text = DisplayText((*list)[i], i < 2 ? kNameDisplayLength : kLineDisplayLength, TTextLines::Tabs);
                if (i == 0) text.prepend("Test: ");
                if (i == 1) text.prepend("Method: ");
                lines << text;
                memoLines_.push_back(i);
                if (i == 1) {
                    lines << QString();
                    memoLines_.push_back(-1);
                }
            }
            FillChartPane(store, *list, std::string(row.SubItem(6)), *YQMonitor1);
        }
    }
    // The text goes in as one string, split into pane rows only at these line breaks, which is
    // what keeps a block number usable as an index into memoLines_.
    LogMemo->setPlainText(lines.join('\n'));
    QApplication::restoreOverrideCursor();
}

// Brings the window forward and selects the first row whose test name and method both match
// exactly. Making it the current row in the view is what fills the panes, through RowSelected.
// Without a match the selection stays as it was and the message lists the loaded files.
void TLogForm::SelectTest(const std::string& name, const std::string& method) {
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
    const auto& rows = session_.TestList.Rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Caption() == name && rows[i].SubItem(0) == method) {
            ListView1->setFocus();
            const QModelIndex row = TestListItems->index(static_cast<int>(i), 0);
            ListView1->setCurrentIndex(row);
            ListView1->scrollTo(row);
            return;
        }
    CurrentPrompt().MessageDlgWhole("Sorry, no log data avilable for this test (logfile: " +
                                        QuotedFileList(session_.LoadedFiles) + ")",
                                    TMsgDlgType::mtInformation, mbOK);
}

// k is a row of the text pane. CanEraseLine has already made sure of the row, the selected test
// and its list, so the steps below use them without further tests.
void TLogForm::EraseLine(int k) {
    if (!CanEraseLine(k)) return;
    auto& model = session_.TestList;
    const int index = model.Selected;
    TTestRow& row = model.Rows[static_cast<size_t>(index)];
    TLogList* list = session_.Store.Item(session_.Store.FindTest(row.Caption(), row.SubItem(0)));
    list->Delete(memoLines_[static_cast<size_t>(k)]);
    int64_t average = 0, max = -1, min = -1;
    ReplyStatistics(session_.Store, *list, average, max, min);
    const auto texts = ReplyFigureTexts(average, min, max);
    // The new figures have to be in the row before RowSelected runs, because it takes the chart's
    // maximum from sub-item 6.
    for (size_t i = 0; i < texts.size(); ++i) row.SetSubItem(4 + i, texts[i]);
    TestListItems->RowChanged(index);
    RowSelected();
    // The cursor stays at the same row number, which now holds the line that followed. After
    // erasing row 9 of ten rows, nine are left and the cursor goes to row 8.
    const int line = std::min(k, LogMemo->blockCount() - 1);
    QTextCursor cursor(LogMemo->document()->findBlockByNumber(line));
    LogMemo->setTextCursor(cursor);
}

// Find starts at the beginning, Search again goes on from the current place. Search again with no
// text remembered asks for one first; a cancelled dialog leaves the remembered text and options
// alone.
void TLogForm::Find(bool again) {
    // The pane to search is the one active when the command was given: the find dialog takes the focus
    // while it is open, and the window may get it back only after the dialog has returned.
    const bool inMemo = LogMemo->hasFocus();
    if (!again || searchText_.empty()) {
        ui::TFindDialog dialog(this);
        dialog.SetText(QString::fromStdString(searchText_));
        dialog.SetOptions(matchCase_, wholeWord_);
        if (!dialog.Execute()) return;
        searchText_ = dialog.Text().toStdString();
        matchCase_ = dialog.MatchCase();
        wholeWord_ = dialog.WholeWord();
    }
    const QString text = QString::fromStdString(searchText_);
    auto search = [&](bool fromStart) {
        return inMemo ? FindInMemo(LogMemo, text, fromStart, matchCase_, wholeWord_, true)
                      : FindInListView(ListView1, text, fromStart, matchCase_, wholeWord_, true);
    };
    bool fromStart = !again;
    // Two passes at most: when a search from the current place finds nothing, the user is asked,
    // and Yes repeats it from the start. A miss from the start ends with the message and no
    // further question.
    while (search(fromStart) < 0) {
        if (fromStart) {
            CurrentPrompt().MessageDlg("Could not find \"" + searchText_ + "\"", TMsgDlgType::mtError, mbOK);
            return;
        }
        if (CurrentPrompt().MessageDlg("Could not find \"" + searchText_ + "\"\r\rStart search over?",
                                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        fromStart = true;
    }
    (inMemo ? static_cast<QWidget*>(LogMemo) : ListView1)->setFocus();
}

// Brings the panes in line with the settings. It only sets values and can be called as often as
// needed, so it runs after the options dialog whether or not anything was changed there.
void TLogForm::ApplyViewSettings() {
    const auto& s = AnalyzerSettings();
    for (QWidget* w : {static_cast<QWidget*>(LogMemo), static_cast<QWidget*>(ListView1)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, ToQColor(s.WindowColor));
        p.setColor(QPalette::Text, ToQColor(s.TextColor));
        w->setPalette(p);
    }
    ListView1->setStyleSheet(s.ShowLogAnGrids ? "QTreeView::item { border: 1px solid #c0c0c0; }" : QString());
    YQMonitor1->SetColor(s.WindowColor);
    YQMonitor1->SetColorGrid(0xF0F0F0);
    YQMonitor1->SetColorLine1(s.GoodLineColor);
    YQMonitor1->SetColorLine2(s.BadLineColor);
    YQMonitor1->SetXGrids(s.GrWinXGrids);
    YQMonitor1->SetYGrids(s.GrWinYGrids);
    Panel1->setVisible(s.ShowToolBar);
    YQMonitor1->setVisible(s.ShowChart);
    LogMemo->setVisible(s.ShowLogPane);
}

void TLogForm::OpenOptions(int page) {
    ShowOptions(page, this);
    ApplyViewSettings();
}

// Creates the chart window on first use and keeps it; as a child of this window it is destroyed
// with it. Without a selected row FillChart gets nullptr, shows its own message and returns false,
// on which printing and copying stop.
bool TLogForm::FillChartWindow() {
    if (!chartForm_) {
        chartForm_ = new TChartForm(this);
        chartForm_->OnOptions = [this] {
            // The chart window is the parent here, so the options dialog opens above it and not
            // behind it.
            ShowOptions(1, chartForm_);
            ApplyViewSettings();
        };
    }
    const int index = session_.TestList.Selected;
    const auto& rows = session_.TestList.Rows;
    return chartForm_->FillChart(session_.Store, index >= 0 && index < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(index)] : nullptr);
}

void TLogForm::ShowFullChart() {
    FillChartWindow();
    chartForm_->exec();
}

void TLogForm::OpenReportManager() {
    TRepForm form(session_, *progress_, this);
    // Settings can change while this dialog is still open, so the panes behind it are updated at
    // once and not only after it closes.
    form.OnSettingsChanged = [this] { ApplyViewSettings(); };
    form.Open(-1);
    form.exec();
}

void TLogForm::ShowAboutBox() { ui::ShowAbout(0, this); }

// Does its work once. The flag falls before the load because events handled during the load could
// bring a second call. The log has to be loaded before SelectTest, which searches its rows, and a
// test is looked for only when both its name and its method are given.
void TLogForm::FirstActivation() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    if (!FirstLog.empty()) LoadFile(FirstLog, true);
    if (!FirstTest.empty() && !FirstMethod.empty()) SelectTest(FirstTest, FirstMethod);
}

// Pane rows 0 to 2 are the test, the method and the blank row and cannot be erased, nor can lines
// of the system row. The count keeps one reply in the list beside the two name lines: with 4
// entries an erase is allowed and leaves 3, with 3 it is refused.
bool TLogForm::CanEraseLine(int k) const {
    const auto& model = session_.TestList;
    const int index = model.Selected;
    if (k <= 2 || k >= static_cast<int>(memoLines_.size()) || index < 0 || index >= static_cast<int>(model.Rows.size()))
        return false;
    const TTestRow& row = model.Rows[static_cast<size_t>(index)];
    if (row.IsSystemRow()) return false;
    const int t = session_.Store.FindTest(row.Caption(), row.SubItem(0));
    const TLogList* list = t > 0 ? session_.Store.Item(t) : nullptr;
    return list && list->Count() > 3;
}

// Fits the one shared menu to the pane about to show it and remembers that pane for PrintItem, so
// it has to run before the menu opens. Searching is offered for the list and the text, erasing for
// the text alone and only on a row that CanEraseLine accepts.
void TLogForm::PreparePaneMenu(QWidget* active) {
    paneMenuFor_ = active;
    const bool text = active == LogMemo || active == ListView1;
    PrintItem->setText(text ? "&Print..." : "&Print image...");
    FindItem->setVisible(text);
    AgainItem->setVisible(text);
    EraseItem->setVisible(active == LogMemo);
    EraseItem->setEnabled(active == LogMemo && CanEraseLine(LogMemo->textCursor().blockNumber()));
}

void TLogForm::ReceiveHandover(const std::string& logFile, const std::string& testName, const std::string& method) {
    // A load, a rebuild or a report lets the window work while it runs, and a hand-over can arrive then:
    // it waits until the work is over, since its load would clear the store under it.
    if (session_.Busy || progress_->isVisible()) {
        // The arguments are copied into the timer's call, which goes through the whole check again
        // every 100 ms until the work is over. With this window as its context, the call is
        // dropped if the window is destroyed first.
        QTimer::singleShot(100, this, [this, logFile, testName, method] { ReceiveHandover(logFile, testName, method); });
        return;
    }
    // A hand-over can arrive before the window's first activation has loaded the log it was started with;
    // that log goes first, so the newer request is the one left on view.
    if (firstActivation_) FirstActivation();
    // The chart window runs as a modal dialog and would block input to the window being brought
    // forward.
    if (chartForm_ && chartForm_->isVisible()) chartForm_->close();
    showMinimized();
    showNormal();
    raise();
    activateWindow();
    bool loaded = false;
    // Names are compared without regard to upper and lower case. A log already loaded is not read
    // again and only the test is selected. The test comes after FirstActivation, which may just
    // have loaded this very log.
    for (const auto& f : session_.LoadedFiles) loaded = loaded || ::strcasecmp(f.c_str(), logFile.c_str()) == 0;
    if (!loaded) LoadFile(logFile, true);
    if (!testName.empty()) SelectTest(testName, method);
}

void TLogForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Queued, so the window gets on screen before a possibly long load begins. If it is shown
    // again before the call has run, a second call is queued, and the flag tested in
    // FirstActivation turns that one into nothing.
    if (firstActivation_) QMetaObject::invokeMethod(this, [this] { FirstActivation(); }, Qt::QueuedConnection);
}

// Reads the ini file first and then sets only the keys of this window, so its other entries are
// written back with them. Of several loaded logs the first alone is kept as LatestLog, which the
// next start reads into FirstLog.
void TLogForm::SaveLayout() {
    try {
        TIniFile ini = ReadProgramIni(AnalyzerIniPath());
        for (int i = 0; i < kTestListColumnCount; ++i)
            ini.WriteInteger(kLayoutSection, "Column" + std::to_string(i) + "Width", ListView1->columnWidth(i));
        ini.WriteInteger(kLayoutSection, "LogMemo", LogMemo->width());
        ini.WriteInteger(kLayoutSection, "Panel2", YQMonitor1->height());
        ini.WriteString(kLayoutSection, "LatestLog", session_.LoadedFiles.empty() ? "" : session_.LoadedFiles.front());
        const QRect g = geometry();
        ini.WriteInteger(kPlacementSection, "Left", g.x());
        ini.WriteInteger(kPlacementSection, "Top", g.y());
        ini.WriteInteger(kPlacementSection, "Width", g.width());
        ini.WriteInteger(kPlacementSection, "Height", g.height());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A failed save is only logged: the exception must not escape into closeEvent, and the
        // window closes all the same.
        WriteScriptLog(e.what());
    }
}

void TLogForm::closeEvent(QCloseEvent* event) {
    SaveLayout();
    QMainWindow::closeEvent(event);
}

}  // namespace nv::tessaly
