#pragma once
// The "Import" notice window: the lines an interactive import reports, in the monitor's list colours.
// Its Close button stays disabled until the import has ended. The program with a window installs
// TImportWindowSink, which creates the window on the first line and forgets it when it closes. The same
// window shows start-up notices modally (ShowNoticeModal), with its box "doesn't show this message
// again" when asked.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "front/main_form/import_messages.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace nv::ui {

class TDiagsForm final : public QWidget {
    Q_OBJECT
public:
    explicit TDiagsForm(QWidget* parent = nullptr);
    // Adds a line; its index.
    int AddLine(const QString& text);
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* CloseButton() const { return close_; }
    // "doesn't show this message again", hidden unless a notice asks for it.
    QCheckBox* CheckBox1() const { return checkBox_; }
    // The memo in the monitor's list colours (as made), or in the window's own.
    void UseListColours(bool on);

private:
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* close_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    int lines_ = 0;
};

// Shows a window of the start-up (which has no event loop yet) modally and returns once it is closed.
void ShowModalUntilClosed(QWidget& window);

// Shows text in the notice window until it is closed ("Ok", Esc or its close box); the memo wraps its
// lines with wordWrap, the check box shows with withCheckBox. True when the box was ticked.
bool ShowNoticeModal(const QString& text, bool wordWrap, bool withCheckBox, QWidget* parent = nullptr);

class TImportWindowSink final : public TImportMessageSink {
public:
    explicit TImportWindowSink(QWidget* owner) : owner_(owner) {}
    int AddLine(const std::string& text) override;
    void ImportFinished() override;
    // The window while it is open, else none.
    TDiagsForm* Window() const { return form_; }

    // Whether a new window takes the monitor's list colours (unset: always); otherwise the window's own.
    std::function<bool()> UseListColours;
    // Set: the end of an import shows the window modally until it is closed, after this has run;
    // unset: the window comes to the front and stays beside the program's window.
    std::function<void()> BeforeModalEnd;

private:
    QWidget* owner_;
    QPointer<TDiagsForm> form_;
};

}  // namespace nv::ui
