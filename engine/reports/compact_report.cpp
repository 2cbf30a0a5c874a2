// The compact HTML report (kind 4): a small coloured button per test showing one field; a click shows
// every included field in a box.
#include <array>
#include <string>

#include "core/base/datetime.h"
#include "core/files/log_format.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_writers.h"

namespace nv {

namespace {

// Ends a piece of the page with the log's line end, so the built-in markup and the buttons all
// break lines the same way.
std::string Line(const std::string& text) { return text + kLogLineEnd; }

// Builds the page's start when no external header is used. It leaves the form open, and in layout
// 1 a table too; the built-in footer of WriteCompactHTMLReport closes both.
std::string Header(const TReportProfile& profile, const TReportPalette& p) {
    // Shared tail of the button rules. It begins with a semicolon because it follows a colour
    // value: height 20 and width 100 give "; height:20px; width:100px; line-height:12px; ".
    const std::string S = "; height:" + std::to_string(profile.ItemHeight) + "px; width:" +
                          std::to_string(profile.ItemWidth) + "px; line-height:12px; ";
    std::string h;
    h += Line("<html><head>");
    // Names and values are UTF-8: the page says so.
    h += Line(" <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    h += Line(" <meta name=\"GENERATOR\" content=\"Tarnwell Norvane\">");
    // Browsers read the number as seconds between reloads.
    if (profile.AutoRefresh)
        h += Line(" <META HTTP-EQUIV=\"REFRESH\" CONTENT=\"" + std::to_string(profile.RefreshPeriod) + "\">");
    h += Line(" <META http-equiv=\"Content-Style-Type\" content=\"text/css\">");
    h += Line(" <title>Norvane report</title>");
    h += Line(" <STYLE TYPE=\"text/css\"><!-- a:hover { color: \"" + p.Color(15, false) + "\"; } --> </STYLE>");
    h += Line(" <style type=\"text/css\">");
    h += Line("  input.Folder { background: " + p.Color(16, true) + "; color: " + p.Color(16, false) + S + "}");
    // One style rule per status class. The index is the status itself, mapped to a palette entry
    // that supplies both background and text colour; Button picks the rule through its class
    // attribute.
    for (uint8_t s = 0; s < StatusClassNames.size(); ++s) {
        const int e = LogStatusPaletteEntry(s);
        h += Line(std::string("  input.") + StatusClassNames[s] + " { background: " + p.Color(e, true) +
                  "; color: " + p.Color(e, false) + S + "}");
    }
    h += Line(" </style>");
    h += Line("</head>");
    h += Line("");
    h += Line("<body bgcolor=\"" + p.Color(0, true) + "\" text=\"" + p.Color(11, false) + "\" link=\"" +
              p.Color(13, false) + "\" vlink=\"" + p.Color(14, false) + "\" alink=\"" + p.Color(15, false) + "\">");
    h += Line("<p align=\"left\"><u><strong><big><big>Norvane Report</big></big><br>");
    h += Line("</strong></u><font face=\"Arial\">Generated on " + FormatDateTime("ddddd \"at\" tt", Now()) +
              "</font></p>");
    h += Line("");
    h += Line("<script language=\"JavaScript\"> <!--");
    // Every button with a box calls this function by name, so an external header that replaces
    // this one has to define showinfo itself.
    h += Line("function showinfo(info) { alert(info); }");
    h += Line("--> </script>");
    h += Line("");
    h += Line("<hr>");
    h += Line("<form>");
    // Layout 1 uses a single table for the whole page, with one row per folder.
    if (profile.CompactLayout == 1) h += Line("<table border=0>");
    h += Line("");
    return h;
}

// The button of a test. The box's text is one JavaScript string whatever the values hold: captions and
// values are escaped for a '...' literal, then for the attribute around it.
std::string Button(const TCustomTest& t, const TReportProfile& profile, const std::vector<TReportColumn>& columns) {
    // The class name is written without quotes, so it must not contain a space.
    std::string b = std::string("<input type=button class=") + StatusClassName(ReportStatusOf(t));
    // A DisplayField of -1 leaves the value out, and the button shows no text.
    if (profile.DisplayField != -1)
        b += " value=\"" + ReportHtmlAttr(ReportFieldText(t, profile.DisplayField)) + "\"";
    std::string info;
    int n = 0;
    for (const TReportColumn& c : columns) {
        std::string caption = ReportColumnCaption(c.Code) + ":";
        // Pads short captions so that the tab after them lines the values up: 7 bytes with the
        // colon get 11 spaces. Longer captions stay whole. The length is in bytes, so a caption
        // with multi-byte letters gets fewer spaces.
        if (caption.size() < 18) caption.append(18 - caption.size(), ' ');
        // The tab and line break are written as JavaScript escapes, since a real line break would
        // end the '...' literal with an error. They are added after ReportJsString has run, so
        // that their backslashes are not escaped again.
        info += ReportJsString(caption) + "\\t" + ReportJsString(ReportFieldText(t, c.Code)) + "\\n";
        // An empty line follows each fourth field: with 9 columns, after the 4th and the 8th.
        if (++n % 4 == 0) info += "\\n";
    }
    b += info.empty() ? ">" : " onclick=\"showinfo('" + info + "')\">";
    return b;
}

}  // namespace

// Hands WriteTextKindReport a callback that appends the header, a block of buttons per folder and
// the footer to one string.
bool WriteCompactHTMLReport(int32_t folderId, int recursionMode, const TReportProfile& source, bool silent,
                            const std::string& fileName) {
    // A copy, so header, folders and footer use the same settings even if the caller's profile
    // changes meanwhile.
    const TReportProfile profile = source;
    const TReportPalette p = ReportPaletteOf(profile);
    return WriteTextKindReport(fileName, silent, "HTML", nullptr, [&](std::string& out) {
        std::string header;
        if (profile.UseExtHeader)
            header = ReadReportTemplateFile(profile.ExtHeaderFile, "header", profile, folderId, recursionMode, silent);
        // An external header that comes back empty falls back to the built-in one.
        out += header.empty() ? Header(profile, p) : header;
        const std::vector<TReportColumn> columns = IncludedColumns(profile);
        const TFoldersList& folders = RequireReportFolders();
        WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
            const std::vector<TCustomTest*> tests = SelectReportTests(id, kExcludeHTML, profile);
            // A folder with no selected tests leaves no title and no row.
            if (tests.empty()) return;
            const TFolderRec* f = folders.FindById(id);
            const std::string name = f ? f->Name : "";
            // Layout 0 puts a bar with the folder's full path above its buttons, with a gap before
            // each folder but the starting one. Layout 1 opens a row with the folder's own name
            // and leaves its last cell open for the buttons. Any other value writes the buttons
            // without titles.
            if (profile.CompactLayout == 0) {
                if (id != folderId) out += Line("<br><br>");
                out += Line("<table width=100% border=0><tr><td align=left bgcolor=\"" + p.Color(16, true) +
                            "\"><b><font color=\"" + p.Color(16, false) + "\"> " +
                            ReportHtmlText(folders.GetFolderPath(id)) + "</font></b></td></tr></table>");
            } else if (profile.CompactLayout == 1) {
                out += Line("<tr><td valign=top nowrap bgcolor=\"" + p.Color(16, true) + "\"><b><font color=\"" +
                            p.Color(16, false) + "\"> " + ReportHtmlText(name) + "</font></b></td><td>&nbsp;</td><td>");
            }
            for (const TCustomTest* t : tests) out += Line(Button(*t, profile, columns));
            // Closes the cell and row opened above for layout 1; the two conditions must stay in
            // step.
            if (profile.CompactLayout == 1) out += Line("</td></tr>");
        });
        std::string footer;
        if (profile.UseExtFooter)
            footer = ReadReportTemplateFile(profile.ExtFooterFile, "footer", profile, folderId, recursionMode, silent);
        // An external footer ends the page here, without the counts or closing tags below. It
        // therefore has to close the form, and the table in layout 1.
        if (!footer.empty()) {
            out += footer;
            return;
        }
        const std::array<int, 7> n = CountReportTests(folderId, recursionMode, profile);
        // The table was opened inside the form, so it is closed first.
        if (profile.CompactLayout == 1) out += Line("</table>");
        out += Line("</form>");
        out += Line("<hr>");
        out += Line("<br>");
        out += Line("<table border=0>");
        out += Line(" <tr><td> Tests with \"Good\" status</td><td>" + std::to_string(n[1]) + "</td></tr>");
        out += Line(" <tr><td> Tests with \"Bad\" status</td><td>" + std::to_string(n[2]) + "</td></tr>");
        out += Line(" <tr><td> Tests with \"Unknown\" status &nbsp;</td><td>" + std::to_string(n[3]) + "</td></tr>");
        out += Line("</table><br>");
        out += Line("");
        out += Line(std::string("<p>This report was generated by <a href=\"") + kMakerWebAddress +
                    "\" target=\"_blank\"><strong>Tarnwell</strong></a><b>");
        out += Line(std::string("<a href=\"") + kProductPageAddress + "\" target=\"_blank\">Norvane</a></b></p>");
        out += Line("</body></html>");
    });
}

}  // namespace nv
