#include "dialogs/options/monitor_preview.h"

#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>

#include "widgets/view_images.h"
#include "front/ui/ui_colors.h"

namespace nv::dialogs {
namespace {

// An alive TCP test, a URL test being checked, a ping test without reply, a TCP test of an unknown host.
const char* const kColumns[8] = {"Host", "Status", "Reply time", "Last access time", "Interval", "Test method",
                                 "Retries", "Comment"};
const char* const kRows[4][8] = {
    {"mail.example.com", "Host is alive", "15 ms", "10:21:05", "00:01:00", "TCP: SMTP", "1", "Mail relay"},
    {"www.example.com", "Checking...", "", "10:20:35", "00:05:00", "URL", "1", "Web site"},
    {"192.168.0.20", "No answer", "", "10:21:00", "00:00:30", "Ping", "3", "Gateway"},
    {"files.example.org", "Unknown host", "", "10:19:50", "00:02:00", "TCP: FTP", "2", "File server"},
};
// The status pictures of the rows: alive, checking, dead, unknown.
constexpr int kRowImages[4] = {1, 5, 2, 3};

}  // namespace

TMonitorPreview::TMonitorPreview(QWidget* parent)
    : QStackedWidget(parent), report_(new QTableWidget(4, 8, this)), icons_(new QListWidget(this)) {
    setObjectName("MonitorPreview");
    report_->setObjectName("MonitorPreviewReport");
    icons_->setObjectName("MonitorPreviewIcons");
    report_->verticalHeader()->hide();
    report_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report_->setSelectionMode(QAbstractItemView::NoSelection);
    report_->setFocusPolicy(Qt::NoFocus);
    report_->setWordWrap(false);
    icons_->setSelectionMode(QAbstractItemView::NoSelection);
    icons_->setFocusPolicy(Qt::NoFocus);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    for (int c = 0; c < 8; ++c) report_->setHorizontalHeaderItem(c, new QTableWidgetItem(kColumns[c]));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(kRows[r][c]);
            if (c == 0) item->setIcon(ui::StatusImage(kRowImages[r]));
            report_->setItem(r, c, item);
        }
        auto* entry = new QListWidgetItem(ui::StatusImage(kRowImages[r]), kRows[r][0], icons_);
        entry->setTextAlignment(Qt::AlignCenter);
    }
    report_->resizeColumnsToContents();
    addWidget(report_);
    addWidget(icons_);
    setMinimumHeight(120);
}

void TMonitorPreview::SetPalette(const TPaletteRec& palette, int textElement) {
    const auto color = [&palette](int element, bool text) {
        const TColorPair& pair = palette.Colors[static_cast<size_t>(element)];
        return ui::ToQColor(text ? pair.Text : pair.Background);
    };
    for (QWidget* w : std::initializer_list<QWidget*>{report_, icons_}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, color(0, false));
        pal.setColor(QPalette::Window, color(0, false));
        pal.setColor(QPalette::Text, color(textElement, true));
        w->setPalette(pal);
    }
    for (int r = 0; r < 4; ++r) {
        const QColor text = color(kRowElements[r], true), background = color(kRowElements[r], false);
        for (int c = 0; c < 8; ++c) {
            report_->item(r, c)->setForeground(text);
            report_->item(r, c)->setBackground(background);
        }
        icons_->item(r)->setForeground(text);
        icons_->item(r)->setBackground(background);
    }
}

void TMonitorPreview::SetStyle(int listStyle) {
    if (listStyle < 1 || listStyle > 3) {
        setCurrentWidget(report_);
        return;
    }
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int large = style()->pixelMetric(QStyle::PM_LargeIconSize);
    icons_->setViewMode(listStyle == 2 ? QListView::IconMode : QListView::ListMode);
    icons_->setFlow(listStyle == 1 ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setIconSize(QSize(listStyle == 2 ? large : small, listStyle == 2 ? large : small));
    icons_->setGridSize(listStyle == 2 ? QSize(large * 3, large * 2 + icons_->fontMetrics().height()) : QSize());
    icons_->setWordWrap(listStyle == 2);
    setCurrentWidget(icons_);
}

void TMonitorPreview::SetGrid(bool on) { report_->setShowGrid(on); }

void TMonitorPreview::SetFontNameSize(const QString& name, int size) {
    QFont font(name, size > 0 ? size : 8);
    report_->setFont(font);
    icons_->setFont(font);
    report_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    report_->resizeColumnsToContents();
}

}  // namespace nv::dialogs
