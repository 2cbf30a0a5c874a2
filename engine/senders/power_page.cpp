/*
 * Sends a page through a modem on a worker thread and lets the caller follow it by handle.
 * MultiTaskPowerPage opens the port, registers a TPageSession and starts a TWorker, which talks to
 * a paging terminal or dials tones and reports its steps. Progress lines and the outcome are kept
 * in the session under the registry's lock, and a notification tells the caller to fetch them with
 * GetPowerPageStatus. A caller that is finished with a handle passes it to ForgetPowerPage; the
 * session leaves the registry once it is both released and forgotten.
 */
#include "engine/senders/power_page.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/settings/settings_helpers.h"
#include "engine/cycle/synchronize.h"
#include "engine/senders/pager_port.h"
#include "engine/senders/tap_protocol.h"
#include "platform/serial.h"

namespace nv {

namespace {

// A page that cannot go on: its code and text.
struct TPageFailure {
    int Code;
    std::string Text;
};

// One page, shared by the registry and its worker through shared_ptr, so neither can free it while
// the other still uses it.
struct TPageSession {
    int Id = 0;
    TPowerPageRequest Request;
    TPowerPageNotify Notify;
    TPowerPageTimings Timings;
    TSerialPort Port;
    // Atomic because the worker reads it between steps without taking the lock.
    std::atomic<bool> CancelAsked{false};

    // Under the registry's lock.
    std::deque<std::string> Unread;
    std::string LastText;
    // Whichever of the two is set second removes the session: the worker in Run or the caller in
    // ForgetPowerPage.
    bool Released = false, Forgotten = false;
    int Error = 0;

    // The worker's own.
    TPagerReplyParser Parser;
    std::deque<TPagerReply> Pending;
    std::ofstream Trace;
};

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

// Never destroyed: a worker may still end while the program exits.
std::map<int, std::shared_ptr<TPageSession>>& Sessions() {
    static auto* sessions = new std::map<int, std::shared_ptr<TPageSession>>();
    return *sessions;
}

// Counts from 1, which leaves 0 free to mean that there is no page. Used under the registry's
// lock.
int& NextId() {
    static int id = 0;
    return id;
}

std::atomic<int>& Running() {
    static std::atomic<int> running{0};
    return running;
}

// Timings for pages still to start; a session takes its own copy, so a change leaves running pages
// alone.
TPowerPageTimings& Timings() {
    static TPowerPageTimings timings;
    return timings;
}

// Control characters and line ends have no place in a modem command: one there would start another.
std::string CommandText(const std::string& s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

// The tones a numeric page may carry; the digits come from macros that may hold any outside text.
std::string ToneDigits(const std::string& s) {
    std::string out;
    // For example, "555-1234 x" becomes 5551234, and lower-case a to d are dropped.
    for (char c : s)
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',' || (c >= 'A' && c <= 'D')) out += c;
    return out;
}

bool ParseNumber(const std::string& s, int& value) {
    // Six digits at most keep std::stoi in range. Signs and spaces fail too, and value is left as
    // it was on failure.
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoi(s);
    return true;
}

// Makes control bytes visible in the trace: a carriage return is written as CR in angle brackets.
// The table is indexed by the byte's value, so it has to cover 0 to 31 in order.
std::string Readable(std::string_view bytes) {
    static const char* kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                     "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                     "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20) out += std::string("<") + kNames[c] + ">";
        else out += static_cast<char>(c);
    }
    return out;
}

// Carries one page from modem set-up to hang-up. A step that cannot go on throws TPageFailure, and
// Run alone turns that into the session's outcome, so there is one place where a page ends.
class TWorker {
public:
    explicit TWorker(std::shared_ptr<TPageSession> s) : s_(std::move(s)) {}

    void Run() {
        int code = ppOk;
        std::string text = "Message has been sent";
        try {
            TraceLine("Port " + s_->Request.Port + ", baud rate " + s_->Request.BaudText);
            Init();
            // The first letter of the baud text picks the kind of page: B or b a numeric one,
            // dialled as tones; anything else, even an empty text, a TAP one.
            if (!s_->Request.BaudText.empty() && (s_->Request.BaudText[0] == 'B' || s_->Request.BaudText[0] == 'b'))
                NumericPage();
            else
                TapPage();
        } catch (const TPageFailure& f) {
            code = f.Code;
            text = f.Text;
        } catch (const std::exception& e) {
            // Whatever went wrong, the caller must still hear of the end and get the port back.
            code = ppPortError;
            text = e.what();
        }
        TraceLine(code == ppOk ? text : "Error " + std::to_string(code) + ": " + text);
        // The port goes before the end is reported: whoever hears of it may page through it at once.
        s_->Port.Close();
        s_->Trace.close();
        {
            // Set together under the lock, so a status query that sees Released also sees the
            // matching code and text.
            std::lock_guard<std::mutex> lock(RegistryLock());
            s_->Released = true;
            s_->Error = code;
            s_->LastText = text;
            if (s_->Forgotten) Sessions().erase(s_->Id);
        }
        // Called outside the lock, because a receiver may ask for the status at once, which takes
        // the same non-recursive mutex.
        if (s_->Notify) s_->Notify(kPagerDoneMessage);
        --Running();
    }

private:
    void TraceLine(const std::string& line) {
        if (!s_->Trace.is_open()) return;
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
        s_->Trace << stamp << line << '\n';
        s_->Trace.flush();
    }

    void Progress(const std::string& line) {
        TraceLine(line);
        {
            std::lock_guard<std::mutex> lock(RegistryLock());
            // Queued before the notification, so that the receiver finds a line for it.
            s_->Unread.push_back(line);
            s_->LastText = line;
        }
        if (s_->Notify) s_->Notify(kPagerProgressMessage);
    }

    void CheckCancel() {
        // A program that closes ends the call as a cancel does.
        if (s_->CancelAsked || ProcessWorkers().Terminated())
            throw TPageFailure{ppCancelled, "Operator interrupted session"};
    }

    // shown: what the trace shows in place of the bytes (the log-on without its password).
    void Send(const std::string& bytes, const std::string& shown = std::string()) {
        CheckCancel();
        TraceLine("> " + (shown.empty() ? Readable(bytes) : shown));
        if (!s_->Port.Write(bytes)) throw TPageFailure{ppPortError, "Cannot write to " + s_->Request.Port};
    }

    // The next reply that wanted accepts, waiting up to timeoutMs; the others are passed over.
    std::optional<TPagerReply> Await(int timeoutMs, const std::function<bool(const TPagerReply&)>& wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Replies left from an earlier read are looked at first, before the clock, so a timeout of
        // 0 checks these without reading the port. What follows the accepted reply stays in
        // Pending for the next call.
        for (;;) {
            while (!s_->Pending.empty()) {
                TPagerReply r = std::move(s_->Pending.front());
                s_->Pending.pop_front();
                if (wanted(r)) return r;
            }
            CheckCancel();
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            // A read is given at most 100 ms, so a cancel is noticed soon even in a long wait:
            // with 250 ms left the read gets 100, with 40 it gets 40.
            const std::string bytes = s_->Port.Read(static_cast<int>(std::min<long long>(left, 100)));
            if (bytes.empty()) continue;
            TraceLine("< " + Readable(bytes));
            for (TPagerReply& r : s_->Parser.Feed(bytes)) s_->Pending.push_back(std::move(r));
        }
    }

    // Waits for a modem result and passes over lines that are none. A result of None means that
    // the time ran out.
    TModemResult AwaitResult(int timeoutMs) {
        const auto r = Await(timeoutMs, [](const TPagerReply& r) {
            return r.Kind == TPagerReplyKind::Line && ModemResultOf(r.Text) != TModemResult::None;
        });
        return r ? ModemResultOf(r->Text) : TModemResult::None;
    }

    void Command(const std::string& command) {
        Send(command + "\r");
        const TModemResult r = AwaitResult(s_->Timings.CommandMs);
        if (r == TModemResult::None) throw TPageFailure{ppModemError, "Modem does not respond to " + command};
        if (r != TModemResult::Ok) throw TPageFailure{ppModemError, "Modem refused " + command};
    }

    void Init() {
        Progress("Initializing modem");
        const std::string init = CommandText(s_->Request.InitString);
        std::string upper = init;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // AUTO, in upper or lower case, resets the modem, then turns its echo off and asks for
        // results as words. An empty string sends nothing and leaves the modem as it is.
        if (upper == "AUTO") {
            Command("ATZ");
            Command("ATE0V1");
        } else if (!init.empty()) {
            Command(init);
        }
    }

    // The dial's outcome: expected on success, else the failure it stands for.
    void Dial(const std::string& line, TModemResult expected, int timeoutMs) {
        Send(line + "\r");
        const TModemResult r = AwaitResult(timeoutMs);
        if (r == expected) return;
        switch (r) {
            case TModemResult::Busy: throw TPageFailure{ppLineBusy, "Line is busy"};
            case TModemResult::NoCarrier: throw TPageFailure{ppNoConnection, "No carrier"};
            case TModemResult::NoDialtone: throw TPageFailure{ppNoConnection, "No dialtone"};
            case TModemResult::NoAnswer: throw TPageFailure{ppNoConnection, "No answer"};
            case TModemResult::None: throw TPageFailure{ppNoConnection, "No connection"};
            // Also reached by a result that is good elsewhere, such as Ok where a TAP call expects
            // Connect.
            default: throw TPageFailure{ppNoConnection, "Modem error while dialing"};
        }
    }

    void TapPage() {
        const TPowerPageRequest& q = s_->Request;
        int blockSize = 0;
        // Checked before dialling, so an unusable block size does not cost a call. Zero is refused
        // as well.
        if (!ParseNumber(q.BlockText, blockSize) || blockSize < 1)
            throw TPageFailure{ppBadRequest, "Invalid block size \"" + q.BlockText + "\""};
        const size_t caret = q.AccessText.find('^');
        // "5551234^abc" dials 5551234 and logs on with abc. Without a caret, substr takes the
        // whole text as the number and the password is empty.
        const std::string number = CommandText(q.AccessText.substr(0, caret));
        const std::string password = caret == std::string::npos ? std::string() : q.AccessText.substr(caret + 1);

        Progress("Dialing " + number);
        Dial(CommandText(q.DialString) + number, TModemResult::Connect, s_->Timings.ConnectMs);
        Progress("Connected");

        // The terminal may say "ID=" on its own as the call comes up; otherwise a CR asks for it.
        const auto isPrompt = [](const TPagerReply& r) { return r.Kind == TPagerReplyKind::IdPrompt; };
        // Looks only at replies that came in with the connect result; the loop then sends a CR and
        // waits PromptEveryMs, up to PromptTries times.
        bool prompted = Await(0, isPrompt).has_value();
        for (int i = 0; i < s_->Timings.PromptTries && !prompted; ++i) {
            Send(std::string(1, tap::CR));
            prompted = Await(s_->Timings.PromptEveryMs, isPrompt).has_value();
        }
        if (!prompted) throw TPageFailure{ppNoTerminal, "Paging terminal does not respond"};

        Progress("Logging on");
        const std::string logOn = std::string(1, tap::ESC) + "PG1" + password + tap::CR;
        const std::string shown = "<ESC>PG1" + std::string(password.size(), '*') + "<CR>";
        bool accepted = false;
        // Three log-ons at most: a negative answer or silence leads to another, a disconnect ends
        // the page at once.
        for (int i = 0; i < 3 && !accepted; ++i) {
            Send(logOn, shown);
            const auto r = AwaitTerminal();
            if (r == TPagerReplyKind::Disconnect)
                throw TPageFailure{ppLoginRefused, "Paging terminal refused the log-on"};
            accepted = r == TPagerReplyKind::Ack;
        }
        if (!accepted) throw TPageFailure{ppLoginRefused, "Paging terminal refused the log-on"};
        // The acknowledgement is not enough: the terminal must also give the go-ahead before a
        // block is sent. If both came in one read, the go-ahead is already waiting in Pending.
        const auto goAhead = Await(s_->Timings.ReplyMs, [](const TPagerReply& r) {
            return r.Kind == TPagerReplyKind::GoAhead || r.Kind == TPagerReplyKind::Disconnect;
        });
        if (!goAhead) throw TPageFailure{ppNoResponse, "No response from paging terminal"};
        if (goAhead->Kind == TPagerReplyKind::Disconnect) throw TPageFailure{ppRejected, "Paging terminal ended the call"};

        const std::vector<std::string> blocks = TapBlocks(q.PagerId, q.Message, blockSize);
        for (size_t b = 0; b < blocks.size(); ++b) {
            Progress("Sending block " + std::to_string(b + 1) + " of " + std::to_string(blocks.size()));
            bool acked = false;
            // A block is sent up to four times, and only a negative answer leads to another
            // sending; silence, a rejection or a disconnect ends the page.
            for (int tries = 0; tries < 4 && !acked; ++tries) {
                Send(blocks[b]);
                switch (AwaitTerminal()) {
                    case TPagerReplyKind::Ack: acked = true; break;
                    case TPagerReplyKind::Nak: Progress("Block " + std::to_string(b + 1) + " is sent again"); break;
                    case TPagerReplyKind::Rs:
                        throw TPageFailure{ppRejected, "Paging terminal rejected the message"};
                    case TPagerReplyKind::Disconnect:
                        throw TPageFailure{ppRejected, "Paging terminal ended the call"};
                    default: throw TPageFailure{ppNoResponse, "No response from paging terminal"};
                }
            }
            if (!acked) throw TPageFailure{ppNoResponse, "Paging terminal does not accept block " + std::to_string(b + 1)};
        }
        Progress("Message accepted");
        Send(std::string{tap::EOT, tap::CR});
        // The page is in; a terminal that does not say good-bye changes nothing.
        Await(s_->Timings.ReplyMs, [](const TPagerReply& r) { return r.Kind == TPagerReplyKind::Disconnect; });
        Progress("Hanging up");
    }

    // The terminal's answer to a log-on or a block; Line when none came in time.
    TPagerReplyKind AwaitTerminal() {
        const auto r = Await(s_->Timings.ReplyMs, [](const TPagerReply& r) {
            return r.Kind == TPagerReplyKind::Ack || r.Kind == TPagerReplyKind::Nak ||
                   r.Kind == TPagerReplyKind::Rs || r.Kind == TPagerReplyKind::Disconnect;
        });
        // Line is not among the kinds accepted above, so it can stand for a timeout.
        return r ? r->Kind : TPagerReplyKind::Line;
    }

    void NumericPage() {
        const TPowerPageRequest& q = s_->Request;
        int delay = 0;
        // For a numeric page the block text holds the seconds to wait before the digits, and 0 is
        // allowed.
        if (!ParseNumber(q.BlockText, delay)) throw TPageFailure{ppBadRequest, "Invalid delay \"" + q.BlockText + "\""};
        const std::string dial = CommandText(q.DialString);
        const std::string number = CommandText(q.PagerId);
        Progress("Dialing " + number);
        // ";" keeps the modem in command mode with the line held, so the digits can follow as tones.
        Dial(dial + number + ";", TModemResult::Ok, s_->Timings.ConnectMs);
        Progress("Waiting " + std::to_string(delay) + " sec");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(delay);
        while (std::chrono::steady_clock::now() < end) {
            CheckCancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Progress("Sending digits");
        // Dialled as a second command on the held line: message "12-34" and access text "#" give
        // the tones 1234#.
        Dial(dial + ToneDigits(q.Message) + ToneDigits(q.AccessText) + ";", TModemResult::Ok, s_->Timings.ConnectMs);
        Progress("Hanging up");
        Send("ATH0\r");
        // The digits are out by now, so the modem's answer to the hang-up does not change the
        // outcome.
        AwaitResult(s_->Timings.CommandMs);
    }

    std::shared_ptr<TPageSession> s_;
};

}  // namespace

// Opens the port on the caller's thread, so a missing or busy device is reported by the return
// value, with handle 0 and no notification to follow. On success the handle is returned while the
// worker goes on.
int MultiTaskPowerPage(const TPowerPageRequest& request, TPowerPageNotify notify, int& handle, std::string& text) {
    handle = 0;
    auto s = std::make_shared<TPageSession>();
    s->Request = request;
    s->Notify = std::move(notify);
    // "TAPI" alone (the options' "Auto select free TAPI device") takes the first paging device that is
    // free; any other port names one device.
    std::vector<std::string> devices;
    if (request.Port == "TAPI") devices = *PagingDeviceNames();
    else if (const std::string device = PagerPortDevice(request.Port); !device.empty()) devices.push_back(device);
    if (devices.empty()) {
        text = "Paging device " + request.Port + " is not found";
        return ppNoDevice;
    }
    TSerialPort::TOpenResult opened = TSerialPort::TOpenResult::Failed;
    bool sawBusy = false;
    for (const std::string& device : devices) {
        opened = s->Port.Open(device, request.BaudText);
        if (opened == TSerialPort::TOpenResult::Ok) break;
        sawBusy = sawBusy || opened == TSerialPort::TOpenResult::Busy;
    }
    // A device in use is worth waiting for, whatever the others said.
    if (opened != TSerialPort::TOpenResult::Ok && sawBusy) opened = TSerialPort::TOpenResult::Busy;
    switch (opened) {
        case TSerialPort::TOpenResult::Ok: break;
        case TSerialPort::TOpenResult::Busy: text = "Port " + request.Port + " is busy"; return ppPortBusy;
        case TSerialPort::TOpenResult::Failed: text = s->Port.Error(); return ppPortError;
    }
    if (!request.TraceFile.empty()) s->Trace.open(request.TraceFile, std::ios::app);
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        s->Timings = Timings();
        s->Id = ++NextId();
        // Registered before the worker starts, since a short page may end and notify before this
        // function returns.
        Sessions()[s->Id] = s;
    }
    // Counted before the start because the worker takes itself off the count at its end.
    ++Running();
    // In the process's group: at exit the worker is told to stop and joined.
    if (!ProcessWorkers().Start([s] { TWorker(s).Run(); })) {
        --Running();
        std::lock_guard<std::mutex> lock(RegistryLock());
        Sessions().erase(s->Id);
        text = "The program is closing";
        return ppCancelled;
    }
    handle = s->Id;
    return ppOk;
}

// Hands out the unread lines oldest first, one a call, and repeats the last text when there are
// none. An unknown handle also returns 0 and leaves text alone, so 0 does not prove that a page is
// running.
int GetPowerPageStatus(int handle, int& errorCode, std::string& text) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    errorCode = 0;
    const auto it = Sessions().find(handle);
    if (it == Sessions().end()) return 0;
    TPageSession& s = *it->second;
    if (!s.Unread.empty()) {
        text = std::move(s.Unread.front());
        s.Unread.pop_front();
    } else {
        text = s.LastText;
    }
    if (s.Released) errorCode = s.Error;
    return s.Released ? 1 : 0;
}

// Only sets a flag: the worker sees it at its next CheckCancel, if one is still to come, and
// reports its end as usual. The session stays until it is forgotten.
void CancelPowerPage(int handle) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    const auto it = Sessions().find(handle);
    if (it != Sessions().end()) it->second->CancelAsked = true;
}

void ForgetPowerPage(int handle) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    const auto it = Sessions().find(handle);
    if (it == Sessions().end()) return;
    // A page under way keeps its session until Run erases it at the end.
    it->second->Forgotten = true;
    if (it->second->Released) Sessions().erase(it);
}

// Counts workers until after their last notification, those of forgotten pages included.
int RunningPowerPages() { return Running(); }

void SetPowerPageTimings(const TPowerPageTimings& timings) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Timings() = timings;
}

}  // namespace nv
