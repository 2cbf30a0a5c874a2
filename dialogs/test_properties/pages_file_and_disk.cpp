/*
 * Gives the file and disk pages their shared helpers and enters those pages in the table. A stored
 * size passes through ShowSize, which picks the largest unit that divides it exactly, and comes
 * back through ShownSize as number times factor, so it survives the round trip if it fits the
 * spin's range. Row helpers hide or rename whole lines, and TShowRefresher reruns a page's Refresh
 * after it is shown.
 */
#include "dialogs/test_properties/pages_file_and_disk.h"

#include <QComboBox>
#include <QEvent>
#include <QTimer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <cstdio>

#include "core/model/test_record_fields.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/test_page_binder.h"

namespace nv::dialogs {

namespace file_pages {

namespace {

constexpr std::array<int64_t, 3> kKbFactors = {1, 1024, 1048576};
constexpr std::array<int64_t, 4> kByteFactors = {1, 1024, 1048576, 1073741824};

}  // namespace

QSpinBox* Spin(const TPageBinder& b, const char* name) { return qobject_cast<QSpinBox*>(b.Control(name)); }
QComboBox* Combo(const TPageBinder& b, const char* name) { return qobject_cast<QComboBox*>(b.Control(name)); }
QLineEdit* Line(const TPageBinder& b, const char* name) { return qobject_cast<QLineEdit*>(b.Control(name)); }
QCheckBox* Check(const TPageBinder& b, const char* name) { return qobject_cast<QCheckBox*>(b.Control(name)); }
size_t Field(const TRecordView& r, const char* name) { return static_cast<size_t>(r.Desc().IndexOf(name)); }

int64_t UnitFactor(TSizeBase base, int unit) {
    // An index outside the list, such as -1 for no selection, gives factor 1, so callers never
    // divide by zero or read past the table.
    if (base == TSizeBase::Kb) return unit >= 0 && unit < 3 ? kKbFactors[static_cast<size_t>(unit)] : 1;
    return unit >= 0 && unit < 4 ? kByteFactors[static_cast<size_t>(unit)] : 1;
}

// In KB, 2048 divides by 1024 but not by 1048576, giving unit 1 (shown as 2 Mb); 1536 stays in
// unit 0.
int BestUnit(TSizeBase base, int64_t value) {
    const int top = base == TSizeBase::Kb ? 2 : 3;
    for (int unit = top; unit > 0; --unit)
        if (value % UnitFactor(base, unit) == 0) return unit;
    return 0;
}

int64_t InBestUnit(TSizeBase base, int64_t value) { return value / UnitFactor(base, BestUnit(base, value)); }

// 2047 * 1048576 is 2146435072, just under 2^31.
int KbSpinMaximum(int unit) { return unit == 2 ? 2047 : 65535; }

void ShowSize(QSpinBox* spin, QComboBox* units, TSizeBase base, int64_t value, int fixedMaximum) {
    const int unit = BestUnit(base, value);
    units->setCurrentIndex(unit);
    // The maximum is set first because a spin box clamps its value to the current range.
    spin->setMaximum(fixedMaximum ? fixedMaximum : KbSpinMaximum(unit));
    spin->setValue(static_cast<int>(value / UnitFactor(base, unit)));
}

int64_t ShownSize(const QSpinBox* spin, const QComboBox* units, TSizeBase base) {
    // Widened before multiplying, as the product can exceed 32 bits.
    return static_cast<int64_t>(spin->value()) * UnitFactor(base, units->currentIndex());
}

std::string FileNameOf(const std::string& path) {
    const auto sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string AgeHint(int64_t minutes) {
    if (minutes < 60) return "1 day = 1440 min";
    std::string hint = std::to_string(minutes) + " min = ";
    if (minutes >= 1440) hint += std::to_string(minutes / 1440) + " day(s) ";
    // For 1500 minutes the rest is 60, giving "1500 min = 1 day(s) 01:00".
    const int64_t rest = minutes % 1440;
    char hm[32];
    std::snprintf(hm, sizeof hm, "%2.2d:%2.2d", static_cast<int>(rest / 60), static_cast<int>(rest % 60));
    return hint + hm;
}

void ShowRow(const TPageBinder& page, const char* control, bool visible) {
    QWidget* c = page.Control(control);
    if (!c || !c->parentWidget()) return;
    // The parent is the whole line, so controls placed beside this one are hidden or shown with
    // it.
    c->parentWidget()->setVisible(visible);
    if (QWidget* label = RowLabel(page, control)) label->setVisible(visible);
}

void SetRowLabel(const TPageBinder& page, const char* control, const char* text) {
    if (auto* label = qobject_cast<QLabel*>(RowLabel(page, control))) label->setText(text);
}

void SizeControls(const TPageBinder& page) {
    for (const TPageRow& row : page.Desc().Rows) {
        QWidget* c = page.Control(row.Control);
        if (row.Kind == TRowControl::Line || row.Kind == TRowControl::Combo) c->setMinimumWidth(row.Beside ? 150 : 260);
        if (auto* b = qobject_cast<QPushButton*>(c); b && b->text() == "...") b->setFixedWidth(30);
    }
}

TShowRefresher::TShowRefresher(TPageBinder& page) : QObject(page.Page()), page_(page) {}

bool TShowRefresher::eventFilter(QObject*, QEvent* event) {
    // With this as context, the queued call is dropped if the refresher is destroyed first.
    if (event->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { page_.Refresh(); });
    // False lets the event continue to the page.
    return false;
}

}  // namespace file_pages

void AddFileAndDiskPages(std::vector<TPageDesc>& table) {
    using namespace file_pages;
    SetPage(table, DriveSpacePage());
    SetPage(table, FolderSizePage());
    SetPage(table, FileExistsPage());
    SetPage(table, FileCrcPage());
    SetPage(table, UncPage());
    SetPage(table, CompareFilesPage());
    SetPage(table, CountFilesPage());
    SetPage(table, TextLogPage());
}

}  // namespace nv::dialogs
