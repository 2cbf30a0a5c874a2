// "Send message to numeric pager": the digits go as tones after the pager's number and the delay.
#include "core/settings/settings.h"
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/pager_port.h"
#include "engine/senders/pager_sender.h"

namespace nv {

namespace {
// The seconds the editor offers between the dial and the digits, and its default: the page holds the
// modem that long, so a value from a damaged or hand-made actions file must not be years.
int BeeperDelay(int seconds) { return seconds >= 1 && seconds <= 300 ? seconds : 1; }
}  // namespace

template <>
void TActionOf<7>::Execute(TFolderRec* folder, TCustomTest* test) {
    const auto settings = Settings();
    // The leading "B" tells the paging library that this is a numeric page; the termination string,
    // the pager number and the delay take the places of the access text, the pager id and the block size.
    SendPagerMessage(GetPagerPort(), "B" + settings->Pagers.pgBoudRate, settings->Pagers.pgInitStr,
                     settings->Pagers.pgDialStr, Rec.Termination, Rec.PagerNumber, std::to_string(BeeperDelay(Rec.Delay)),
                     ExpandMessageMacros(Rec.Message, folder, test));
}

}  // namespace nv
