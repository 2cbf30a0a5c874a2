#pragma once
// The check of the date format at start-up, and the notice through which start-up warnings reach the
// user (the event log in service mode).
#include <functional>
#include <string>

namespace nv {

// In service mode: a warning event. Otherwise, when keyName is given and [Environ] <keyName> of the
// settings file is off, nothing; else the text is shown, in the notice window where the program has
// one; afterwards, with keyName and withCheckBox, [Environ] <keyName> := not ticked. Without a display
// nobody can tick "doesn't show this message again": the prompt shows the text and the key is left as
// it is.
void ShowNotice(const std::string& text, bool wordWrap, bool withCheckBox, const std::string& keyName);

// The notice window of a program with windows: shows the text modally (its lines wrapped with wordWrap,
// the box "doesn't show this message again" with withCheckBox) and tells whether the box was ticked.
using TNoticeWindow = std::function<bool(const std::string& text, bool wordWrap, bool withCheckBox)>;
void SetNoticeWindow(TNoticeWindow window);

// Applies [FixedFormats]; makes a short date format with "ddd" (day names) use "dd"; a format whose
// dates cannot be read back becomes "MM/DD/YYYY". Returns the notice shown (empty when none).
std::string CheckDateFormat();

}  // namespace nv
