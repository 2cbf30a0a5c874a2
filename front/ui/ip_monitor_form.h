#pragma once
// The IP monitor: this computer's TCP, UDP and ICMP traffic as three scrolling charts, fed each timer
// tick with the change of the MIB-II counters since the tick before and scaled to their largest sample,
// each under a heading with the protocol's name and the counters' absolute values (totals since the
// system started) in the colours of their lines. Monitoring starts when the window is activated and stops by itself when the
// window has not been seen for more than 20 seconds.
#include <QWidget>

#include <array>
#include <cstdint>

#include "core/base/datetime.h"

class QLabel;
class QMenu;
class QSplitter;
class QTimer;

namespace nv {
class TYQMonitor;
}

namespace nv::ui {

// The top of a chart's scale for its largest sample: a round number (1, 2, 2.5 or 5 times a power of
// ten) at least a quarter above it, so the highest point stays below the top edge; 0 for no samples
// above 0.
int32_t ChartScale(int32_t largest);

class TIPMonForm final : public QWidget {
    Q_OBJECT
public:
    explicit TIPMonForm(QWidget* parent = nullptr);
    ~TIPMonForm() override;

    // When the timer is off: binds the local agent (its error is raised), reads every counter as the
    // previous value and starts the timer.
    void StartMonitoring();
    void StopMonitoring();
    bool Monitoring() const;
    // Timer interval, grids, colours and the counter labels from [IP_Monitor].
    void ApplySettings();
    // One timer tick: the 20-second rule, then one sample per series.
    void MonitorTimerTimer();
    // The window became active: monitoring starts, an error is shown to the user.
    void FormActivate();
    // The splitters were moved: the two shares are taken from the panes.
    void SplitterMoved();

    TYQMonitor& KSMonitor1() const { return *charts_[0]; }
    TYQMonitor& KSMonitor2() const { return *charts_[1]; }
    TYQMonitor& KSMonitor3() const { return *charts_[2]; }
    // TcpInLabel, TcpOutLabel, UdpInLabel, UdpOutLabel, UdpErrLabel, IcmpInLabel, IcmpOutLabel, IcmpErrLabel.
    QLabel& CounterLabel(const char* name) const;
    QTimer& MonitorTimer() const { return *timer_; }
    QSplitter& TopSplitter() const { return *vSplit_; }
    QSplitter& BottomSplitter() const { return *hSplit_; }
    QMenu& PopupMenu() const { return *popup_; }
    // The top chart's share of the height and the left chart's share of the width.
    double TopShare() const { return topShare_; }
    double LeftShare() const { return leftShare_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The eight series in reading order: TCP in, out; UDP in, out; ICMP in, out; UDP errors; ICMP errors.
    std::array<int64_t, 8> ReadCounters() const;
    void ShowCounters(const std::array<int64_t, 8>& values);
    void ApplyShares();
    void ReportError(const std::exception& e);

    std::array<TYQMonitor*, 3> charts_{};
    std::array<QWidget*, 3> panes_{};     // heading over chart, one per splitter pane
    std::array<QWidget*, 3> headings_{};
    std::array<QLabel*, 3> titles_{};
    std::array<QLabel*, 3> totals_{};     // "totals:" before the counters
    std::array<QLabel*, 8> captions_{};   // "in", "out", "errors" before each counter
    std::array<QLabel*, 8> labels_{};
    QSplitter* vSplit_ = nullptr;  // the top chart over the two lower ones
    QSplitter* hSplit_ = nullptr;  // the left lower chart beside the right one
    QTimer* timer_ = nullptr;
    QMenu* popup_ = nullptr;
    std::array<int64_t, 8> previous_{};
    TDateTime lastSeen_ = 0;
    double topShare_ = 0.5;
    double leftShare_ = 0.5;
    bool reporting_ = false;
};

}  // namespace nv::ui
