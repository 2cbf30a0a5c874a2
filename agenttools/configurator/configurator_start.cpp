#include "agenttools/configurator/configurator_start.h"

#include <QApplication>
#include <QSocketNotifier>

#include "agenttools/configurator/cfg_window.h"
#include "core/settings/settings_helpers.h"
#include "front/ui/qt_prompt.h"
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
        form.FormCreate();
        ServiceSignals::Handlers handlers;
        handlers.stop = [&form] { form.close(); };
        ServiceSignals stopSignals(handlers);
        QSocketNotifier notifier(stopSignals.Fd(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&stopSignals] { stopSignals.Dispatch(); });
        form.show();
        code = QApplication::exec();
    }
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::cfg
