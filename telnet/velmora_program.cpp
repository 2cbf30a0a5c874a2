#include "telnet/velmora_program.h"

#include <cstdlib>
#include <cstring>

#include "core/base/prompt.h"
#include "engine/cycle/synchronize.h"
#include "platform/event_log.h"
#include "platform/service_prompt.h"
#include "platform/app_exceptions.h"
#include "platform/stop_signal.h"

namespace nv {

bool VelmoraServiceModeOf(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "/service") == 0; }

int RunVelmora(int argc, char** argv, const TVelmoraWindowFace& face) {
    const bool serviceMode = VelmoraServiceModeOf(argc, argv);
    const bool window =
        !serviceMode && face.DisplayPresent && face.DisplayPresent() && face.CreateApplication && face.OpenWindow;
    std::unique_ptr<QCoreApplication> app =
        window ? face.CreateApplication(argc, argv) : std::make_unique<TGuardedCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(kVelmoraTitle);
    InitMainThread();

    std::unique_ptr<EventLogPrompt> servicePrompt;
    if (serviceMode) {
        // Nobody is there to answer: every message becomes an event of the service.
        servicePrompt = std::make_unique<EventLogPrompt>(CurrentEventLog(), TNVVelmora::Name);
        SetPrompt(servicePrompt.get());
    }
    int rc = 0;
    {
        // A stop from the service manager, or the end of the desktop session, taken from the start: the
        // window may show a box while it is being created. Every running event loop ends, a message
        // box's too, also before the main loop has started, and no further box opens.
        StopSignal stop;
        TVelmoraController controller(serviceMode);
        controller.FormCreate();
        if (!window && controller.ServerWanted() && !controller.TelnetActive()) {
            // Without a window there is nothing else to do: the service manager or the caller sees the
            // failure in the exit status (the reason has been reported).
            rc = 1;
        } else {
            const std::shared_ptr<void> shown = window ? face.OpenWindow(controller) : nullptr;
            if (!stop.Requested()) rc = app->exec();
        }
    }
    SetPrompt(nullptr);
    return rc;
}

}  // namespace nv
