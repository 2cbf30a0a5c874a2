/*
 * Presents the model's pages in a dialog and turns clicks into calls on the model. The public
 * actions do what the buttons do, so the wizard can also be driven by calling them and reading the
 * widgets. They lead to the private steps, where ShowPage makes each page change and
 * RunInstallation and Finish do the final work.
 */
#pragma once
// The installation wizard "Setup Wizard": mode, destination and package, components, confirmation and
// the installation's log, over TWizardModel.
#include <QDialog>

#include <array>

#include "setup/install/setup_wizard_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nv::setup {

// The constructor creates all the widgets below and Qt's parent ownership deletes them, so none of
// the pointers is null afterwards or needs a delete.
class TWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardForm(TWizardModel& model, QWidget* parent = nullptr);
    ~TWizardForm() override;

    TWizardModel& Model() { return model_; }

    // The buttons' actions, as the buttons run them.
    void NextClick();
    void BackClick();
    void ExitClick();
    // Shows the hint window of a package's info button.
    void ShowPackageHint(int package);
    void HideHint();

    QStackedWidget* Pages = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QRadioButton* ModeRadio1 = nullptr;
    QRadioButton* ModeRadio2 = nullptr;
    QLineEdit* DirectoryEdit1 = nullptr;
    // Both arrays are indexed by package number, the same index as in SetupPackages and the value
    // kept in the model's Package.
    std::array<QRadioButton*, kPackageCount> PackageButtons{};
    std::array<QToolButton*, kPackageCount> InfoButtons{};
    QLabel* HintWindow = nullptr;
    QTreeWidget* ComponentList = nullptr;
    QLabel* SummaryLabel = nullptr;
    QPlainTextEdit* DescriptionMemo = nullptr;
    QPlainTextEdit* ConfirmMemo = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QCheckBox* DesktopCheck = nullptr;
    QCheckBox* GroupCheck = nullptr;
    QCheckBox* RunCheck = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeModePage();
    QWidget* MakeDestinationPage();
    QWidget* MakeComponentsPage();
    QWidget* MakeConfirmPage();
    QWidget* MakeProcessPage();
    void ShowPage(int page);
    void FillComponents();
    void ComponentChanged(QTreeWidgetItem* item);
    void LeaveDestination();
    void RunInstallation();
    void Finish();
    void UpdateButtons();

    // Not owned: the model must outlive the form, and it keeps the choices and the installer's log
    // after the form has closed.
    TWizardModel& model_;
    bool componentsFilled_ = false;
};

}  // namespace nv::setup
