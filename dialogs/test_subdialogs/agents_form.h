#pragma once
// "Choose Remote Monitoring Agent (OXA)": the agents list with add, edit, delete and information
// requests; OK writes agents.lst and returns the chosen agent, Cancel reads the file back.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lists/agent_list.h"

class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv {

class ToxaParamsDlg;

class TAgentsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAgentsForm(QWidget* parent = nullptr);
    ~TAgentsForm() override;

    // The list file (agents.lst in the program folder unless set).
    std::string FileName;
    // Edits one agent record (the parameters dialog unless replaced); false when cancelled.
    std::function<bool(TOXARec&)> EditAgent;

    // First showing: the view filled, the agent with agentID selected (else the first).
    void Open(int32_t agentID);
    // OK (list saved, index of the chosen agent) or Cancel (list read back, -1).
    int Finish(bool ok);

    void NewAgent();
    void EditSelected();
    void DeleteSelected();
    // The information of the selected agents, or of all; asks first when more than nine are concerned.
    void GetInfo(bool all);
    // The file watch's check: a newer agents.lst is offered for loading.
    void CheckFile();

    QTreeWidget* View() const { return view_; }
    QListWidget* Tests() const { return tests_; }
    QTimer* Watch() const { return timer_; }
    ToxaParamsDlg* ParamsDialog() const { return params_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void RefreshItem(QTreeWidgetItem* item, const TOXARec& rec);
    void SelectionChanged();
    TOXARec* RecordOf(QTreeWidgetItem* item) const;

    std::unique_ptr<ToxaParamsDlg> params_;
    std::vector<TOXARec> opened_;  // the agents when the window opened
    int32_t openedLastID_ = 0;
    QTreeWidget* view_;
    QListWidget* tests_;
    QTimer* timer_;
    std::vector<QPushButton*> needSelection_;
};

// The chooser over the global agents list; the index of the chosen agent after OK, -1 after Cancel.
int ShowAgentsChooser(int32_t agentID, QWidget* parent = nullptr);

}  // namespace nv
