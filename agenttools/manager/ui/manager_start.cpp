#include "agenttools/manager/ui/manager_start.h"

#include <QApplication>

#include "agenttools/manager/ui/agents_window.h"
#include "core/base/prompt.h"
#include "core/files/damaged_list_file.h"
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
    // The program keeps no system log: the copy of a damaged agents list is named to the operator.
    SetDamagedListLog([](const std::string& line) { CurrentPrompt().ShowMessage(line); });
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
    SetDamagedListLog({});
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::mgr
