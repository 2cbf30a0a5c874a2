/*
 * Samples the system's packet counters on a timer and draws their change on three charts, with the
 * running totals in a heading over each. StartMonitoring takes a baseline, then each tick reads
 * the counters again, gives the charts the differences, shows the new totals and makes the new
 * values the next baseline. The position of a counter in kLabels ties the table, the readings, the
 * captions and the labels together, so these must stay in one order. Settings supply colours,
 * grids and interval, and can be applied again while the timer runs. The split between the panes
 * is held as two fractions, so it survives resizing and is saved on close.
 */
#include "front/ui/ip_monitor_form.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/color.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "widgets/monitor_chart.h"
#include "engine/probes/snmp_mgr.h"
#include "front/ui/editor_slots.h"

namespace nv::ui {
namespace {

constexpr int kSplitterMinSize = 30;            // the smallest pane a share can give
constexpr int64_t kHiddenStopMs = 20000;  // monitoring ends 20 s after the window was last seen

// One counter of the eight. Its place in kLabels is also its index in labels_, captions_,
// previous_ and the result of ReadCounters, so a row can't be moved without moving the others.
struct TLabelDef {
    const char* Name;
    const char* Hint;
    int Chart;  // 0 TCP, 1 UDP, 2 ICMP
    // Counts from 1, so kLineCaptions is read at Line - 1; it also picks AddValue1, AddValue2 or
    // AddValue3 at each tick.
    int Line;   // 1 in, 2 out, 3 errors
};
// In the order of the series (ReadCounters).
constexpr TLabelDef kLabels[8] = {
    {"TcpInLabel", "Count of TCP input packets", 0, 1},    {"TcpOutLabel", "Count of TCP output packets", 0, 2},
    {"UdpInLabel", "Count of UDP input packets", 1, 1},    {"UdpOutLabel", "Count of UDP output packets", 1, 2},
    {"IcmpInLabel", "Count of ICMP input packets", 2, 1},  {"IcmpOutLabel", "Count of ICMP output packets", 2, 2},
    {"UdpErrLabel", "Count of UDP errors", 1, 3},          {"IcmpErrLabel", "Count of ICMP errors", 2, 3},
};

// Each chart's pane: a heading that names the protocol and what the coloured totals are, over the chart.
struct TChartDef {
    // Also the stem for the names of its two labels: "TcpHeading" gives "TcpHeadingTitle" and
    // "TcpHeadingTotals".
    const char* Name;   // the heading's object name
    const char* Title;
    const char* Hint;
    int ListSize;
};
constexpr TChartDef kCharts[3] = {
    {"TcpHeading", "TCP", "TCP packets In/Out/Error", 32},
    {"UdpHeading", "UDP", "UDP packets In/Out/Error", 10},
    {"IcmpHeading", "ICMP", "ICMP In/Out/Error", 10},
};
// The caption before each total, by line.
constexpr const char* kLineCaptions[3] = {"in", "out", "errors"};

// Rounds to the nearest whole number; with the default rounding mode a half goes to the even
// neighbour, so 147.5 gives 148 and 148.5 gives 148 too.
int N(double x) { return static_cast<int>(std::nearbyint(x)); }

// The heading's line: each part at the width its text needs, left to right, and a part that does not
// fit what is left of the line starts the next one, so growing totals never run into each other.
class THeadingFlow : public QLayout {
public:
    explicit THeadingFlow(QWidget* parent) : QLayout(parent) {}
    // QLayout leaves its items to the subclass, so they are deleted here. The call is qualified
    // because virtual dispatch no longer reaches further than this class during destruction.
    ~THeadingFlow() override {
        while (QLayoutItem* item = THeadingFlow::takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[static_cast<size_t>(i)] : nullptr; }
    // Hands the item over to the caller, who must delete it. An index out of range gives null,
    // which is what ends the destructor's loop.
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<size_t>(i)];
        items_.erase(items_.begin() + i);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same placement that setGeometry does, so the height promised for a width is
    // the height later used.
    int heightForWidth(int width) const override { return Place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        // All on one line.
        int w = 0, h = 0;
        for (QLayoutItem* item : items_) {
            // A hidden widget makes its item empty. It is skipped together with its spacing, here
            // and in Place, so hidden totals leave no gap.
            if (item->isEmpty()) continue;
            w += (w > 0 ? spacing() : 0) + item->sizeHint().width();
            h = std::max(h, item->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    // The widest single part by the highest one: at worst every part stands on its own line, and
    // the extra lines are accounted for by heightForWidth.
    QSize minimumSize() const override {
        int w = 0, h = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            w = std::max(w, item->sizeHint().width());
            h = std::max(h, item->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        Place(rect, true);
    }

private:
    // Lays the parts out in rect (when apply) and gives the height they take.
    int Place(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        int x = area.x(), y = area.y(), line = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const QSize size = item->sizeHint();
            // The first part of a line is placed even when it is wider than the area; without the
            // test on x it would start a new line and leave an empty one above it.
            if (x > area.x() && x + size.width() > area.x() + area.width()) {
                x = area.x();
                y += line + spacing();
                line = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + spacing();
            line = std::max(line, size.height());
        }
        // y started below the top margin, so that margin is already in the sum and just the bottom
        // one is added.
        return y + line - rect.y() + m.bottom();
    }
    std::vector<QLayoutItem*> items_;
};

QString CssColor(TColor c) {
    // TColor keeps red in the lowest byte and blue in the third, the reverse of the #rrggbb form
    // that name() gives: 0x0000FF comes out as #ff0000.
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF).name();
}

// The change of a counter as a sample. A counter that went back (reset, namespace made anew) gives 0
// rather than a large negative sample.
int32_t Delta(int64_t current, int64_t previous) {
    if (current <= previous) return 0;
    return static_cast<int32_t>(std::min<int64_t>(current - previous, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Builds the widgets first and applies settings and shares last, since ApplySettings reaches into
// the timer, charts, headings and labels, and ApplyShares into both splitters.
TIPMonForm::TIPMonForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("IPMonForm");
    setWindowTitle("IP-Monitor");
    resize(420, 300);
    vSplit_ = new QSplitter(Qt::Vertical, this);
    vSplit_->setObjectName("Splitter1");
    // Keeps a drag from folding a pane to nothing, so the panes' minimum size holds while the user
    // moves a handle.
    vSplit_->setChildrenCollapsible(false);
    hSplit_ = new QSplitter(Qt::Horizontal);
    hSplit_->setObjectName("Splitter2");
    hSplit_->setChildrenCollapsible(false);
    for (size_t i = 0; i < 3; ++i) {
        auto* pane = new QWidget;
        pane->setObjectName(QString("Pane%1").arg(i + 1));
        pane->setMinimumSize(kSplitterMinSize, kSplitterMinSize);
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The heading stands above the chart, so no line is ever drawn through the totals.
        auto* heading = new QWidget;
        heading->setObjectName(kCharts[i].Name);
        heading->setAutoFillBackground(true);
        // The ignored width lets a pane become narrower than its heading's text; the heading then
        // wraps and asks for more height instead.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        heading->setSizePolicy(policy);
        heading->setToolTip("Totals since the system started; the chart shows the change at each refresh");
        auto* row = new THeadingFlow(heading);
        row->setContentsMargins(4, 1, 4, 1);
        row->setSpacing(6);
        auto* title = new QLabel(QString("<b>%1</b>").arg(kCharts[i].Title));
        title->setObjectName(QString(kCharts[i].Name) + "Title");
        title->setTextFormat(Qt::RichText);  // the program's own bold title
        row->addWidget(title);
        headings_[i] = heading;
        titles_[i] = title;
        auto* totals = new QLabel("totals:");
        totals->setObjectName(QString(kCharts[i].Name) + "Totals");
        row->addWidget(totals);
        totals_[i] = totals;
        column->addWidget(heading);
        auto* chart = new TYQMonitor;
        chart->setObjectName(QString("KSMonitor%1").arg(i + 1));
        chart->setToolTip(kCharts[i].Hint);
        chart->SetListSize(kCharts[i].ListSize);
        chart->setMinimumSize(kSplitterMinSize, 10);
        // The stretch gives the chart the height that the heading leaves.
        column->addWidget(chart, 1);
        charts_[i] = chart;
        panes_[i] = pane;
    }
    for (size_t i = 0; i < 8; ++i) {
        auto* caption = new QLabel(kLineCaptions[kLabels[i].Line - 1]);
        // The object names follow from the label's: "TcpInLabel" gives "TcpInCaption" here and
        // "TcpInTotal" for the pair below.
        caption->setObjectName(QString(kLabels[i].Name).replace("Label", "Caption"));
        captions_[i] = caption;
        auto* label = new QLabel("0");
        label->setObjectName(kLabels[i].Name);
        label->setToolTip(kLabels[i].Hint);
        labels_[i] = label;
    }
    // Each heading's totals in line order: in, out, errors, each after its caption in the line's colour;
    // a caption and its total stay together on one line.
    for (int line = 1; line <= 3; ++line)
        for (size_t i = 0; i < 8; ++i)
            if (kLabels[i].Line == line) {
                // The pair goes to the heading of its counter's chart. TCP has no errors row in
                // kLabels, so its heading gets two pairs and the others three.
                QWidget* heading = headings_[static_cast<size_t>(kLabels[i].Chart)];
                auto* pair = new QWidget(heading);
                pair->setObjectName(QString(kLabels[i].Name).replace("Label", "Total"));
                auto* both = new QHBoxLayout(pair);
                both->setContentsMargins(0, 0, 0, 0);
                both->setSpacing(3);
                both->addWidget(captions_[i]);
                both->addWidget(labels_[i]);
                heading->layout()->addWidget(pair);
            }
    vSplit_->addWidget(panes_[0]);
    hSplit_->addWidget(panes_[1]);
    hSplit_->addWidget(panes_[2]);
    vSplit_->addWidget(hSplit_);
    connect(vSplit_, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    connect(hSplit_, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });

    timer_ = new QTimer(this);
    timer_->setObjectName("MonitorTimer");
    connect(timer_, &QTimer::timeout, this, [this] { MonitorTimerTimer(); });

    popup_ = new QMenu(this);
    QAction* options = popup_->addAction("Options..");
    options->setObjectName("Options1");
    // Enabled or not once, when the window is built; the handler looks the slot up again at the
    // click and applies the settings only when the call reports true.
    options->setEnabled(static_cast<bool>(EditorSlots().ShowOptions));
    connect(options, &QAction::triggered, this, [this] {
        const auto& show = EditorSlots().ShowOptions;
        if (show && show(3)) ApplySettings();
    });

    try {
        const TIniFile ini = SettingsIni();
        // Shares are stored as whole hundred-thousandths, so 50000 is one half. HProp holds the
        // top pane's share of the height and VProp the left pane's share of the width; closeEvent
        // writes them the same way.
        topShare_ = ini.ReadInteger("IP_Monitor", "HProp", 50000) / 100000.0;
        leftShare_ = ini.ReadInteger("IP_Monitor", "VProp", 50000) / 100000.0;
    } catch (const std::exception&) {
        // An unreadable settings file leaves the even split.
    }
    ApplySettings();
    ApplyShares();
}

TIPMonForm::~TIPMonForm() = default;

// Finds a total's label by its object name, such as "UdpErrLabel"; a name outside the table throws
// std::out_of_range.
QLabel& TIPMonForm::CounterLabel(const char* name) const {
    for (size_t i = 0; i < 8; ++i)
        if (std::strcmp(kLabels[i].Name, name) == 0) return *labels_[i];
    throw std::out_of_range(name);
}

// The timer is the one record of whether monitoring runs; there is no separate flag to keep in
// step.
bool TIPMonForm::Monitoring() const { return timer_->isActive(); }

void TIPMonForm::ApplySettings() {
    const auto s = Settings();
    const TIPMonitorSettings& m = s->IPMonitor;
    // At least 1 ms, because a QTimer with interval 0 fires whenever the event loop is idle.
    // Setting it on a running timer takes effect without a restart of monitoring.
    timer_->setInterval(std::max(1, m.MonTime));
    const int grids[3][2] = {{m.TCPMonX, m.TCPMonY}, {m.UDPMonX, m.UDPMonY}, {m.ICMPmonX, m.ICMPMonY}};
    for (size_t c = 0; c < 3; ++c) {
        TYQMonitor& chart = *charts_[c];
        const auto color = [&](int k) { return StandardColor(m.Color[c * 5 + static_cast<size_t>(k)]); };
        chart.SetXGrids(grids[c][0]);
        chart.SetYGrids(grids[c][1]);
        chart.SetColor(color(0));
        chart.SetColorGrid(color(1));
        chart.SetColorLine1(color(2));
        chart.SetColorLine2(color(3));
        chart.SetColorLine3(color(4));
        // The heading on the chart's background, its words in white or black, whichever reads on it.
        const QColor back(CssColor(color(0)));
        QPalette pal = headings_[c]->palette();
        pal.setColor(QPalette::Window, back);
        headings_[c]->setPalette(pal);
        const QString text = QString("QLabel { color: %1; background: transparent; }")
                                 .arg(back.lightness() < 128 ? "#ffffff" : "#000000");
        titles_[c]->setStyleSheet(text);
        totals_[c]->setStyleSheet(text);
        totals_[c]->setVisible(m.ShowCounters);
    }
    for (size_t i = 0; i < 8; ++i) {
        const TYQMonitor& chart = *charts_[static_cast<size_t>(kLabels[i].Chart)];
        // The colours are read back from the charts, so this loop must come after the one that
        // sets them.
        const TColor c = kLabels[i].Line == 1 ? chart.ColorLine1() : kLabels[i].Line == 2 ? chart.ColorLine2() : chart.ColorLine3();
        for (QLabel* l : {captions_[i], labels_[i]}) {
            l->setStyleSheet("QLabel { color: " + CssColor(c) + "; background: transparent; }");
            l->setVisible(m.ShowCounters);
        }
        labels_[i]->parentWidget()->setVisible(m.ShowCounters);  // the pair takes no room when hidden
    }
}

// Turns ten queries into eight values in the order of kLabels. With 3 datagrams to closed ports
// and 2 in error, the UDP errors value is 5.
std::array<int64_t, 8> TIPMonForm::ReadCounters() const {
    // The agent's reading order; the errors are two sums.
    const int64_t tcpIn = SnmpQueryInteger(tcpInSegs), tcpOut = SnmpQueryInteger(tcpOutSegs);
    const int64_t udpIn = SnmpQueryInteger(udpInDatagrams), udpOut = SnmpQueryInteger(udpOutDatagrams);
    const int64_t icmpIn = SnmpQueryInteger(icmpInMsgs), icmpOut = SnmpQueryInteger(icmpOutMsgs);
    const int64_t noPorts = SnmpQueryInteger(udpNoPorts), udpErr = SnmpQueryInteger(udpInErrors);
    const int64_t icmpInErr = SnmpQueryInteger(icmpInErrors), icmpOutErr = SnmpQueryInteger(icmpOutErrors);
    return {tcpIn, tcpOut, udpIn, udpOut, icmpIn, icmpOut, noPorts + udpErr, icmpInErr + icmpOutErr};
}

void TIPMonForm::ShowCounters(const std::array<int64_t, 8>& values) {
    for (size_t i = 0; i < 8; ++i) labels_[i]->setText(QString::number(values[i]));
}

// Does nothing while the timer runs, so repeated activation keeps the current baseline. If the
// agent or a reading throws, the timer stays stopped and the next activation tries again.
void TIPMonForm::StartMonitoring() {
    if (timer_->isActive()) return;
    InitSnmpAgent();
    // The baseline must exist before the first tick; otherwise the first sample would be a whole
    // total instead of one interval's change. After a pause it also leaves out the packets counted
    // meanwhile.
    previous_ = ReadCounters();
    ShowCounters(previous_);
    // Starts the hidden-time count afresh, so an old time doesn't end monitoring at the first
    // hidden tick.
    lastSeen_ = Now();
    timer_->start();
}

void TIPMonForm::StopMonitoring() { timer_->stop(); }

// One tick: decides whether to go on, reads, adds the samples, then rescales.
void TIPMonForm::MonitorTimerTimer() {
    if (isVisible()) {
        // Now() counts in days, hence the factor 86400000 below. Exactly 20000 ms hidden still
        // goes on; 20001 stops.
        lastSeen_ = Now();
    } else if (std::llround((Now() - lastSeen_) * 86400000.0) > kHiddenStopMs) {
        // Counted in whole milliseconds: day fractions cannot hold 20 s exactly.
        StopMonitoring();  // this tick still completes
    }
    std::array<int64_t, 8> current{};
    try {
        // The full set is read before a sample is added, so a failure halfway leaves charts,
        // totals and baseline as they were.
        current = ReadCounters();
    } catch (const std::exception& e) {
        // One message, not one per tick: monitoring stops until the window is activated again.
        StopMonitoring();
        // Comes after the stop, so no further tick can fail while the message is open.
        ReportError(e);
        return;
    }
    // The chart of each series, in step with the Chart column of kLabels; the last two are the UDP
    // and ICMP errors.
    TYQMonitor* const chartOf[8] = {charts_[0], charts_[0], charts_[1], charts_[1],
                                    charts_[2], charts_[2], charts_[1], charts_[2]};
    for (size_t i = 0; i < 8; ++i) {
        const int32_t sample = Delta(current[i], previous_[i]);
        switch (kLabels[i].Line) {
            case 1: chartOf[i]->AddValue1(sample); break;
            case 2: chartOf[i]->AddValue2(sample); break;
            default: chartOf[i]->AddValue3(sample); break;
        }
    }
    // Replaced only after the differences are taken, since Delta needs the old values.
    previous_ = current;
    ShowCounters(current);
    // Comes after the samples are added, so that the scale covers the newest ones.
    for (TYQMonitor* chart : charts_) chart->SetMaxValue(ChartScale(chart->MaxSample()));
}

// Gives a round top for the chart with at least a quarter of headroom. For 300 it wants 375; the
// decade is 100, the steps 100, 200 and 250 fall short, and the result is 500.
int32_t ChartScale(int32_t largest) {
    if (largest <= 0) return 0;  // nothing to scale: the chart draws no line
    const double wanted = largest * 1.25;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * decade >= wanted && std::floor(step * decade) == step * decade)  // whole numbers only
            return static_cast<int32_t>(std::min<double>(std::ceil(step * decade), std::numeric_limits<int32_t>::max()));
    // Reached only if rounding in the logarithm leaves even ten decades' worth short; the largest
    // value still covers any sample.
    return std::numeric_limits<int32_t>::max();
}

// Shows one message at a time: an error that arrives while the first is still open is dropped, so
// activation events around the dialog can't stack up more.
void TIPMonForm::ReportError(const std::exception& e) {
    if (reporting_) return;
    reporting_ = true;
    CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    reporting_ = false;
}

// Reached from both activation and showing, in either order; the second call finds the timer
// running and returns. Exceptions end here because they must not pass through Qt's event handling.
void TIPMonForm::FormActivate() {
    try {
        StartMonitoring();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void TIPMonForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes on losing the focus as well as on gaining it, so the window's state tells
    // which it was.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TIPMonForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window shown without becoming active (another window keeps the focus) monitors as well.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) FormActivate();
    });
}

// Turns the dragged sizes into shares of the room without the handle. With a height of 300, a
// handle of 4 and a top pane of 74, the top share is 74 / 296 = 0.25.
void TIPMonForm::SplitterMoved() {
    const int height = vSplit_->height() - vSplit_->handleWidth();
    const int width = vSplit_->width() - hSplit_->handleWidth();
    if (height <= 0 || width <= 0) return;  // a share that cannot be computed changes neither
    const QList<int> v = vSplit_->sizes(), h = hSplit_->sizes();
    if (v.size() != 2 || h.size() != 2) return;
    // A share of 0 or 1 would leave one pane without room, so it becomes an even split.
    const auto inside = [](double p) { return p > 0 && p < 1 ? p : 0.5; };
    topShare_ = inside(static_cast<double>(v[0]) / height);
    leftShare_ = inside(static_cast<double>(h[0]) / width);
}

// Puts the shares into pixels, at construction and after each resize. The window has no layout, so
// the outer splitter is fitted to it here by hand.
void TIPMonForm::ApplyShares() {
    vSplit_->setGeometry(rect());
    // A share of almost nothing, as a stored 0 gives, leaves the splitters' own sizes alone.
    if (topShare_ <= 0.0001 || leftShare_ <= 0.0001) return;
    const int height = vSplit_->height() - vSplit_->handleWidth();
    // With 296 to share and a top share of 0.05, rounding gives 15, which is raised to 30 and
    // leaves 266 for the lower panes.
    const int top = std::max(N(height * topShare_), kSplitterMinSize);
    // setSizes doesn't emit splitterMoved, so rounding and the minimum don't flow back into the
    // shares, and a window made small and then large again regains its proportions.
    vSplit_->setSizes({top, std::max(height - top, 0)});
    // The lower splitter spans the whole width.
    const int width = vSplit_->width() - hSplit_->handleWidth();
    const int left = std::max(N(width * leftShare_), kSplitterMinSize);
    hSplit_->setSizes({left, std::max(width - left, 0)});
}

void TIPMonForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyShares();
}

// Saves the shares when automatic saving is on. The timer isn't stopped here: if the form lives on
// hidden, its ticks end by themselves after kHiddenStopMs, and reopening it sooner continues the
// charts without a break.
void TIPMonForm::closeEvent(QCloseEvent* event) {
    if (Settings()->Environ.AutoSave) {
        try {
            TIniFile ini = SettingsIni();
            ini.WriteInteger("IP_Monitor", "HProp", N(topShare_ * 100000));
            ini.WriteInteger("IP_Monitor", "VProp", N(leftShare_ * 100000));
            ini.UpdateFile();
        } catch (const std::exception&) {
            // The proportions are a convenience; a settings file that cannot be written keeps the old ones.
        }
    }
    QWidget::closeEvent(event);
}

// popup() returns at once, so ticks go on while the menu is open; the menu is a child of the
// window and outlives this call.
void TIPMonForm::contextMenuEvent(QContextMenuEvent* event) { popup_->popup(event->globalPos()); }

}  // namespace nv::ui
