#pragma once
// The window every editor shares: OK, Cancel and Help buttons, the help topic on Help and on F1, the
// position kept for the rest of the run (the first opening centres it), and commands that never let
// an exception out of a Qt slot (its message is shown instead).
#include <QDialog>
#include <QPoint>
#include <functional>
#include <string>

class QPushButton;
class QHBoxLayout;

namespace nv::dialogs {

class TEditorDialog : public QDialog {
    Q_OBJECT
public:
    // name: the window's object name, which also keys its remembered position; helpPage: the page and
    // anchor after "::/HTML/mframe.htm#".
    TEditorDialog(const QString& name, const QString& caption, const std::string& helpPage, QWidget* parent = nullptr);

    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* HelpButton() const { return help_; }
    // The row of OK, Cancel and Help, for the editor's layout.
    QHBoxLayout* ButtonRow() const { return buttonRow_; }

    // The full topic handed to ShowHelpTopic.
    std::string HelpTopic() const;
    void ShowHelp();

    // Runs fn; an exception's message is shown and false returned.
    static bool Guard(const std::function<void()>& fn);

    // The position remembered for windows of that name; false before its first closing.
    static bool RememberedPosition(const QString& name, QPoint& pos);
    static void ForgetPositions();

    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    // OK: true closes the window (store, save ...). Cancel: runs before the window closes.
    virtual bool OnOk() { return true; }
    virtual void OnCancel() {}

    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::string helpPage_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* help_;
    QHBoxLayout* buttonRow_;
    bool placed_ = false;
};

}  // namespace nv::dialogs
