// "Stop service", "Start service" and "Restart service": one service thread each, mode by kind.
#include "core/text/message_macros.h"
#include "engine/actions/action_threads.h"
#include "engine/actions/custom_action.h"

namespace nv {

namespace {

// The modes are those TRestServiceThread tests: 0 stops, 1 starts, 2 stops and then starts. Macros
// are expanded here, before the worker starts, so it gets plain strings and never needs folder or
// test.
void ControlService(const TServiceActionRec& rec, uint8_t mode, TFolderRec* folder, TCustomTest* test) {
    // Parameters go as written; without UseUser the stored user name and password are withheld as
    // empty strings.
    StartServiceControl(ExpandMessageMacros(rec.Computer, folder, test), ExpandMessageMacros(rec.Service, folder, test),
                        rec.Parameters, mode, rec.UseUser ? rec.Username : std::string(),
                        rec.UseUser ? rec.Password : std::string());
}

}  // namespace

template <>
void TActionOf<8>::Execute(TFolderRec* folder, TCustomTest* test) { ControlService(Rec, 0, folder, test); }
template <>
void TActionOf<9>::Execute(TFolderRec* folder, TCustomTest* test) { ControlService(Rec, 1, folder, test); }
template <>
void TActionOf<10>::Execute(TFolderRec* folder, TCustomTest* test) { ControlService(Rec, 2, folder, test); }

}  // namespace nv
