#pragma once
// What every report kind shares: the lists, the selection of tests, the status and field texts a
// report shows, the palette, error reporting, the walk over subfolders and the escaping of values for
// where they stand in the output.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lists/palette_list.h"
#include "core/lists/report_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"

namespace nv {

class TTestList;

// Exclusion bits of the kinds, tested against a test's ReportExclusion mask.
constexpr uint16_t kExcludeHTML = 1;
constexpr uint16_t kExcludeWML = 2;
constexpr uint16_t kExcludeDBF = 4;
constexpr uint16_t kExcludeText = 8;

constexpr int kReportColumnsUsed = 38;

// The lists installed by SetReportLists; throws when none are.
TFoldersList& RequireReportFolders();
TTestList& RequireReportTests();

bool TestMatchesProfile(const TCustomTest& test, const TReportProfile& profile);
// The tests of the folder (not its subfolders) the profile takes, in the folder's sort order (stable:
// tests with equal keys keep the list order), else the test-list order.
std::vector<TCustomTest*> SelectReportTests(int32_t folderId, uint16_t exclusionBit, const TReportProfile& profile);

uint8_t ReportStatusOf(const TCustomTest& test);
// The CSS class of each status 0-12; other values take the first ("NotTested").
extern const std::array<const char*, 13> StatusClassNames;
const char* StatusClassName(uint8_t status);
std::string ReportFieldText(const TCustomTest& test, int code);
// The caption of a column: [MonitorColumns] NameN, else the built-in one.
std::string ReportColumnCaption(int code);
// The included columns, in their stored order.
std::vector<TReportColumn> IncludedColumns(const TReportProfile& profile);

// The colours of the profile's palette ("<Default>" when it is gone).
struct TReportPalette {
    TPaletteColors Colors = DefaultPaletteColors;
    std::string Color(int entry, bool background) const;  // "#RRGGBB"
};
TReportPalette ReportPaletteOf(const TReportProfile& profile);

// Not silent: the box "Error: " + text; silent: the system log line, when LogFailedActions is on.
void ReportError(bool silent, const std::string& text);
// The success line of the system log, when LogSuccessActions is on.
void ReportSuccess(const std::string& what, const std::string& fileName);

// The folder, then its children in folder-list order by the recursion mode, depth first.
void WalkReportFolders(int32_t folderId, int recursionMode, const std::function<void(int32_t)>& visit);

// A report name as the writers take it: date macros expanded, a relative name in the program folder.
std::string ResolveReportFileName(const std::string& fileName);

// Escaping by where a value stands. Text: &, < and > as entities, line breaks as "<br>" (so a value
// with a line break is recognised by its "<br>"). Attribute: also " and '. JavaScript string (the
// inside of a '...' literal): \, ', " and line ends escaped first, then the result is fit for an
// attribute.
std::string ReportHtmlText(const std::string& text);
std::string ReportHtmlAttr(const std::string& text);
std::string ReportJsString(const std::string& text);

// The first count characters (not bytes) of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count);

// The whole report text written to fileName through an atomic replacement, so a reader sees the old
// report or the new one. A file that cannot be created is retried four times, 250 ms apart, when it
// existed before. Throws ECreateError with "Cannot create file \"name\"" when it cannot be created,
// other exceptions for errors while writing.
void WriteReportFile(const std::string& fileName, const std::string& text);

}  // namespace nv
