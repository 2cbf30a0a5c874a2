#pragma once
// The agent manager's main window (`TAgentsForm`, "OXA Manager"): the agents of agents.lst with their
// state, the tests the first selected agent offers, and the commands of TAgentManager on the selection.
// Column widths live in oxa_mgr.ini in the program folder.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "agenttools/manager/agent_manager.h"

class QAction;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {
class ToxaParamsDlg;
}

namespace nv::mgr {

class TCfgForm;
class TLogForm;

class TAgentsForm : public QMainWindow, public TAgentsView {
    Q_OBJECT
public:
    // list: the agents list the program holds; folder: the program folder (agents.lst, oxa_mgr.ini).
    TAgentsForm(TOxaList& list, const std::string& folder, QWidget* parent = nullptr);
    ~TAgentsForm() override;

    TAgentManager& Manager() { return manager_; }
    TLogForm* LogForm() const { return log_; }
    TCfgForm* CfgForm() const { return cfg_; }
    ToxaParamsDlg* ParamsDialog() const { return params_; }
    QTreeWidget* ListView1() const { return view_; }
    QListWidget* TestsListBox1() const { return tests_; }
    QAction* Action(const QString& objectName) const;

    void LoadAgentList();
    // A record into its row: caption, the six columns, picture = info state.
    void ShowAgentRow(const TOXARec& rec, QTreeWidgetItem* item);
    void ShowEnabledTests();
    // The ids of the selected rows.
    std::vector<int32_t> SelectedIds() const;
    void AgentConfiguration();

    // TAgentsView
    void ListReloaded() override;
    void RowChanged(int32_t id) override;
    void RowRemoved(int32_t id) override;
    void ProcessMessages() override;
    void Busy(bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTreeWidgetItem* ItemOf(int32_t id) const;
    void SelectionChanged();
    void BuildActions();
    void ShowAbout();
    void OpenWeb(const QString& address);

    TOxaList& list_;
    std::string folder_;
    TAgentManager manager_;
    QTreeWidget* view_;
    QListWidget* tests_;
    TLogForm* log_;
    TCfgForm* cfg_;
    ToxaParamsDlg* params_;
    std::vector<QAction*> needSelection_;
    QAction* selectAll_ = nullptr;
    bool loaded_ = false;
    int busy_ = 0;
};

}  // namespace nv::mgr
