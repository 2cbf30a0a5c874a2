#pragma once
// Answers the modal windows that the code under test opens, as a user at the screen would: each new
// modal window is handed to the next step in order. A window nobody planned for is rejected and
// recorded, so a wrong question fails the test instead of hanging it.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nvtest {

class ModalDriver {
public:
    using Step = std::function<void(QWidget*)>;

    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    ModalDriver& Then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    bool Done() const { return steps_.empty(); }
    // Window titles of the modal windows no step was left for.
    std::vector<std::string> unexpected;
    // The texts of the message boxes among them.
    std::vector<std::string> unexpectedTexts;
    // Window titles of every modal window seen, in order.
    std::vector<std::string> seen;

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("nvtestSeen").toBool()) return;
        w->setProperty("nvtestSeen", true);
        // A window shown again (a dialog the program keeps) is a new question.
        w->installEventFilter(&rearm_);
        seen.push_back(w->windowTitle().toStdString());
        if (steps_.empty()) {
            unexpected.push_back(w->windowTitle().toStdString());
            if (auto* box = qobject_cast<QMessageBox*>(w)) unexpectedTexts.push_back(box->text().toStdString());
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(w);
    }

    struct Rearm : QObject {
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Hide) o->setProperty("nvtestSeen", false);
            return false;
        }
    };

    Rearm rearm_;
    QTimer timer_;
    std::deque<Step> steps_;
};

}  // namespace nvtest
