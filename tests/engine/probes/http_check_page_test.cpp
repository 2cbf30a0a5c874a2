// The HTTP test's contents check with date macros, over a stand-in fetch that serves a fixed page.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/model/test_records.h"
#include "engine/probes/http_check.h"

namespace nv {
namespace {

uint8_t ServeThisYearsPage(const THTTPRec&, std::string& headers, std::string& body, std::string&, int& statusCode,
                           int& errorCode, void*) {
    // The page carries the current local year, so the test needs no fixed date; tm_year counts
    // from 1900, hence the addition below.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    headers = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    body = "<html><body>Report of " + std::to_string(local.tm_year + 1900) + "</body></html>";
    statusCode = 200;
    errorCode = 0;
    return 1;
}

TEST(HttpCheckPage, ContentsTextGoesThroughTheDateMacrosOnlyWhenAsked) {
    struct Case {
        bool translate;
        uint8_t expected;
    };
    // With translation, %yyyy% becomes the year the page shows and the text is found. Without it,
    // the literal percent signs are searched for, which the body does not contain, so the result
    // is 10.
    for (const Case c : {Case{true, 1}, Case{false, 10}}) {
        // A new record for each case keeps settings from carrying over.
        THTTPRec rec{};
        rec.CheckContents = true;
        rec.ContentsMode = 0;  // must contain
        rec.CExpression = "Report of %yyyy%";
        rec.TranslateMacros = c.translate;
        std::string error;
        EXPECT_EQ(HttpCheckPage(rec, &ServeThisYearsPage, nullptr, nullptr, error), c.expected)
            << "translate " << c.translate << ": " << error;
    }
}

}  // namespace
}  // namespace nv
