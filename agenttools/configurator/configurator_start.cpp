#include "agenttools/configurator/configurator_start.h"

#include <QApplication>
#include <QTimer>

#include "agenttools/configurator/cfg_window.h"
#include "core/settings/settings_helpers.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "widgets/qt_prompt.h"
#include "platform/stop_signal.h"

namespace nv::cfg {

int RunAgentConfigurator(int argc, char** argv) {
    if (!DisplayForWindows("oxa_cfg")) return kNoDisplayStatus;
    const std::string folder = ProgramFolder();
    RunAgentInfo(folder);  // a missing or hung agent leaves oxa.ini as it is
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName("OXA Setup");
    QtPrompt prompt;
    SetPrompt(&prompt);
    int code = 0;
    {
        // Caught before the window's start, which may show messages (a settings file that cannot be
        // read; an unreachable service manager's once the window shows): a stop then closes the message open, shows no further one
        // and closes the window instead of killing the program.
        StopSignal stop([] { QApplication::closeAllWindows(); });
        TConfigurator model(folder);
        TForm1 form(model);
        form.FormCreate();
        if (!stop.Requested()) {
            form.show();
            QTimer::singleShot(0, &form, [&model] { model.ShowHeldServiceMessage(); });
            code = QApplication::exec();
        }
    }
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::cfg
