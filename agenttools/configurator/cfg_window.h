#pragma once
// The configurator's window (`TForm1`, caption "Remote Monitoring Agent Setup   v. 1.11"): the agent's
// settings with "Apply", the agent's identity and live status, and the service and application buttons,
// bound to TConfigurator.
#include <QWidget>
#include <memory>

#include "agenttools/configurator/configurator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace nv::cfg {

class MsgBusServerHolder;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(TConfigurator& model, QWidget* parent = nullptr);
    ~TForm1() override;

    // The start of the window: agent identity, service panel, settings.
    void FormCreate();
    void LoadSettingsIntoControls();
    bool ApplySettings();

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
    QPushButton* ApplyBtn;
    QPushButton* ServiceBtn;
    QPushButton* ServiceBtn2;
    QPushButton* StartStopBtn;
    QLabel *AgentLabel, *PlatformLabel, *VersionLabel, *DeveloperLabel;
    QLabel *ServiceStatusLabel, *ServiceStateLabel, *AppStatusLabel;
    QLabel *ActiveConnLabel, *PerformedLabel, *RejectedLabel, *SettingsLabel;

    void AddAddress();
    void DeleteAddress();
    void ChangeAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowModel();
    void FillControls();
    void TakeControls();
    void Edited();

    // The receiver of the agent's messages; its callback hands each message to the window's thread.
    void Listen();
    bool Receive(uint32_t id, const std::string& body);

    TConfigurator& model_;
    bool filling_ = false;
    std::unique_ptr<class MsgBusServerHolder> server_;
};

}  // namespace nv::cfg
