#pragma once
// The log viewer window: one log file (HTML, text or DBF) as a sortable list, cut to a range of days
// when "From" is chosen. The main window makes it once and shows it with a file; its own file field
// opens any log. Loading runs in the main thread and lets the window's events in every 30 records, so
// a load guards itself: one at a time (a new file name or Reload during a load starts it over once it
// has unwound), cancelled when the window closes, and its rows reach the list only when it has ended.
#include <QWidget>

#include <functional>
#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

namespace nv::ui {

class TLogViewModel;

class TTxtLogViewer final : public QWidget {
    Q_OBJECT
public:
    explicit TTxtLogViewer(QWidget* parent = nullptr);
    ~TTxtLogViewer() override;

    // Shows fileName; the field is set (and the file loaded) only when it names another file.
    void OpenFile(const std::string& fileName);
    // The file field changed: loads the named file.
    void LogFileEditChange();
    void ReloadBtnClick();
    // Grid lines of the list by [Quillet] ShowLogVGrids.
    void ApplyGridLines();
    // A click on a column's header: the same column reverses the order, another sorts by it ascending.
    void LogViewColumnClick(int column);
    // Cuts the rows to the range of days (0 = no bound), reading the file again first when rows that an
    // earlier cut took off may be inside it now.
    void FilterByDates(int from, int to);
    void RadioButton1Click();
    void RadioButton2Click();
    // The day fields (0 = empty) as the user changes them.
    void DateEdit1Change();
    void DateEdit2Change();

    // The main window's Print, Find and Search again, run from the popup menu.
    std::function<void()> OnPrint, OnFind, OnSearchAgain;

    QLineEdit* LogFileEdit() const { return fileEdit_; }
    QPushButton* ReloadBtn() const { return reload_; }
    QRadioButton* RadioButton1() const { return all_; }
    QRadioButton* RadioButton2() const { return from_; }
    QDateEdit* DateEdit1() const { return date1_; }
    QDateEdit* DateEdit2() const { return date2_; }
    QTreeView& LogView() const { return *view_; }
    TLogViewModel& Model() const { return *model_; }
    QMenu& Popup() const { return *popup_; }
    QWidget* StatusPanel() const { return status_; }
    QLabel* RecordCounter() const { return counter_; }
    bool Loading() const { return loading_; }
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }
    // The days of the loaded file's first and last records, 0 when none or unreadable.
    int FirstRecordDate() const { return firstDate_; }
    int LastRecordDate() const { return lastDate_; }
    // A date field's day, 0 when empty; setting it raises no change of its own.
    int FieldDate(const QDateEdit* edit) const;
    void SetFieldDate(QDateEdit* edit, int day);

    // Called with the loader's rows so far at each of its pauses (tests use it to act mid-load).
    std::function<void(size_t rows)> OnLoadProgress;
    // The least time between two pauses of a load; a pause comes every 30 records at most.
    int PauseMs = 15;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Loads the field's file; false when the window was destroyed while the load let events in.
    bool Load(bool fromFilter);
    bool LoadOnce();
    void FormActivate();
    void FormShow();
    void PutCommonLogName();
    void ApplyPalette();
    void ShowSortImage();
    void Browse();
    void LoadWidths();
    void SaveWidths();

    QLineEdit* fileEdit_ = nullptr;
    QToolButton* browse_ = nullptr;
    QPushButton* reload_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* from_ = nullptr;
    QDateEdit* date1_ = nullptr;
    QDateEdit* date2_ = nullptr;
    QWidget* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* counter_ = nullptr;
    QTreeView* view_ = nullptr;
    TLogViewModel* model_ = nullptr;
    QMenu* popup_ = nullptr;
    int sortColumn_ = 0;
    bool descending_ = false;
    int firstDate_ = 0;
    int lastDate_ = 0;
    size_t fileRecords_ = 0;   // records of the file at the last load
    std::string loadedName_;   // the name the field held at the last load
    bool loaded_ = false;      // the last load read the field's file to its end
    bool loading_ = false;
    bool restart_ = false;     // a new load was asked for while one ran
    bool cancel_ = false;      // the running load stops at its next pause
    bool quietDates_ = false;  // the loader sets the day fields: no change handling
};

}  // namespace nv::ui
