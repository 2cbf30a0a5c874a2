#pragma once
// The start-up status window ("Initializing .."): the product picture and version at the left, the
// start-up lines in a black memo at the right. It draws the lines of a TDebugForm as they come and
// passes a key pressed in it on (the start-up error countdown stops on a key).
#include <QWidget>

class QPlainTextEdit;

namespace nv {
class TDebugForm;
}

namespace nv::ui {

class TStatusWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TStatusWindow(TDebugForm& status, QWidget* parent = nullptr);
    ~TStatusWindow() override;
    QPlainTextEdit* Memo1() const { return memo_; }
    // Shows the window modally until the user closes it.
    void ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The memo takes the lines again; the window is painted at once (start-up has no event loop yet).
    void Redraw();

    TDebugForm& status_;
    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace nv::ui
