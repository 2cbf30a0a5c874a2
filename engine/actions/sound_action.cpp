// "Play sound": with the wake-up flag, the wake-up window and its looping sound; otherwise the file once.
#include "core/settings/settings_helpers.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/popup_windows.h"

namespace nv {

template <>
void TActionOf<1>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    if (Rec.WakeUp == 1)
        ShowWakeUpWindow(test, Rec.SoundFile);
    else
        PlaySoundFile(Rec.SoundFile);
}

}  // namespace nv
