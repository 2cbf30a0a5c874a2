/*
 * Runs one trace route at a time and shows its lines in a read-only memo. Start saves the host,
 * resolves a name if need be and creates the worker thread; RouteEvent and RouteError then run on
 * that worker and post their lines to the window as queued calls. TraceFinished, queued by the
 * worker's end callback, drops the thread and brings the buttons back through EndStart. Widgets
 * are touched in the main thread alone; the worker shares atomics, the domain list and the
 * published settings with it.
 */
#include "front/ui/trace_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "widgets/widget_helpers.h"
#include "engine/net/host_lookup.h"
#include "engine/net/icmp.h"
#include "engine/net/ip_helpers.h"
#include "front/app_state.h"
#include "front/trace_text.h"
#include "front/ui/editor_slots.h"
#include "widgets/display_text.h"

namespace nv::ui {
namespace {

constexpr int kOptionsPage = 17;  // the options dialog's Ping/Trace page

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

// The callbacks are set on route_ once and serve each later run.
TTraceForm::TTraceForm(QWidget* parent) : QWidget(parent, Qt::Window), route_(std::make_unique<TTraceRoute>()) {
    setObjectName("TraceForm");
    setWindowTitle("Trace");
    auto* top = new QHBoxLayout;
    host_ = new QComboBox;
    host_->setObjectName("TraceHost");
    host_->setEditable(true);
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->setMinimumWidth(200);
    start_ = new QPushButton("&Start");
    start_->setObjectName("StartTrace");
    stop_ = new QPushButton("Stop");
    stop_->setObjectName("StopTrace");
    stop_->setVisible(false);
    useDns_ = new QCheckBox("use DNS");
    useDns_->setObjectName("UseDNSChk");
    options_ = new QPushButton("Options");
    options_->setObjectName("OptionsBtn");
    options_->setEnabled(static_cast<bool>(EditorSlots().ShowOptions));
    busy_ = new QProgressBar;
    busy_->setObjectName("BusyIndicator");
    busy_->setRange(0, 0);  // an animation, no progress
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(60);
    busy_->setVisible(false);
    top->addWidget(new QLabel("Host:"));
    top->addWidget(host_, 1);
    top->addWidget(start_);
    top->addWidget(stop_);
    top->addWidget(useDns_);
    top->addWidget(busy_);
    top->addWidget(options_);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("TraceMemo");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setStyleSheet("QPlainTextEdit { background: black; color: #c0c0c0; }");
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(top);
    all->addWidget(memo_, 1);
    resize(620, 420);

    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(host_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Enter must not start a second run. isHidden looks at the button's own flag, so this also
        // works while the window itself is not shown.
        if (!start_->isHidden()) Start();
    });
    connect(options_, &QPushButton::clicked, this, [] {
        if (const auto& show = EditorSlots().ShowOptions) show(kOptionsPage);
    });

    // The worker's events: lines go to the window as queued calls.
    route_->OnRoute = [this](TTraceRoute&, uint8_t hop, uint32_t ip, int roundTime) { RouteEvent(hop, ip, roundTime); };
    route_->OnError = [this](TTraceRoute& route, int, const std::string& message) {
        if (RouteError(route.CurrentHop(), message)) route.Stop();
    };

    // A list that cannot be read costs a warning and the descriptions; the window still opens.
    try {
        domains_ = TextLines(ReadWholeFile(ProgramFolder() + "HostName.lst"));
    } catch (const EInOutError&) {
        CurrentPrompt().ShowMessage("Warning: Cannot load file \"HostName.lst\"");
        domains_.clear();
    }
    const auto s = Settings();
    host_->setEditText(Q(s->Environ.TraceHost));
    useDns_->setChecked(s->Environ.TraceUseDNS);
}

// The worker reads abort_ and the run flags, which are declared after thread_ and so would be
// destroyed before it; the thread has to be gone before the members are.
TTraceForm::~TTraceForm() { StopWorker(); }

// Defined here because the header just forward-declares QProgressBar, and the conversion to
// QWidget* needs the full class.
QWidget* TTraceForm::BusyIndicator() const { return busy_; }

// starting_ covers the look-up, when there is no thread yet; thread_ covers the run until
// TraceFinished has dropped it.
bool TTraceForm::Tracing() const { return starting_ || thread_ != nullptr; }

// domains_ does not change after the constructor, so the worker can read it without a lock.
std::string TTraceForm::DescribeHost(const std::string& name) const { return nv::DescribeHost(domains_, name); }

// The lines name hosts as the name service gave them and describe them as HostName.lst does: their tabs
// and line breaks show as such, their other control bytes escaped.
void TTraceForm::AddLine(const std::string& text) { memo_->appendPlainText(EscapedText(text, TTextLines::Kept)); }

std::string TTraceForm::LastLine() const { return S(memo_->document()->lastBlock().text()); }

void TTraceForm::SetLastLine(const std::string& text) {
    QTextCursor c(memo_->document());
    // Selects the last block backwards from its end; insertText then replaces the selection.
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    c.insertText(EscapedText(text, TTextLines::Kept));
}

void TTraceForm::SaveSettings() {
    if (MainFormState != 1 || !Settings()->Environ.AutoSave) return;
    TSettings s = *Settings();
    s.Environ.TraceHost = Trim(S(host_->currentText()));
    s.Environ.TraceUseDNS = useDns_->isChecked();
    try {
        TIniFile ini = SettingsIni();
        ini.WriteString("Environ", "TraceHost", s.Environ.TraceHost);
        ini.WriteInteger("Environ", "TraceUseDNS", s.Environ.TraceUseDNS ? 1 : 0);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // A settings file that cannot be written keeps the host of the last run.
    }
    // Also reached after a failed write, so the new host still counts for this session.
    PublishSettings(std::move(s));
}

void TTraceForm::Start() {
    if (Tracing()) return;
    // This snapshot serves the whole method, and p below refers into it. SaveSettings may publish
    // a newer one, but that differs just in the host and the DNS choice, which are read from the
    // widgets here.
    const auto settings = Settings();
    if (settings->Environ.ClearOldInfo) memo_->clear();
    // Cleared before the look-up, which watches it; the Stop of an earlier run would otherwise end
    // this one.
    abort_ = false;
    SaveSettings();
    const std::string host = Trim(S(host_->currentText()));
    AddComboHistory(host_, Q(host));
    host_->setEditText(Q(host));
    start_->setVisible(false);
    stop_->setVisible(true);
    busy_->setVisible(true);
    starting_ = true;

    const TPingTraceSettings& p = settings->PingTrace;
    route_->TimeToLive = static_cast<uint8_t>(p.TTL);
    route_->Timeout = static_cast<uint32_t>(p.Timeout);
    // A packet size of 300 becomes 44, and 256 becomes 0.
    route_->Blocksize = static_cast<uint8_t>(p.PacketSize % 256);  // the block size is one byte wide

    std::string address;
    bool lookedUp = false;
    if (IsDottedAddress(host)) {
        address = host;
    } else {
        lookedUp = true;
        AddLine("Looking up " + host + " in DNS ..");
        THostEntry entry;
        bool found = false;
        try {
            // A name counts as found when it has at least one address, and the first is traced. An
            // exception is handled like a name not found.
            found = LookupNameSync(host, entry, &abort_) && !entry.Addresses.empty();
        } catch (const Exception&) {
            found = false;
        }
        if (found) {
            address = AddrToStr(entry.Addresses.front());
            SetLastLine(LastLine() + " resolved to " + address);
        } else {
            SetLastLine(LastLine() + "  not resolved");
        }
    }
    // Stop can come while the look-up runs; an address found is then not traced.
    if (!address.empty() && !abort_) {
        const std::string line = "Tracing route to " + host + " [" + address + "]";
        // The look-up line is overwritten by the trace line; a dotted address has no such line, so
        // its trace line is appended.
        if (lookedUp)
            SetLastLine(line);
        else
            AddLine(line);
        route_->Hostname = address;
        // Fixed before the worker starts, because the worker may not read the check box; a tick
        // during the run counts for the next one.
        dnsForRun_ = useDns_->isChecked();
        describeForRun_ = settings->Environ.ShowHostsDescription;
        starting_ = false;
        // The end callback is queued because a direct call would have TraceFinished destroy the
        // thread from within itself. It also cannot run before thread_ is assigned, even when the
        // trace ends at once.
        thread_ = std::make_unique<TTraceThread>(*route_, [this] {
            QMetaObject::invokeMethod(this, [this] { TraceFinished(); }, Qt::QueuedConnection);
        });
        return;  // TraceFinished ends the start
    }
    EndStart();
}

void TTraceForm::TraceFinished() {
    if (!thread_) return;
    // Copied first, since the reset destroys the object it comes from.
    const std::string error = thread_->Error();
    thread_.reset();  // the run has ended: the join does not wait
    if (!error.empty()) AddLine("Error: " + error);
    if (!abort_) AddLine("Done");
    EndStart();
}

// The common end of a run and of a start that led to none; the empty line sets the next run apart.
void TTraceForm::EndStart() {
    starting_ = false;
    AddLine("");
    start_->setVisible(true);
    stop_->setVisible(false);
    busy_->setVisible(false);
}

void TTraceForm::Stop() {
    if (!Tracing()) return;
    abort_ = true;
    // The start button stays hidden until EndStart, so no new run begins while the old one winds
    // down.
    stop_->setVisible(false);
    route_->Stop();  // the trace ends before its next hop; a look-up waiting on abort_ ends too
}

// Both signals go out before the reset to keep its wait short: abort_ ends a name look-up, Stop
// the trace.
void TTraceForm::StopWorker() {
    abort_ = true;
    route_->Stop();
    thread_.reset();
}

bool TTraceForm::RouteError(int currentHop, const std::string& message) {
    QMetaObject::invokeMethod(this, [this, message] { AddLine("Error: " + message); }, Qt::QueuedConnection);
    // Read at the time of the error, so a change to StopTrace or Hops made during the run already
    // applies.
    const TPingTraceSettings p = Settings()->PingTrace;
    return TraceErrorStops(p.StopTrace, currentHop, p.Hops);
}

// Posts the bare hop line first, so the hop shows before its name is known. Queued calls arrive in
// order, so Annotate finds that line in the memo.
void TTraceForm::RouteEvent(int hop, uint32_t ip, int roundTime) {
    const std::string address = AddrToStr(ip);
    const std::string line = HopLine(hop, address, roundTime);
    QMetaObject::invokeMethod(this, [this, line] { AddLine(line); }, Qt::QueuedConnection);
    if (!dnsForRun_) return;
    THostEntry entry;
    bool found = false;
    try {
        // This wait holds up the worker, not the window.
        found = LookupAddressSync(address, entry, &abort_) && !entry.Name.empty();
    } catch (const Exception&) {
        found = false;
    }
    std::string text = found ? entry.Name : "not resolved";
    if (found && describeForRun_) {
        const std::string description = DescribeHost(entry.Name);
        if (!description.empty()) text += "  |  " + description;
    }
    QMetaObject::invokeMethod(this, [this, address, text] { Annotate(address, text); }, Qt::QueuedConnection);
}

void TTraceForm::Annotate(const std::string& address, const std::string& text) {
    for (QTextBlock b = memo_->document()->firstBlock(); b.isValid(); b = b.next()) {
        const std::string line = S(b.text());
        // The "(" marks a line that already has its name: when one router answers at two hops, the
        // second call leaves the first line as it is. Lines of earlier runs still in the memo are
        // looked at too.
        if (line.find('(') != std::string::npos || !LineNamesAddress(line, address)) continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertText(EscapedText("   (" + text + ")", TTextLines::Kept));
    }
}

}  // namespace nv::ui
