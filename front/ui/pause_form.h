#pragma once
// The dialog "Pause monitoring/alerting": draws TPauseModel (front/main_form/pause_model.h) and passes
// its choices on; OK writes the pause settings through the model.
#include <QDialog>

#include "front/main_form/pause_model.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QTimeEdit;
class QToolButton;

namespace nv {

class TPauseForm : public QDialog {
public:
    explicit TPauseForm(QWidget* parent = nullptr);

    // The groups' controls usable (right 32 for monitoring, 2048 for alerting).
    void EnableGroups(bool monitoring, bool alerting);
    // Activation: the model reads the settings and the controls show them.
    void Activate();
    TPauseModel& Model() { return model_; }

    QGroupBox* MonGroup;
    QGroupBox* AlertGroup;
    QCheckBox* PauseMonChk;
    QDateEdit* MonStopTillDate;
    QTimeEdit* MonStopTillTime;
    QCheckBox* PauseAlertChk;
    QDateEdit* AlertStopTillDate;
    QTimeEdit* AlertStopTillTime;
    QCheckBox* Checks[4];      // MonStopAlertChk, MonStartAlertChk, AlertStopChk, AlertStartChk
    QComboBox* Combos[4];      // MonStopAlertCombo, MonstartAlertCombo, AlertStopCombo, AlertStartCombo
    QToolButton* AlertBtns[4]; // AlertBtn1 .. AlertBtn4

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillCombos();
    void ReadControls();
    void AlertBtnClick(int slot);
    void Warn(const std::string& text);

    TPauseModel model_;
    bool filling_ = false;
};

}  // namespace nv
