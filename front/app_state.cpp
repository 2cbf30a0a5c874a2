/*
 * Gives the shared flags their starting values: no special mode, no pending request, no failure
 * and no window message.
 */
#include "front/app_state.h"

namespace nv {

bool ServiceMode = false;
bool ListManagerMode = false;
bool RestartRequested = false;
bool TerminateRequested = false;
bool CloseSaveFailed = false;
int MainFormState = 0;
uint32_t ShowWindowMessage = 0;

const char* const kServiceName = "NorvanService";
const char* const kServiceDisplayName = "Advanced Norvane";

}  // namespace nv
