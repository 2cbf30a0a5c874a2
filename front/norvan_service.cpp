/*
 * Turns service events into controller calls. Each handler writes its event first; pause and
 * continue then switch monitoring directly, while stop and shutdown only pass a request on through
 * OnStopRequest.
 */
#include "front/norvan_service.h"

#include "front/main_form/main_form.h"
#include "front/report_message.h"
#include "front/startup_error.h"

namespace nv {

void TNorvanService::ServiceStart() {
    WriteServiceEvent("Service started", EVENTLOG_INFORMATION_TYPE);
    LoadPagingDevices();
}

void TNorvanService::ServiceStop() {
    WriteServiceEvent("Service stopped", EVENTLOG_INFORMATION_TYPE);
    // Calling an empty std::function would throw, so an unset callback is skipped.
    if (OnStopRequest) OnStopRequest();
}

void TNorvanService::ServicePause() {
    WriteServiceEvent("Service paused", EVENTLOG_INFORMATION_TYPE);
    form_.StopMonitoring();
}

void TNorvanService::ServiceContinue() {
    WriteServiceEvent("Service resumed", EVENTLOG_INFORMATION_TYPE);
    form_.StartMonitoring();
}

void TNorvanService::ServiceShutdown() {
    WriteServiceEvent("Service shutdown", EVENTLOG_INFORMATION_TYPE);
    if (OnStopRequest) OnStopRequest();
}

}  // namespace nv
