// "Repeat test": the test is tested again at the next tick of the monitoring cycle.
#include "core/model/custom_test.h"
#include "engine/actions/custom_action.h"

namespace nv {

template <>
void TActionOf<18>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    if (test) test->RefreshNow = true;
}

}  // namespace nv
