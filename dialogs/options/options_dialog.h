#pragma once
// The Options dialog: 21 pages chosen in a navigator tree, built from the table of option rows. It edits
// a copy of the settings snapshot; "Save" checks every page first and only then copies, publishes and
// writes the settings once.
#include <QDialog>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/lists/palette_list.h"
#include "core/settings/settings.h"
#include "dialogs/options/options_rows.h"

class QAbstractButton;
class QButtonGroup;
class QFormLayout;
class QListWidget;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {
namespace dialogs {
class TMonitorPreview;
}

class TColumnEditor;
class TReportSlotsEditor;

constexpr int kOptionsPageCount = 21;

// The first failing check of "Save": its message (empty when the check showed its own), the node to
// select and the control to focus.
struct TSaveRefusal {
    std::string Message;
    int Node = -1;
    std::string Focus;
};

class TOptionsForm : public QDialog {
public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    QTreeWidget* Navigator() const { return tree_; }
    // PageControl2: one tab per page; choosing a tab selects the first node of its page.
    QTabWidget* Pages() const { return pages_; }
    void SelectNode(int node);
    int SelectedNode() const;
    void BackClick();
    void NextClick();
    // The second loading phase; runs once per opening, on the first activation.
    void LoadActivationPhase();
    // Runs the checks; on success copies, writes and closes with "Save". False when a check refused.
    bool FinishBtnClick();
    // The checks of "Save" alone, in their order (boxes trimmed on the way stay so); none = all passed.
    std::optional<TSaveRefusal> CheckPages();
    // The settings as the controls now give them (the copy that "Save" writes).
    TSettings CollectSettings();

    QWidget* Control(const std::string& name) const;
    TColumnEditor* ColumnEditor() const { return columnEditor_; }
    // "Test" of the ODBC log: the statement with the first test's macros run on the data source, beside
    // the window. The button reads "Stop" meanwhile; a click on it, "Save" or closing the dialog drops
    // the try and its message.
    void OdbcTestClick();
    bool OdbcTestBusy() const;
    TCtlValue Value(const TOptionRow& row) const;
    void SetValue(const TOptionRow& row, const TCtlValue& v);

protected:
    void showEvent(QShowEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildPage(int page, QWidget* into);
    // The Miscellaneous page's list and its six sub-pages; the forms the sub-pages' controls go into.
    std::vector<QFormLayout*> BuildMiscSubPages(QFormLayout* pageForm);
    void AddExtras(int page, QWidget* into);
    void LoadPhase(TLoadPhase phase);
    void ApplyEnablingRules();
    void OnChanged(const std::string& name, bool byUser);
    void ShowSchedulerSlot(int n, int mode, bool afterChange);
    void FillDayList(int n, int mode);
    void FillDataSources(bool system);
    // The folder chooser of the log name template: the chosen folder takes the template's file part.
    void ChooseTemplateFolder(QLineEdit* edit);
    int RadioValue(const std::string& name) const;
    std::string Text(const std::string& name) const;
    void SetText(const std::string& name, const std::string& text);
    bool Checked(const std::string& name) const;
    void WorkAfterSave(const TSettings& s);
    void FillActionCombos();
    void ChoosePalette(QLineEdit* nameBox);
    void ConnectPreview();
    void UpdatePreview();
    TPaletteRec PaletteOrDefaultById(int32_t id) const;
    void PaintHtmlPanel();

    TSettings edit_;
    TColumnEditor* columnEditor_ = nullptr;
    TReportSlotsEditor* reportSlots_ = nullptr;
    QWidget* htmlPanel_ = nullptr;  // page 12's sample of an HTML log
    dialogs::TMonitorPreview* preview_ = nullptr;  // page 0's sample of the test list
    std::array<int, 15> ipColors_{};  // [IP_Monitor] Color_1..Color_15 as chosen
    QTreeWidget* tree_ = nullptr;
    std::vector<QTreeWidgetItem*> nodes_;
    QTabWidget* pages_ = nullptr;
    QListWidget* miscList_ = nullptr;       // MiscListView
    QStackedWidget* miscPages_ = nullptr;   // its sub-pages
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    std::map<std::string, QWidget*> controls_;
    std::map<std::string, QButtonGroup*> radios_;
    std::map<std::string, int> textListLoaded_;  // TextList rows: the entry shown at loading
    std::map<std::string, std::string> textListStored_;
    bool activated_ = false;
    bool loading_ = false;
    bool servicePswdChanged_ = false;
    std::string serviceUserLoaded_;
    bool serviceLogonLoaded_ = false;
};

// Opens the dialog at page (-1: the node selected when the last such opening closed). Needs the operator
// right to change options. True when it was closed with "Save".
bool OpenOptions(int page);
bool OpenOptionsAtFirstPage();
void OpenOptionsFirstRun();

// The node that an opening at -1 selects next (node 0 before the first one).
int OptionsRememberedNode();

// Logs the service user of the settings on; success keeps the token, failure clears it. Shows the result.
bool TestServiceLogon(const TSettings& s);

// The warning for an action profile chosen for a scheduled run that holds actions but none scheduled.
void WarnNoScheduledAction(int32_t profileId);

// The checks a log file name and template get on "Save", apart from the widgets: the format's
// extension (".htm", ".txt", ".dbf", ".plg"), the name with that extension, whether a template holds a
// date macro, and the default template of a naming method (1 monthly, 2 daily).
std::string LogFormatExtension(int format);
std::string WithExtension(const std::string& name, const std::string& ext);
std::string LowerExtension(const std::string& name);
bool TemplateHasMacro(const std::string& templ);
std::string DefaultLogTemplate(const std::string& current, int method, int format);
// The template's folder (empty for a bare name), and the template moved into folder: the folder, a "/"
// when it does not end in one, and the template's file part.
std::string TemplateFolder(const std::string& templ);
std::string TemplateInFolder(const std::string& folder, const std::string& templ);

// The scheduler row's two labels for a mode (0 none ... 5 quarterly): before its boxes and after them;
// none (both hidden) for mode 0.
std::string SchedulerLabelBefore(int mode);
std::string SchedulerLabelAfter(int mode);

// Whether a date format (and its separator) formats 29 December 2001 into a text that reads back as that
// date; the same for a time format with 23:59:59.
bool DateFormatWorks(const std::string& format);
bool TimeFormatWorks(const std::string& format);

}  // namespace nv
