#pragma once
// Process-wide state of the monitor program, set at start-up and read by every part that behaves
// differently as a service, in the list manager or while the program closes. Main thread only.
#include <cstdint>

namespace nv {

extern bool ServiceMode;         // started with "/service"
extern bool ListManagerMode;     // started with "/nvlmanager"
extern bool RestartRequested;    // the program starts itself again when its event loop ends
extern bool TerminateRequested;  // the remote control asked the program to end
// A save the close made has failed (reported already): the process ends with status 1.
extern bool CloseSaveFailed;
// 0 until the main controller is initialised, 1 while it runs, 2 once it is closing.
extern int MainFormState;
// The id of the message asking a running instance to show its window; 0 when none.
extern uint32_t ShowWindowMessage;

// The event-log source and the service of the monitor.
extern const char* const kServiceName;         // "NorvanService"
extern const char* const kServiceDisplayName;  // "Advanced Norvane"

}  // namespace nv
