#include "agenttools/manager/ui/manager_start.h"

#include <QApplication>

#include "agenttools/manager/ui/agents_window.h"
#include "core/settings/settings_helpers.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "widgets/qt_prompt.h"
#include "platform/stop_signal.h"

namespace nv::mgr {

int RunAgentManager(int argc, char** argv) {
    if (!DisplayForWindows("oxa_mgr")) return kNoDisplayStatus;
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName("OXA Manager");
    QtPrompt prompt;
    SetPrompt(&prompt);
    TOxaList list;
    TOxaList* previous = AgentsList;
    AgentsList = &list;
    int code = 0;
    {
        // Caught before the window is built: a message of its start ends on a stop too.
        StopSignal stop;
        TAgentsForm form(list, ProgramFolder());
        stop.SetClose([&form] { form.close(); });
        form.show();
        code = QApplication::exec();
    }
    AgentsList = previous;
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::mgr
