// The WML report (kind 1): a deck whose first card lists the folders and their tests, each test
// linking to a card of its own with the included columns.
#include <string>

#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_writers.h"

namespace nv {

namespace {

std::string Line(const std::string& text) { return text + kLogLineEnd; }

std::string ErrorLine(const std::string& message) {
    return std::string(kLogLineEnd) + "Report creation error: " + message;
}

// Text and attribute values of the deck: XML's five entities, "$" doubled (a single one starts a
// variable reference in WML), line breaks as empty br elements.
std::string WmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '$': out += "$$"; break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<br/>";
                break;
            case '\n': out += "<br/>"; break;
            default: out += c;
        }
    }
    return out;
}

std::string WmlAttr(const std::string& text) {
    std::string out = WmlText(text);
    for (size_t p = 0; (p = out.find("<br/>", p)) != std::string::npos;) out.replace(p, 5, " ");
    return out;
}

std::string StatusName(uint8_t status) { return status < StatusNames.size() ? StatusNames[status] : ""; }

}  // namespace

bool WriteWMLReport(int32_t folderId, int recursionMode, const TReportProfile& source, bool silent,
                    const std::string& fileName) {
    const TReportProfile profile = source;
    return WriteTextKindReport(fileName, silent, "WML", ErrorLine, [&](std::string& out) {
        out += Line("<?xml version=\"1.0\"?>");
        out += Line("<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">");
        out += Line("<wml>");
        out += Line("<card id=\"NVWapRep\" title=\"Norvanes Report\">");
        const TFoldersList& folders = RequireReportFolders();
        // The folders are walked twice; the tests of the first walk are kept for the second.
        std::vector<TCustomTest*> all;
        WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
            out += Line("<p>Folder: " + WmlText(folders.GetFolderPath(id)) + "<br/></p>");
            out += Line("<p><table columns=\"2\" align=\"LL\">");
            for (TCustomTest* t : SelectReportTests(id, kExcludeWML, profile)) {
                all.push_back(t);
                // Cut at characters: a cut inside a UTF-8 character would make the deck unreadable.
                out += Line("<tr><td><a href=\"#H" + std::to_string(all.size()) + "\">" +
                            WmlText(FirstCharacters(t->Title, 20)) + "</a></td><td>" + StatusName(t->GetStatus()) +
                            "</td></tr>");
            }
            out += Line("</table></p>");
        });
        out += Line("<p><small> " + WmlText(FormatDateTime("ddddd tt", Now())) + " </small></p>");
        out += Line("</card>");
        const std::vector<TReportColumn> columns = IncludedColumns(profile);
        for (size_t n = 1; n <= all.size(); ++n) {
            const TCustomTest& t = *all[n - 1];
            out += Line("<card id=\"H" + std::to_string(n) + "\" title=\"" + WmlAttr(t.Title) + "\"><p>");
            for (const TReportColumn& c : columns)
                out += Line(WmlText(ReportColumnCaption(c.Code)) + ": " + WmlText(ReportFieldText(t, c.Code)) + "<br/>");
            out += Line("<do type=\"H" + std::to_string(n) + "prev\" label=\"Back\"><prev/></do>");
            out += Line("</p></card>");
        }
        out += Line("</wml>");
    });
}

}  // namespace nv
