/*
 * Makes the short date format one that the date parser can read back, first by cutting day names
 * and then by a trial round trip, and builds the matching warning text.
 */
#include "core/base/date_format_rule.h"

#include "core/base/date_helpers.h"
#include "core/base/strings.h"

namespace nv {

std::string FixShortDateFormat(TFormatSettings& fs, const std::string& productName) {
    const std::string oldFormat = fs.ShortDateFormat;
    std::string message;
    std::string format = oldFormat;
    // Removes one letter per round: "dddd" becomes "ddd", then "dd".
    for (size_t p; (p = LowerAscii(format).find("ddd")) != std::string::npos;) format.erase(p, 1);
    if (format != oldFormat) {
        fs.ShortDateFormat = format;
        message = "Warning: Your system default date format \"" + oldFormat +
                  "\" doesn't uniquely identify a date (\"" + FormatDateTime("dddd", Date(), fs) +
                  "\" is not a correct date).\r\n\r\n" + productName +
                  " will use the closest appropriate format: " + format;
    }
    try {
        // Only the throw matters here, not the value. Day 29 cannot pass as a month, so a format
        // whose day and month the parser would swap fails.
        TextToDateTime(FormatDateTime(fs.ShortDateFormat, EncodeDate(1999, 12, 29), fs), fs);
    } catch (const std::exception&) {
        fs.ShortDateFormat = "MM/DD/YYYY";
        message = "Sorry, " + productName + " doesn`t support your system default date format \"" + oldFormat +
                  "\".\r\n" + "The program will use its default date format: " + "MM/DD/YYYY";
    }
    return message;
}

}  // namespace nv
