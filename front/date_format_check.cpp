/*
 * Corrects the short date format at start-up and delivers the resulting warning. CheckDateFormat
 * has a copy of the current formats corrected, installs it and hands the message to ShowNotice,
 * which picks the event log, the plain prompt or the registered window. That window is used only
 * if SetNoticeWindow ran first.
 */
#include "front/date_format_check.h"

#include "core/base/date_format_rule.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/base/date_helpers.h"
#include "front/app_state.h"
#include "front/command_line.h"
#include "front/report_message.h"

namespace nv {

namespace {
// Built on first use and empty until a window is set; ShowNotice tests for that before calling it.
TNoticeWindow& NoticeWindow() {
    static TNoticeWindow window;
    return window;
}
}  // namespace

void SetNoticeWindow(TNoticeWindow window) { NoticeWindow() = std::move(window); }

void ShowNotice(const std::string& text, bool wordWrap, bool withCheckBox, const std::string& keyName) {
    if (ServiceMode) {
        ReportMessage(text, EVENTLOG_WARNING_TYPE, 0, kNorvanEventId);
        return;
    }
    if (!keyName.empty()) {
        try {
            TIniFile ini = SettingsIni();
            // A missing key counts as true, so a notice shows until it is switched off.
            if (!ini.ReadBool("Environ", keyName, true)) return;
        } catch (const std::exception&) {
            // An unreadable settings file shows the notice.
        }
    }
    if (!NoticeWindow()) {
        CurrentPrompt().MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    const bool ticked = NoticeWindow()(text, wordWrap, withCheckBox);
    // A settings file the program could not read is left as it is (the start-up said so).
    if (keyName.empty() || !withCheckBox || !SettingsReadFromFile()) return;
    try {
        TIniFile ini(SettingsFilePath());
        ini.SetFileMode(0600);  // the file holds the encrypted passwords
        // A ticked box stores false, which makes the ReadBool above return early next time.
        ini.WriteBool("Environ", keyName, !ticked);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

std::string CheckDateFormat() {
    ApplyFixedFormats(*Settings());
    TFormatSettings fs = *FormatSettings();
    const std::string message = FixShortDateFormat(fs, "Norvane");
    // Installed before the notice, so the corrected format is already in force while a modal
    // window is open.
    SetFormatSettings(fs);
    if (!message.empty()) ShowNotice(message, true, true, "ShowDateWarnMsg");
    return message;
}

}  // namespace nv
