#pragma once
// The agent settings editor window (`TCfgForm`, caption "Agent: <name>"): binds the controls to
// TAgentSettingsEditor. Created once, opened modally by the main window for its selection.
#include <QDialog>
#include <vector>

#include "agenttools/manager/agent_settings.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace nv::mgr {

class TCfgForm : public QDialog {
    Q_OBJECT
public:
    TCfgForm(TAgentManager& manager, QWidget* parent = nullptr);

    // Reads the first selected agent's settings and shows the editor modally (nothing when the agent
    // does not give them). False when the editor was not shown.
    bool Execute(const std::vector<int32_t>& selected);
    // Execute without the modal loop: the settings read and the controls filled.
    bool Begin(const std::vector<int32_t>& selected);
    // "Apply" (does not close).
    void OkBtnClick();

    TAgentSettingsEditor& Editor() { return editor_; }
    QSpinBox* PortEdit;
    QSpinBox* TimeoutEdit;
    QLineEdit* PswdEdit;
    QRadioButton* AnyIPChk;
    QRadioButton* SomeIPChk;
    QListWidget* IPListBox;
    QLineEdit* CommentEdit;
    QCheckBox* LogOkChk;
    QLineEdit* LogOkEdit;
    QCheckBox* LogBadChk;
    QLineEdit* LogBadEdit;
    QCheckBox* UpdateChk;
    QLineEdit* UpdateIPEdit;
    QCheckBox* ManagmentChk;
    QLineEdit* ManageIPEdit;
    QListWidget* TestListBox;
    QListWidget* AgentsListBox;
    QPushButton* OkBtn;

    // The accepted-addresses list's commands (Ins, Ctrl+Del, Enter or double click).
    void AddAddress();
    void DeleteAddress();
    void ChangeAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillControls();
    void TakeControls();

    TAgentManager& manager_;
    TAgentSettingsEditor editor_;
};

}  // namespace nv::mgr
