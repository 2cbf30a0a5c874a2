#include "front/date_format_check.h"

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

void ShowNotice(const std::string& text, bool /*wordWrap*/, bool /*withCheckBox*/, const std::string& keyName) {
    if (ServiceMode) {
        ReportMessage(text, EVENTLOG_WARNING_TYPE, 0, kNorvanEventId);
        return;
    }
    if (!keyName.empty()) {
        try {
            TIniFile ini(SettingsFilePath());
            if (!ini.ReadBool("Environ", keyName, true)) return;
        } catch (const std::exception&) {
            // An unreadable settings file shows the notice.
        }
    }
    CurrentPrompt().MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

std::string CheckDateFormat() {
    ApplyFixedFormats(*Settings());
    TFormatSettings fs = *FormatSettings();
    const std::string oldFormat = fs.ShortDateFormat;
    std::string message;
    std::string format = oldFormat;
    for (size_t p; (p = LowerAscii(format).find("ddd")) != std::string::npos;) format.erase(p, 1);
    if (format != oldFormat) {
        fs.ShortDateFormat = format;
        message = "Warning: Your system default date format \"" + oldFormat +
                  "\" doesn't uniquely identify a date (\"" + FormatDateTime("dddd", Date(), fs) +
                  "\" is not a correct date).\r\n\r\n" + "Norvane will use the closest appropriate format: " + format;
    }
    try {
        TextToDateTime(FormatDateTime(fs.ShortDateFormat, EncodeDate(1999, 12, 29), fs), fs);
    } catch (const std::exception&) {
        fs.ShortDateFormat = "MM/DD/YYYY";
        message = "Sorry, Norvane doesn`t support your system default date format \"" + oldFormat + "\".\r\n" +
                  "The program will use its default date format: " + "MM/DD/YYYY";
    }
    SetFormatSettings(fs);
    if (!message.empty()) ShowNotice(message, true, true, "ShowDateWarnMsg");
    return message;
}

}  // namespace nv
