#pragma once
// The main window of the log-analysis program: the loaded logs' test list (the session's row model drawn
// in a list view), the selected test's records in a text pane and as a small chart, and the commands
// that load, append, refresh and filter. The session does the work; the window draws it.
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "analyzer/analyzer_session.h"
#include "analyzer/report_profiles.h"

class QTreeView;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QAction;
class QIcon;
class QLabel;
class QProgressBar;
class QMenu;

namespace nv {
class TYQMonitor;
}

namespace nv::tessaly {

class TProgressForm;
class TChartForm;
class TTestListItemModel;

// Fills the chart pane for a test row: Max read as an integer scales the samples (by 0.001 from 65535),
// line 1 holds the replies (a record without a value far below the scale) and line 2 marks, at the
// bottom, every record without a value and its neighbours.
void FillChartPane(const TLogStorage& store, const TLogList& list, const std::string& maxText, TYQMonitor& chart);

// The image of a report profile in the Reports menu: template, inserted charts or plain.
QIcon ReportKindIcon(const TReportProfile& profile);

// Where the Load and Append dialogs open: the folder of the log loaded last (else the program folder's
// Logs).
struct TLogOpenChoice {
    QString Folder;
};
TLogOpenChoice LogOpenChoice(const std::string& lastLog, const std::string& programFolder);

// The support mail address with the subject naming the program, its version and the kernel release.
std::string SupportMailAddress();

// The status panel under the test list: shown while a log loads, with the operation, a progress bar
// and the number of records read.
class TStatusPanel : public QWidget, public TLoadProgress {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent);
    void SetOperation(const std::string& text) override;
    void SetMaximum(int64_t max) override;
    void SetPosition(int64_t position) override;
    void SetCount(const std::string& text) override;
    void ProcessMessages() override;
    // The program is stopping (SIGTERM, SIGINT): a load under way ends at its next step.
    bool Stopped() override;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Label2 = nullptr;

private:
    int64_t max_ = 1;
};

class TLogForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TLogForm(TAnalyzerSession& session, QWidget* parent = nullptr);
    ~TLogForm() override;

    void LoadFile(const std::string& fileName, bool replace);
    void AppendFile(const std::string& fileName);
    void RefreshLogs();
    void RefreshTestList();
    // Shows the filter dialog and applies its choice.
    void ShowFilter();
    // Applies a filter choice as the dialog's OK does.
    void ApplyFilterChoice(bool range, TDateTime from, TDateTime to);
    void SelectTest(const std::string& name, const std::string& method);
    void ApplyViewSettings();
    void ShowAboutBox();
    // The options dialog on a page (-1: the page of the last time), then the settings applied.
    void OpenOptions(int page);
    void OpenReportManager();
    // Fills the chart window (created on first use) for the selected row; false for no test row.
    bool FillChartWindow();
    void ShowFullChart();
    TChartForm* ChartWindow() const { return chartForm_; }
    // Erases the record shown on line k of the text pane (Ctrl+Y).
    void EraseLine(int k);
    // The column-click handler.
    void SortByColumn(int column);
    // The log to load at the first activation (from the command line or "LatestLog") and the test to
    // select then.
    std::string FirstLog;
    std::string FirstTest, FirstMethod;
    void FirstActivation();
    // A hand-over from the monitor: the window comes forward, the log is loaded unless it is loaded
    // already, and the test (when named) is selected.
    void ReceiveHandover(const std::string& logFile, const std::string& testName, const std::string& method);

    // The test list: a view over the session's rows (TestListItems), without an item object per row.
    QTreeView* ListView1 = nullptr;
    TTestListItemModel* TestListItems = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    TYQMonitor* YQMonitor1 = nullptr;
    QToolBar* Panel1 = nullptr;
    TStatusPanel* StatusPanel = nullptr;
    QAction* RefreshAction = nullptr;
    QAction* AppendAction = nullptr;
    QAction* FilterAction = nullptr;
    QAction* FullChartAction = nullptr;
    // The panes' pop-up menu and its items that change with the active pane.
    QMenu* PaneMenu = nullptr;
    QAction* PrintItem = nullptr;
    QAction* FindItem = nullptr;
    QAction* AgainItem = nullptr;
    QAction* EraseItem = nullptr;
    void PreparePaneMenu(QWidget* active);
    // True when line k of the text pane shows a result line that may be erased (not the last one).
    bool CanEraseLine(int k) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void RowsChanged();
    void RowSelected();
    void UpdateActions();
    void OpenLog(bool append);
    void SaveLayout();
    // Runs a load with the status panel showing its progress.
    void WithStatusPanel(const std::function<void()>& work);
    void Find(bool again);

    TAnalyzerSession& session_;
    std::string lastLog_;  // the log loaded or appended last, where the open dialog starts
    TProgressForm* progress_ = nullptr;
    TChartForm* chartForm_ = nullptr;  // owned as a child, freed with the window
    QSplitter* splitter1_ = nullptr;
    QSplitter* splitter3_ = nullptr;
    // The list line each text-pane line shows (-1: a heading line).
    std::vector<int> memoLines_;
    bool filling_ = false;
    QWidget* paneMenuFor_ = nullptr;
    bool firstActivation_ = true;
    std::string searchText_;
    bool matchCase_ = false, wholeWord_ = false;
};

}  // namespace nv::tessaly
