// The application-wide exception handler of the programs: a fresh process (gtest's re-executing death
// test) builds the application object every program with windows builds, with the real prompt's boxes
// on Qt's offscreen platform; a button whose handler throws shows the message in a box, inside a modal
// dialog too, and the event loop goes on. The same for the application object of service mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>
#include <QPushButton>
#include <QThread>
#include <QToolTip>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/base/exceptions.h"
#include "platform/app_exceptions.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "widgets/guarded_application.h"
#include "widgets/qt_prompt.h"

namespace {

int argc = 1;
char name[] = "test_widgets";
char* argv[] = {name, nullptr};

// A click that comes as an event of its own, as a user's does.
void PostClick(QPushButton& b) { QMetaObject::invokeMethod(&b, &QPushButton::click, Qt::QueuedConnection); }

// In the child: notes the message box's caption and text, then closes it with its button.
nvtest::ModalDriver::Step AnswerBox(std::string& seen, const char* shot) {
    return [&seen, shot](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        seen = box ? (box->windowTitle() + "|" + box->text()).toStdString()
                   : "<no box: " + w->windowTitle().toStdString() + ">";
        if (shot) nvtest::SaveShot(*w, shot);
        if (box && !box->buttons().isEmpty()) QTimer::singleShot(0, box, [box] { box->buttons().first()->click(); });
    };
}

[[noreturn]] void WindowsChild() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nv::TGuardedApplication app(argc, argv);
    nv::QtPrompt prompt;
    nv::SetPrompt(&prompt);
    nvtest::ModalDriver driver;
    std::string first, inDialog, last;
    int clicks = 0;
    bool dialogOpenAfter = false;
    QPushButton button("Save");
    button.show();
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw nv::EInOutError("Cannot write file \"/srv/list.nvl\": Permission denied");
    });
    QDialog dialog;
    dialog.setWindowTitle("Properties");
    QPushButton apply("Apply", &dialog);
    QObject::connect(&apply, &QPushButton::clicked, [] { throw 42; });
    driver.Then(AnswerBox(first, "exception_box"));
    driver.Then([&](QWidget*) { PostClick(apply); });  // the dialog: its button throws
    driver.Then([&](QWidget* w) {
        AnswerBox(inDialog, nullptr)(w);
        QTimer::singleShot(100, &dialog, [&] {
            dialogOpenAfter = dialog.isVisible();
            dialog.accept();
        });
    });
    driver.Then(AnswerBox(last, nullptr));
    PostClick(button);
    // Each next step waits for the box before it to be answered and its loop left, however late a loaded
    // computer shows it: a step taken inside the box's own loop would throw while its message is still
    // being shown, and be told on standard error instead.
    const auto once = [&](const std::string& answered, std::function<void()> step) {
        auto wait = std::make_shared<std::function<void()>>();
        *wait = [&answered, &button, step, wait] {
            if (answered.empty() || QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1) {
                QTimer::singleShot(20, &button, *wait);
                return;
            }
            step();
        };
        QTimer::singleShot(20, &button, *wait);
    };
    once(first, [&] {
        dialog.exec();
        PostClick(button);  // after the dialog, the window's button again
        once(last, [] { QCoreApplication::quit(); });
    });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(3); });
    const int rc = app.exec();
    std::fprintf(stderr, "first=[%s] inDialog=[%s] dialogOpenAfter=%d last=[%s] clicks=%d rc=%d steps=%s\n",
                 first.c_str(), inDialog.c_str(), dialogOpenAfter, last.c_str(), clicks, rc,
                 driver.Done() && driver.unexpected.empty() ? "all" : "left");
    std::fflush(stderr);
    std::_Exit(0);
}

// In the child: the labels of the programs' windows once their windows show. A label whose code asked
// for nothing shows markup as written, also in a text given after it showed; one that asked for markup
// keeps it; a message box's text, informative and detailed text, an input dialog's prompt and the
// prompt's own boxes (whose text is escaped too) show what they were given.
[[noreturn]] void LabelsChild() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nv::TGuardedApplication app(argc, argv);
    const QString markup = "<b>BOLD</b> <a href='http://example.invalid/x'>a link</a>";
    const auto format = [](const QLabel* l) {
        return l->textFormat() == Qt::PlainText ? "plain" : l->textFormat() == Qt::RichText ? "rich" : "auto";
    };
    std::string seen;
    const auto note = [&seen](const std::string& what) { seen += what + ";"; };

    QLabel before(markup), rich, after;
    rich.setTextFormat(Qt::RichText);
    rich.setText(markup);
    for (QLabel* l : {&before, &rich, &after}) l->show();
    after.setText(markup);
    note(std::string("before=") + format(&before) + " rich=" + format(&rich) + " after=" + format(&after));

    QMessageBox box(QMessageBox::Critical, "Error", markup);
    box.setInformativeText(markup);
    box.setDetailedText(markup);
    box.show();
    std::string boxFormats;
    for (QLabel* l : box.findChildren<QLabel*>())
        if (!l->text().isEmpty()) boxFormats += std::string(format(l)) + " ";
    note("box=" + boxFormats);
    auto* details = box.findChild<QTextEdit*>();
    note(std::string("details=") + (details && details->toPlainText() == markup ? "as written" : "other"));
    box.hide();

    QInputDialog input;
    input.setLabelText(markup);
    input.show();
    auto* inputLabel = input.findChild<QLabel*>();
    note(std::string("input=") + (inputLabel ? format(inputLabel) : "none"));
    input.hide();

    // A tooltip's label is a label too: a tip of outside text shows as written.
    QToolTip::showText(QPoint(20, 20), markup, &before);
    const QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible()) tip = qobject_cast<QLabel*>(w);
    note(tip ? std::string("tip=") + format(tip) + " [" + tip->text().toStdString() + "]" : "tip=none");
    QToolTip::hideText();

    nv::QtPrompt prompt;
    nvtest::ModalDriver driver;
    driver.Then([&note, &format](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        auto* label = b ? b->findChild<QLabel*>("qt_msgbox_label") : nullptr;
        note(label ? std::string("prompt=") + format(label) + " [" + label->text().toStdString() + "]" : "prompt=none");
        if (b) QTimer::singleShot(0, b, [b] { b->buttons().first()->click(); });
    });
    prompt.MessageDlg("Error: 500 <b>x</b>\x01\xff\r\nnext", nv::TMsgDlgType::mtError, nv::mbOK);
    std::fprintf(stderr, "seen=[%s]\n", seen.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

[[noreturn]] void ServiceChild() {
    nv::TGuardedCoreApplication app(argc, argv);
    std::string said;
    nv::SetExceptionHandler([&said](const std::string& message) { said += message + ";"; });
    QTimer::singleShot(0, &app, [] { throw nv::EInOutError("Cannot open file \"a.lst\": No such file or directory"); });
    QTimer::singleShot(20, &app, [] { throw std::runtime_error("second"); });
    QTimer::singleShot(40, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    // The default again: the prompt in force, which without a window writes to standard error.
    nv::SetExceptionHandler({});
    nv::RunGuarded([] { throw std::logic_error("to the default"); });
    std::fprintf(stderr, "said=[%s] rc=%d\n", said.c_str(), rc);
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(GuardedApplication, AnExceptionOfAButtonIsShownInABoxAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WindowsChild(), ::testing::ExitedWithCode(0),
                "first=\\[Error\\|Cannot write file \"/srv/list.nvl\": Permission denied\\] "
                "inDialog=\\[Error\\|Unknown exception\\] dialogOpenAfter=1 "
                "last=\\[Error\\|Cannot write file \"/srv/list.nvl\": Permission denied\\] clicks=2 rc=0 steps=all");
}

TEST(GuardedApplication, LabelsShowTheirTextAsWrittenUnlessTheirCodeAskedForMarkup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LabelsChild(), ::testing::ExitedWithCode(0),
                "seen=\\[before=plain rich=rich after=plain;box=plain plain ;details=as written;input=plain;"
                "tip=plain \\[<b>BOLD</b> <a href='http://example.invalid/x'>a link</a>\\];"
                "prompt=plain \\[Error: 500 <b>x</b>\\\\x01\\\\xFF\r\nnext\\];\\]");
}

TEST(GuardedApplication, ServiceModeHandsEveryEscapedExceptionToTheHandlerAndGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ServiceChild(), ::testing::ExitedWithCode(0),
                "to the default\n(.|\n)*said=\\[Cannot open file \"a.lst\": No such file or directory;second;\\] rc=0");
}

}  // namespace
