#pragma once
// What a user copies out of a view on a virtual X display: a click into the view, Ctrl+A and Ctrl+C as
// real keys, and the clipboard read by another X client (xclip) while this program's event loop serves
// it. The text comes as the window system hands it over, not as the widget holds it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <filesystem>
#include <string>

#include "tests/support/x_input.h"

namespace nvtest {

// Whether xclip is there to read the clipboard (the caller skips without it).
inline bool HaveXClip() { return std::filesystem::exists("/usr/bin/xclip"); }

// Runs the event loop for ms milliseconds.
inline void XSettle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The text of an X selection ("clipboard", or "primary": what was last selected) as another X client
// reads it ("<nothing copied>" when it held no text).
inline std::string XSelectionText(const char* selection = "clipboard") {
    QProcess xclip;
    xclip.start("/usr/bin/xclip", {"-selection", selection, "-out", "-target", "UTF8_STRING"});
    QElapsedTimer t;
    t.start();
    // The owner of the selection is this program: it answers only while its event loop runs.
    while (xclip.state() != QProcess::NotRunning && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        xclip.waitForFinished(10);
    }
    if (xclip.state() != QProcess::NotRunning) xclip.kill();
    xclip.waitForFinished(1000);
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return "<nothing copied>";
    const QByteArray text = xclip.readAllStandardOutput();
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

// The whole text of the view as Ctrl+A and Ctrl+C put it on the clipboard ("<nothing copied>" when the
// clipboard held no text).
inline std::string XCopyAll(QWidget& view) {
    XClick(view.mapToGlobal(view.rect().center()));
    XSettle(300);
    XKey("ctrl+a");
    XKey("ctrl+c");
    XSettle(300);
    return XSelectionText();
}

}  // namespace nvtest
