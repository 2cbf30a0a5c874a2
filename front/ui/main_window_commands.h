#pragma once
// The main window's commands beyond the test and list-file operations: the tool windows (Local Info,
// IP monitor, telnet, trace, RCI status), login, about, help and the maker's pages, starting the list manager, printing, Find and
// Search again, the folders' resort, the custom menu editor, the test list's popup menu with its
// "Custom" sub-menu, and the status-bar hints over the list.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/ui/info_form.h"
#include "front/ui/main_menu.h"

class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;

namespace nv {
class TMainForm;
class RciStatusWindow;
}  // namespace nv

namespace nv::ui {

class TFindDialog;
class TIPMonForm;
class TTelnetForm;
class TTraceForm;
class TTxtLogViewer;
class TMainWindow;

class TMainWindowCommands final : public QObject {
    Q_OBJECT
public:
    TMainWindowCommands(TMainWindow& window, TMainForm& form);
    ~TMainWindowCommands() override;

    // Puts this object's commands into the main menu's table.
    void AddCommands(TMenuCommands& commands);
    // Binds the popup menu, the hints and the keys to the views of the test list.
    void InstallOnList(QAbstractItemView& view);

    // The commands, for the menu and for tests.
    void LocalInfo1Click();
    void RSIStatus1Click();
    void IPMonitor1Click();
    void Telnet1Click();
    // The selected test's host into the telnet window, which starts the session at once.
    void Telnet2Click();
    void Trace1Click();
    // The selected test's host into the trace window, which starts the trace at once.
    void Trace2Click();
    void StartNVLManager1Click();
    void Print1Click();
    void Find1Click();
    void Searchagain1Click();
    void Resort1Click();
    // The test list's popup menu, rebuilt for the selection (its "Custom" sub-menu included).
    QMenu& NorvanMenu();
    void NorvanMenuPopup();

    TFindDialog& FindDialog();
    TInfoForm* InfoForm() const { return info_; }
    QWidget* RciStatus() const;
    TIPMonForm* IPMonForm() const;
    // The telnet window, made on first use.
    TTelnetForm& TelnetForm();
    // The trace window, made on first use.
    TTraceForm& TraceForm();
    // The log viewer, made on first use and kept until the main window goes.
    TTxtLogViewer& LogViewer();
    // Shows a log in the log viewer.
    void ShowLogInViewer(const std::string& fileName);
    // The settings changed: the tool windows take them (the IP monitor its settings; the trace and
    // telnet text the palette's colours and the font, the local information the font).
    void SettingsApplied();
    // The open (visible) trace, telnet, IP monitor and RCI status windows come to the front.
    void RaiseToolWindows();
    const QString& FindText() const { return findText_; }
    // The program started by "Start NVL Manager" (this program's file).
    std::string ProgramFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The search in the test list: from the top or from the current item, with the questions that may
    // follow a miss. fromStart is the Find command's; Search again goes on from the current item.
    void SearchTestList(bool fromStart);
    // The same in the trace window's text (no other folders to extend into).
    void SearchTraceMemo(bool fromStart);
    // The trace window when it is the active window.
    TTraceForm* ActiveTrace() const;
    // The log viewer when it is the active window.
    TTxtLogViewer* ActiveLogViewer() const;
    // A list searched from the top or the current item; the test list may extend the search into the
    // other folders.
    void SearchList(QAbstractItemView* view, bool fromStart, bool otherFolders);
    void ShowListHint(QAbstractItemView& view, const QPoint& pos);
    void OpenWebPage(const char* address);
    // The monitor palette's list colours and the [Environ] font on the open tool windows' text; the
    // telnet terminal takes [Environ] TelnetFontName and TelnetFontSize.
    void ApplyToolLook();
    void Bring(QWidget* window);

    TMainWindow& window_;
    TMainForm& form_;
    QMenu* popup_ = nullptr;
    QMenu* custom_ = nullptr;
    // The popup's own items and the Test menu items whose command and state they take.
    std::vector<std::pair<QAction*, QAction*>> mirrored_;
    TFindDialog* find_ = nullptr;
    QPointer<TInfoForm> info_;
    QPointer<TIPMonForm> ipMon_;
    QPointer<TTelnetForm> telnet_;
    QPointer<TTraceForm> trace_;
    QPointer<TTxtLogViewer> logViewer_;
    std::unique_ptr<RciStatusWindow> rciStatus_;
    QString findText_;
    bool findMatchCase_ = false;
    bool findWholeWord_ = false;
};

}  // namespace nv::ui
