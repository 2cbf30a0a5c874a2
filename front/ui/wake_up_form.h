#pragma once
// The "WakeUp !" window: draws the program's one TWakeUpForm (engine/senders/popup_windows.h), its banner,
// the list of events and the "Stop sound" button. Made at start-up and kept until the end; destroying it
// stops the sound.
#include <QDialog>

#include "engine/senders/popup_windows.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace nv {

class TGradient;

class TWakeUpWindow : public QDialog {
public:
    explicit TWakeUpWindow(QWidget* parent = nullptr);
    ~TWakeUpWindow() override;
    void Refresh();

    TGradient* Banner;
    QLabel* BannerLabel;
    QLabel* TextLabel;
    QTreeWidget* EventList;
    QPushButton* StopBtn;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Makes the wake-up window (replacing one made before) and lets "Play sound" actions with the wake-up
// flag show it; the window goes when the application quits.
TWakeUpWindow* InstallWakeUpWindow();

}  // namespace nv
