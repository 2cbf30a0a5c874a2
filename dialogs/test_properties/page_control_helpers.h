#pragma once
// Small touches on a built method page that its rows cannot say: masked passwords, typed-length
// limits, labels that follow their control's enabling, the port picker button.
#include <functional>
#include <initializer_list>
#include <string>

#include "dialogs/test_properties/test_page_binder.h"

class QLabel;

namespace nv::dialogs {

// The line edit (or a combo's edit) shows dots.
void MaskControl(TPageBinder& b, const char* control);
// The control keeps a limit of its own, max characters (LimitLength): typing or a paste cannot make the
// text longer, a longer stored text is shown and kept whole until the user edits it.
void LimitTyping(TPageBinder& b, const char* control, int max);
// The label of the row whose line holds the control.
QWidget* RowLabel(const TPageBinder& b, const char* control);
void EnableRowLabel(const TPageBinder& b, const char* control, bool enabled);
// The unit label a row's Suffix put after the control, named so the page can change its text.
QLabel* NameSuffixLabel(TPageBinder& b, const char* control, const char* name);
// A button beside the port spin that opens the port list with the port and writes the pick back.
TPageRow PortButtonRow(const char* control, const char* portControl);
// The text without leading and trailing blanks.
std::string TrimmedText(const std::string& s);

// The request of a page's button beside the window (the button reads "Stop" meanwhile): a click while
// the page's request runs stops it instead. work gets copies of the page's values and hands back what the
// page shows; a page shown no more, or loaded with another test, drops its request.
// (work is a TBackgroundRequest::TWork, dialogs/test_subdialogs/background_request.h.)
void RunPageRequest(TPageBinder& b, const char* buttonControl,
                    std::function<std::function<void()>(const std::function<bool()>&)> work);
// Whether the page's request runs now.
bool PageRequestBusy(TPageBinder& b);
// Stops the page's request, if one runs.
void StopPageRequest(TPageBinder& b);

// A list of the page read beside the window (from an agent or another computer), which may wait up to
// the agent's or the computer's time-out: the dialog stays live under the busy cursor meanwhile and the
// monitor's tests keep their intervals. work gets copies of what it needs and hands back what the page
// shows. Leaving the page, closing the dialog, the page's next list read, or a change of one of the
// sources (controls of the page or of the dialog, by object name) drops the read, whose answer then
// shows nothing.
void ReadPageListBeside(TPageBinder& b, std::initializer_list<const char*> sources,
                        std::function<std::function<void()>(const std::function<bool()>&)> work);
// Whether a list of the page is being read.
bool PageListReadBusy(TPageBinder& b);
// Drops the page's list read, if one runs.
void StopPageListRead(TPageBinder& b);

// Copies every stored field of one record into another of the same method.
void CopyRecordFields(const TRecordView& from, TRecordView& to);

}  // namespace nv::dialogs
