#pragma once
// What the file and disk pages share: sizes shown as a number and a unit, the file names taken from
// paths for proposed titles (LastNameOfPath comes with the page groups), the age hint, rows shown and
// hidden, and the page builders.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/test_properties/page_dialog_context.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/test_page_table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace nv::dialogs {

class TPageBinder;

namespace file_pages {

// The page's control of that name as its class; nullptr when the page has none of that class.
QSpinBox* Spin(const TPageBinder& b, const char* name);
QComboBox* Combo(const TPageBinder& b, const char* name);
QLineEdit* Line(const TPageBinder& b, const char* name);
QCheckBox* Check(const TPageBinder& b, const char* name);
// The index of the record's field of that name.
size_t Field(const TRecordView& r, const char* name);

// Sizes in KB are shown in "Kb", "Mb" or "Gb"; sizes in bytes in "b", "Kb", "Mb" or "Gb".
enum class TSizeBase { Kb, Bytes };
// The factor of a unit index (list item) of that base.
int64_t UnitFactor(TSizeBase base, int unit);
// The largest unit that divides the value exactly; 0 is shown in the largest unit.
int BestUnit(TSizeBase base, int64_t value);
// The value as the best unit shows it.
int64_t InBestUnit(TSizeBase base, int64_t value);
// A size of 32-bit KB must stay below 2^31 KB once multiplied: 2047 Gb at most, 65535 in the smaller
// units (for sizes in 64-bit bytes the page's own maximum holds in every unit).
int KbSpinMaximum(int unit);
// Shows value in the best unit: the unit list's item, the spin's maximum for it, then the number.
void ShowSize(QSpinBox* spin, QComboBox* units, TSizeBase base, int64_t value, int fixedMaximum = 0);
// The spin's number times the unit list's factor.
int64_t ShownSize(const QSpinBox* spin, const QComboBox* units, TSizeBase base);

// The text after the last path or drive separator (backslash, slash, colon).
std::string FileNameOf(const std::string& path);
// The hint of a field in minutes: "1 day = 1440 min" below 60, else "n min = [d day(s) ]hh:mm".
std::string AgeHint(int64_t minutes);

// The line of a row's control (its label included) shown or hidden; its label's text changed.
void ShowRow(const TPageBinder& page, const char* control, bool visible);
void SetRowLabel(const TPageBinder& page, const char* control, const char* text);
// Room for paths in the text fields, and small "..." buttons.
void SizeControls(const TPageBinder& page);

// Runs the page's Refresh each time the page is shown, queued so that the dialog's own method change
// (which enables the common controls by method) is done first: a page whose mode decides them then
// has the last word.
class TShowRefresher : public QObject {
public:
    explicit TShowRefresher(TPageBinder& page);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageBinder& page_;
};

TPageDesc DriveSpacePage();
TPageDesc FolderSizePage();
TPageDesc FileExistsPage();
TPageDesc FileCrcPage();
TPageDesc UncPage();
TPageDesc CompareFilesPage();
TPageDesc CountFilesPage();
TPageDesc TextLogPage();

}  // namespace file_pages

}  // namespace nv::dialogs
