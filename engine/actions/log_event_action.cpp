// "Log Event": one event-log record in a worker thread. Computer, source and description take the
// user-defined variables only: a test's macros stay as written.
#include "core/lists/user_variables_list.h"
#include "engine/actions/action_threads.h"
#include "engine/actions/custom_action.h"

namespace nv {

template <>
void TActionOf<24>::Execute(TFolderRec* /*folder*/, TCustomTest* /*test*/) {
    // The log name is not passed: the event goes where its source belongs.
    StartEventLogWrite(UDVList.ExpandVariables(Rec.Computer), UDVList.ExpandVariables(Rec.Source), Rec.EventType,
                       Rec.UseUser ? Rec.Username : std::string(), Rec.UseUser ? Rec.Password : std::string(),
                       UDVList.ExpandVariables(Rec.Description), Rec.EventId, 0);
}

}  // namespace nv
