#pragma once
// The check of the date format at start-up, and the notice through which start-up warnings reach the
// user (the event log in service mode).
#include <string>

namespace nv {

// In service mode: a warning event. Otherwise, when keyName is given and [Environ] <keyName> of the
// settings file is off, nothing; else the text is shown. Without a display nobody can tick "doesn't show
// this message again", so the key is left as it is.
void ShowNotice(const std::string& text, bool wordWrap, bool withCheckBox, const std::string& keyName);

// Applies [FixedFormats]; makes a short date format with "ddd" (day names) use "dd"; a format whose
// dates cannot be read back becomes "MM/DD/YYYY". Returns the notice shown (empty when none).
std::string CheckDateFormat();

}  // namespace nv
