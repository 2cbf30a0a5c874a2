#pragma once
// The splash window "Norvane Setup": the product, what it monitors and the distribution terms. Its
// timer hides it and opens the installation wizard half a second after it is shown, and closes the
// splash after the wizard, which ends the program.
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace nv {
class TGradient;
}

namespace nv::setup {

class TWizardModel;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(TWizardModel& model, QWidget* parent = nullptr);

    QTimer Timer1;
    TGradient* Gradient = nullptr;
    QLabel* TermsLabel = nullptr;
    QLabel* ClosingLabel = nullptr;
    // Runs the wizard modally; the program's own runs the TWizardForm (tests replace it).
    std::function<void()> RunWizard;

    // On a screen lower than the window the terms and the closing line follow the feature text at once.
    void FitScreenHeight(int screenHeight);

Q_SIGNALS:
    // The wizard has closed and so has the splash: the program's work is done. (Closing a hidden window
    // does not end the application by itself.)
    void Finished();

private:
    void Timer1Timer();
    TWizardModel& model_;
    QVBoxLayout* textColumn_ = nullptr;
    QWidget* gap_ = nullptr;
};

}  // namespace nv::setup
