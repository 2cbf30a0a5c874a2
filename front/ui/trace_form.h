#pragma once
// The trace window: an ICMP trace route to a host in a worker thread, its hops listed with their reply
// times and, with "use DNS", the routers' names and the descriptions of their domains (HostName.lst).
// The worker's hop and error lines and its end reach the window as queued calls; the window never waits
// for the worker in a loop of its own.
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace nv {
class TTraceRoute;
class TTraceThread;
}  // namespace nv

namespace nv::ui {

class TTraceForm final : public QWidget {
    Q_OBJECT
public:
    explicit TTraceForm(QWidget* parent = nullptr);
    ~TTraceForm() override;

    // "&Start": looks the host up when it is a name, then starts the trace. "Stop": ends either.
    void Start();
    void Stop();
    // A trace or its look-up is under way ("Stop" shown or the worker running).
    bool Tracing() const;
    // The description of a router's name from the domain list; empty when none.
    std::string DescribeHost(const std::string& name) const;
    // A route error of the running trace at currentHop: its line, and whether the trace stops.
    bool RouteError(int currentHop, const std::string& message);
    // [Environ] TraceHost and TraceUseDNS while the program runs and AutoSave is on.
    void SaveSettings();

    QComboBox* TraceHost() const { return host_; }
    QPushButton* StartTrace() const { return start_; }
    QPushButton* StopTrace() const { return stop_; }
    QCheckBox* UseDNSChk() const { return useDns_; }
    QPushButton* OptionsBtn() const { return options_; }
    QPlainTextEdit* TraceMemo() const { return memo_; }
    QWidget* BusyIndicator() const;
    TTraceRoute& TraceRoute1() const { return *route_; }
    const std::vector<std::string>& Domains() const { return domains_; }

private:
    void AddLine(const std::string& text);
    void SetLastLine(const std::string& text);
    std::string LastLine() const;
    // Appends "   (" + text + ")" to every line that names the address and has no "(" yet.
    void Annotate(const std::string& address, const std::string& text);
    // On the worker thread: the hop's line, then its name and description.
    void RouteEvent(int hop, uint32_t ip, int roundTime);
    // Back in the main thread once the worker ended.
    void TraceFinished();
    void EndStart();
    void StopWorker();

    QComboBox* host_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QCheckBox* useDns_ = nullptr;
    QPushButton* options_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    std::unique_ptr<TTraceRoute> route_;
    std::unique_ptr<TTraceThread> thread_;
    std::vector<std::string> domains_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> dnsForRun_{false};
    std::atomic<bool> describeForRun_{false};
    std::atomic<int> stopTrace_{1};
    std::atomic<int> hops_{32};
    bool starting_ = false;
};

}  // namespace nv::ui
