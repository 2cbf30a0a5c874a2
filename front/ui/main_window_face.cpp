#include "front/ui/main_window_face.h"

#include <QApplication>
#include <cstdlib>

#include "front/ui/main_window.h"
#include "front/ui/nvl_window.h"
#include "front/ui/pp_status_form.h"
#include "widgets/qt_prompt.h"
#include "front/ui/msg_form.h"
#include "front/ui/ras_form.h"
#include "front/ui/smtp_form.h"
#include "front/ui/wake_up_form.h"

namespace nv::ui {

bool DisplayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

TWindowFace MainWindowFace() {
    TWindowFace face;
    face.DisplayPresent = &DisplayPresent;
    face.CreateApplication = [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<QApplication>(argc, argv);
        // The application's title: message boxes without a caption of their own show it. Its name, not a
        // display name, which the window system would append to every window's caption.
        app->setApplicationName(QStringLiteral("Norvane"));
        // With windows, questions and messages are boxes over them from the start on.
        static QtPrompt prompt;
        SetPrompt(&prompt);
        return app;
    };
    face.OpenMainWindow = [](TMainForm& form) -> std::shared_ptr<void> {
        auto window = std::make_shared<TMainWindow>(form);
        window->show();
        // Dial-up, e-mail, pager, popup and wake-up actions open their windows while windows are shown.
        InstallDialUpWindow();
        InstallMailWindow();
        InstallPagerWindow();
        InstallMsgWindow();
        InstallWakeUpWindow();
        return window;
    };
    face.OpenListManager = []() -> std::shared_ptr<void> {
        auto window = std::make_shared<TNVLWindow>();
        window->show();
        return window;
    };
    face.MainWindowActivated = [](const std::shared_ptr<void>& window) {
        static_cast<TMainWindow*>(window.get())->FirstActivation();
    };
    return face;
}

}  // namespace nv::ui
