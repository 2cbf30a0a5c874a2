#include "widgets/busy_cursor.h"

#include <QApplication>
#include <QThread>

#include <atomic>

#include "core/base/prompt.h"

namespace nv {

namespace {
std::atomic<int> gDepth{0};
}  // namespace

// Stands in for the prompt while the hourglass shows: the first question or message puts the cursor
// back, then everything goes to the prompt that was in force.
class TBusyCursor::TRestoringPrompt : public Prompt {
public:
    TRestoringPrompt(TBusyCursor& owner, Prompt& inner) : owner_(owner), inner_(inner) {}

    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
        owner_.Restore();
        return inner_.MessageDlg(text, type, buttons);
    }
    bool SaveDialog(const SaveDialogRequest& request, std::string& chosen) override {
        owner_.Restore();
        return inner_.SaveDialog(request, chosen);
    }
    bool OpenDialog(const OpenDialogRequest& request, std::string& chosen) override {
        owner_.Restore();
        return inner_.OpenDialog(request, chosen);
    }
    void ShowMessage(const std::string& text) override {
        owner_.Restore();
        inner_.ShowMessage(text);
    }
    bool AskLogin(const LoginRequest& request, LoginAnswer& answer) override {
        owner_.Restore();
        return inner_.AskLogin(request, answer);
    }
    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) override {
        owner_.Restore();
        return inner_.InputQuery(title, prompt, value);
    }
    bool CanAsk() const override { return inner_.CanAsk(); }

private:
    TBusyCursor& owner_;
    Prompt& inner_;
};

TBusyCursor::TBusyCursor(bool on) {
    if (!on) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shown_ = true;
    ++gDepth;
    previous_ = &CurrentPrompt();
    prompt_ = std::make_unique<TRestoringPrompt>(*this, *previous_);
    SetPrompt(prompt_.get());
}

TBusyCursor::~TBusyCursor() {
    Restore();
    if (prompt_) SetPrompt(previous_);
}

void TBusyCursor::Restore() {
    // A worker that reports meanwhile leaves the cursor to the main thread.
    if (!shown_ || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    shown_ = false;
    --gDepth;
    QApplication::restoreOverrideCursor();
}

void WithWaitCursor(const std::function<void()>& fn) {
    const TBusyCursor busy;
    fn();
}

int WaitCursorDepth() { return gDepth.load(); }

}  // namespace nv
