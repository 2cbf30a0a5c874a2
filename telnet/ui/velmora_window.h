#pragma once
// The relay's window "NV Telnet Service": where the monitor's remote control is, the telnet server's
// port and state, the two connection counters, the service part, and a tray icon where the desktop has
// a tray. It draws TVelmoraController and forwards the buttons to it.
#include <QWidget>

#include "telnet/velmora_controller.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;

namespace nv::ui {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(TVelmoraController& controller, QWidget* parent = nullptr);
    ~TForm1() override;

    // The edits as settings (the combo's choice as TelnetActive).
    TVelmoraSettings Edits() const;
    void ApplyClicked();
    void CallHelp(const std::string& topic);
    void ShowAboutBox();
    // Draws the controller's counters, server state and service part.
    void Refresh();

    QComboBox* RCIAddrEdit;
    QSpinBox* RCIPortEdit;
    QSpinBox* RCITimeoutEdit;
    QSpinBox* TelnetPortEdit;
    QComboBox* TelnetStatusCombo;
    QLineEdit* StartedEdit;
    QLineEdit* AConnEdit;
    QLineEdit* TConnEdit;
    QLabel* SStatusText;
    QLabel* SStateText;
    QPushButton* ServiceBtn;
    QPushButton* ServiceBtn2;
    QPushButton* ApplyBtn;
    QPushButton* AboutBtn;
    QPushButton* HelpBtn;
    QSystemTrayIcon* RxTrayIcon1 = nullptr;  // none in service mode or without a tray
    // Set while the desktop session ends: the window then closes without asking.
    bool SessionEnding = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowSettings();
    void EditChanged();
    void SavePlacement();

    TVelmoraController& controller_;
    bool showing_ = false;
};

}  // namespace nv::ui
