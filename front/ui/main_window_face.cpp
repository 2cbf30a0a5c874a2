#include "front/ui/main_window_face.h"

#include <QApplication>
#include <QIcon>

#include "core/settings/settings_helpers.h"
#include "front/date_format_check.h"
#include "front/main_form/main_form.h"
#include "front/startup_status.h"
#include "front/ui/diags_form.h"
#include "front/ui/main_window.h"
#include "front/ui/status_window.h"
#include "front/ui/nvl_window.h"
#include "front/ui/pp_status_form.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "widgets/qt_prompt.h"
#include "front/ui/msg_form.h"
#include "front/ui/ras_form.h"
#include "front/ui/smtp_form.h"
#include "front/ui/wake_up_form.h"

namespace nv::ui {

TWindowFace MainWindowFace() {
    TWindowFace face;
    face.DisplayPresent = &nv::DisplayPresent;
    face.NoDisplayReason = &nv::NoDisplayReason;
    face.CreateApplication = [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<TGuardedApplication>(argc, argv);
        // The application's title: message boxes without a caption of their own show it. Its name, not a
        // display name, which the window system would append to every window's caption.
        app->setApplicationName(QStringLiteral("Norvane"));
        // With windows, questions and messages are boxes over them from the start on.
        static QtPrompt prompt;
        SetPrompt(&prompt);
        // Start-up notices in the notice window, with its "doesn't show this message again".
        SetNoticeWindow([](const std::string& text, bool wordWrap, bool withCheckBox) {
            return ShowNoticeModal(QString::fromStdString(text), wordWrap, withCheckBox);
        });
        return app;
    };
    face.OpenStatusWindow = [](TDebugForm& status) -> std::shared_ptr<void> {
        auto window = std::make_shared<TStatusWindow>(status);
        window->show();
        window->repaint();
        return window;
    };
    face.HoldStatusWindow = [](const std::shared_ptr<void>& window) {
        static_cast<TStatusWindow*>(window.get())->ShowModal();
    };
    face.OpenMainWindow = [](TMainForm& form) -> std::shared_ptr<void> {
        auto window = std::make_shared<TMainWindow>(form);
        // The state of the window-state switches or [Environ] WinStatusMode, at the place of the last run.
        window->ShowInitialState(form.Args());
        // Dial-up, e-mail, pager, popup and wake-up actions open their windows while windows are shown.
        InstallDialUpWindow();
        InstallMailWindow();
        InstallPagerWindow();
        InstallMsgWindow();
        InstallWakeUpWindow();
        return window;
    };
    face.OpenListManager = []() -> std::shared_ptr<void> {
        // The list manager's own title (as the application's name: a display name would be appended to
        // every caption) and icon: nvlman.ico, else the picture the installation ships for its link; a
        // missing or unreadable file is ignored.
        qApp->setApplicationName(QStringLiteral("NVL Manager"));
        for (const char* file : {"nvlman.ico", "nvlman.png"}) {
            const QIcon icon(QString::fromStdString(ProgramFolder() + file));
            if (icon.pixmap(QSize(32, 32)).isNull()) continue;
            QApplication::setWindowIcon(icon);
            break;
        }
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
