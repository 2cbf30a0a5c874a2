#include "agenttools/manager/ui/manager_start.h"

#include <QApplication>
#include <QSocketNotifier>

#include "agenttools/manager/ui/agents_window.h"
#include "core/settings/settings_helpers.h"
#include "widgets/qt_prompt.h"
#include "platform/service_signals.h"

namespace nv::mgr {

int RunAgentManager(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("OXA Manager");
    QtPrompt prompt;
    SetPrompt(&prompt);
    TOxaList list;
    TOxaList* previous = AgentsList;
    AgentsList = &list;
    int code = 0;
    {
        TAgentsForm form(list, ProgramFolder());
        ServiceSignals::Handlers handlers;
        handlers.stop = [&form] { form.close(); };
        ServiceSignals stopSignals(handlers);
        QSocketNotifier notifier(stopSignals.Fd(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&stopSignals] { stopSignals.Dispatch(); });
        form.show();
        code = QApplication::exec();
    }
    AgentsList = previous;
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::mgr
