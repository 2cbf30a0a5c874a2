#pragma once
// Small touches on a built method page that its rows cannot say: masked passwords, typed-length
// limits, labels that follow their control's enabling, the port picker button.
#include <functional>
#include <string>

#include "dialogs/test_properties/test_page_binder.h"

class QLabel;

namespace nv::dialogs {

// The line edit (or a combo's edit) shows dots.
void MaskControl(TPageBinder& b, const char* control);
// Typing cannot make the text longer than max characters; a longer stored text is shown and kept
// whole until the user edits it.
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

// Copies every stored field of one record into another of the same method.
void CopyRecordFields(const TRecordView& from, TRecordView& to);

}  // namespace nv::dialogs
