#pragma once
// The uninstaller's window: what will be removed, one result label per step, and the buttons to start,
// to leave before anything is removed and to close after the removal.
#include <QDialog>
#include <memory>

#include "setup/uninstall/uninstall_model.h"

class QLabel;
class QPushButton;

namespace nv::setup {

class TUninstDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUninstDlg(std::unique_ptr<TUninstallModel> model, QWidget* parent = nullptr);

    TUninstallModel& Model() { return *model_; }

    QLabel* Label2 = nullptr;
    // The services removed first, named as installed: "Services NorvanService, NVVelmora ...".
    QLabel* Item0Text = nullptr;
    QLabel* Item0Result = nullptr;
    QLabel* Item1Text = nullptr;
    QLabel* Item2Text = nullptr;
    QLabel* Item3Text = nullptr;
    QLabel* Item4Text = nullptr;
    QLabel* Item1Result = nullptr;
    QLabel* Item2Result = nullptr;
    QLabel* Item3Result = nullptr;
    QLabel* Item4Result = nullptr;
    // Below the steps after the removal: what stays in the program folder, when anything does.
    QLabel* KeptLabel = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // Runs every step; the buttons are disabled meanwhile, and afterwards only CloseBtn is shown. In a
    // folder that is no installation nothing runs.
    void StartBtnClick();
    // Closing is always allowed (but not while the steps run); after a complete removal the
    // uninstaller's own file and the program folder go.
    bool FormCloseQuery();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows a step's result, red when it reports a fault, and drops the bold of its running label.
    void ShowResult(int item, QLabel* text, QLabel* result, const std::string& value);
    static void SetBold(QLabel* label, bool bold);
    // The window of a folder that is no installation: the sentence says so, and only Close is left.
    void ShowNoInstallation();

    std::unique_ptr<TUninstallModel> model_;
    QWidget* steps_ = nullptr;  // "Will be removed :" and the steps
    bool running_ = false;
    bool closed_ = false;
};

}  // namespace nv::setup
