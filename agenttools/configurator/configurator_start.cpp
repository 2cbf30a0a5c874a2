#include "agenttools/configurator/configurator_start.h"

#include <QApplication>
#include <QSocketNotifier>

#include "agenttools/configurator/cfg_window.h"
#include "core/settings/settings_helpers.h"
#include "widgets/qt_prompt.h"
#include "platform/service_signals.h"

namespace nv::cfg {

int RunAgentConfigurator(int argc, char** argv) {
    const std::string folder = ProgramFolder();
    RunAgentInfo(folder);  // a missing or hung agent leaves oxa.ini as it is
    QApplication app(argc, argv);
    QApplication::setApplicationName("OXA Setup");
    QtPrompt prompt;
    SetPrompt(&prompt);
    int code = 0;
    {
        TConfigurator model(folder);
        TForm1 form(model);
        // Caught before the window's start, which may show a message (an unreachable service manager):
        // a stop then closes that message and the window instead of killing the program.
        bool stopping = false;
        ServiceSignals::Handlers handlers;
        handlers.stop = [&stopping] {
            stopping = true;
            QApplication::closeAllWindows();
        };
        ServiceSignals stopSignals(handlers);
        QSocketNotifier notifier(stopSignals.Fd(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&stopSignals] { stopSignals.Dispatch(); });
        form.FormCreate();
        if (!stopping) {
            form.show();
            code = QApplication::exec();
        }
    }
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::cfg
