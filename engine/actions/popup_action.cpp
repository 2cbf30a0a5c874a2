// "Show message": a popup for the test (engine/senders/popup_windows.h); a scheduled run has no test to
// show and does nothing.
#include "engine/actions/custom_action.h"
#include "engine/senders/popup_windows.h"

namespace nv {

template <>
void TActionOf<0>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    ShowPopupMessage(test);
}

}  // namespace nv
