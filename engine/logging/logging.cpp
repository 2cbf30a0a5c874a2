#include "engine/logging/logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "engine/logging/log_file.h"
#include "engine/logging/log_odbc.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_target.h"

namespace nv {

std::function<void(TCustomTest*)> OnNewCommonLog;

namespace {

TLogStatusHandler& StatusHandler() {
    static TLogStatusHandler handler;
    return handler;
}

using TLogTargetFactory = std::unique_ptr<TLogTarget> (*)();
// Indexed by the log kind; the plug-in kind writes no file.
constexpr std::array<TLogTargetFactory, 3> kLogTargets{MakeHtmlLogTarget, MakeTextLogTarget, MakeDbfLogTarget};

// The log files kept open between records, the most recently used first. A handful covers the common log,
// the system log and the busiest private logs; a name that changed (a new day's log) falls out of use and
// is closed when others push it out.
constexpr size_t kOpenLogFiles = 16;

// A record takes the writers' lock and keeps it for the records that follow at once (the results of one
// pass of the event loop, the states written into a new common log): one lock for the burst instead of
// two system calls per record. It goes when the event loop comes back round, or at the end of a record
// once it has been held this long, so another monitor writing the same log waits no longer than that.
constexpr auto kLockHoldTime = std::chrono::milliseconds(20);
// After a hold that long the lock is not taken again at once, so that a writer waiting for it (polling,
// see LockLogFile) gets its turn instead of finding it taken again every time.
constexpr auto kLockPause = std::chrono::milliseconds(1);

struct TOpenLog {
    std::string FileName;
    uint8_t Kind = 0;
    bool SystemLog = false;
    std::unique_ptr<TLogTarget> Target;
    std::chrono::steady_clock::time_point LockedSince;
    std::chrono::steady_clock::time_point PauseUntil;  // after a long hold: no new lock before this
};

struct TOpenLogs {
    std::mutex Lock;
    std::list<TOpenLog> Logs;
};
std::atomic<bool> gExiting{false};

// Never destroyed: a record written while the program exits still finds the list (the system closes the
// files). At exit the locks go as after any burst, so a DBF log's header gets the count of the last
// records; nothing is shown then, since the status bar's owner may already be gone.
TOpenLogs& OpenLogs() {
    static TOpenLogs* logs = [] {
        std::atexit([] {
            gExiting = true;
            ReleaseLogLocks();
        });
        return new TOpenLogs();
    }();
    return *logs;
}

// The entry of the name and kind, moved to the front; made (closed) when it was not held yet.
TOpenLog& HeldLog(const std::string& fileName, uint8_t kind, bool systemLog) {
    std::list<TOpenLog>& logs = OpenLogs().Logs;
    for (auto it = logs.begin(); it != logs.end(); ++it) {
        if (it->Kind == kind && it->SystemLog == systemLog && it->FileName == fileName) {
            if (it != logs.begin()) logs.splice(logs.begin(), logs, it);
            return logs.front();
        }
    }
    if (logs.size() >= kOpenLogFiles) logs.pop_back();
    logs.push_front(TOpenLog{fileName, kind, systemLog, kLogTargets[kind](), {}, {}});
    return logs.front();
}

std::atomic<bool> gReleaseQueued{false};

// Once the event loop of the program comes back round, every lock still held goes.
void QueueLockRelease() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || gReleaseQueued.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [] {
            gReleaseQueued = false;
            ReleaseLogLocks();
        },
        Qt::QueuedConnection);
}

// Whether the calling thread runs the program's event loop now: then a record may wait in memory until the
// loop comes round (QueueLockRelease), which is as soon as the handler that writes it returns. Elsewhere
// (another thread, before the loop starts or after it ended) nothing would come round for it.
bool OnRunningEventLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || gExiting) return false;
    QThread* thread = QThread::currentThread();
    return thread == app->thread() && thread->loopLevel() > 0;
}

std::string ExceptionText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Lets a target go whose file may be in an unknown state (a failed write).
void DropTarget(const TLogTarget& target) {
    OpenLogs().Logs.remove_if([&](const TOpenLog& l) { return l.Target.get() == &target; });
}

}  // namespace

void SetLogStatusHandler(TLogStatusHandler handler) { StatusHandler() = std::move(handler); }

void ShowLogStatus(const std::string& text) {
    if (gExiting) return;
    if (StatusHandler()) StatusHandler()(text);
}

void ShowLogError(const std::string& text) { ShowLogStatus("Error: " + text); }

std::string CommonLogName() {
    const auto s = Settings();
    switch (s->Norvan.LogNameMethod) {
        case 0: return s->Norvan.LogFileName;
        case 1:
        case 2: return ExpandDateMacro(s->Norvan.LogFile2Name);
        default: return {};
    }
}

TLogKind LogKindOfFile(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return LogFormatText;
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (ext == ".htm" || ext == ".html") return LogFormatHTML;
    if (ext == ".dbf") return LogFormatDBF;
    return LogFormatText;
}

void WriteLogRecord(const std::string& message, TCustomTest* test, const std::string& fileName, uint8_t kind,
                    bool noSizeLimit, bool systemLog) {
    // The plug-in kind writes no file, and so never counts as having created the common log: otherwise
    // every record would hand all tests' states to the ODBC log again.
    if (fileName.empty() || kind >= kLogTargets.size()) return;
    const auto s = Settings();
    TLogTargetContext context;
    context.FileName = fileName;
    context.SystemLog = systemLog;
    if (kind == LogFormatHTML) context.Palette = CurrentLogPalette();
    context.Now = Now();
    // A burst of test results (those of one turn of the event loop) goes out in one write when the lock
    // goes at the end of the turn, instead of a write each. Messages of the program itself are rare and
    // often read at once by whoever caused them, so they go out as they come.
    context.Hold = test && !systemLog && OnRunningEventLoop();

    const int64_t limit = noSizeLimit ? INT64_MAX : int64_t(s->Norvan.LogMaxSize) * 1024;
    bool create = false;
    bool ready = false;
    bool created = false;
    std::string releaseError;
    std::exception_ptr writeError;
    {
        std::lock_guard<std::mutex> g(OpenLogs().Lock);
        TOpenLog& log = HeldLog(fileName, kind, systemLog);
        TLogTarget& target = *log.Target;
        auto now = std::chrono::steady_clock::now();
        // A lock left from a record a while ago (no event loop came round meanwhile) is taken anew, so
        // that the file is looked at again as after any pause.
        if (target.LockHeld() && now - log.LockedSince >= kLockHoldTime) {
            target.ReleaseLock();
            log.PauseUntil = now + kLockPause;
        }
        const bool wasLocked = target.LockHeld();
        if (!wasLocked && now < log.PauseUntil) {
            std::this_thread::sleep_until(log.PauseUntil);
            now = std::chrono::steady_clock::now();
        }
        // The name is looked up when a burst of records begins. Within the burst the lock keeps other
        // monitors out, and the file is the one the records before left: a rotation (the file renamed,
        // removed or replaced) is found by the first record after the lock went, when the event loop
        // came round or kLockHoldTime after the burst began.
        const TLogFileState onDisk = wasLocked ? target.HeldState() : StatLogFile(fileName);
        create = !onDisk.Exists;
        bool dropped = false;
        if (!create && onDisk.Size >= limit) {
            if (s->Norvan.LogOverMode == 0) dropped = true;  // the limit is reached: the record is dropped
            else create = true;                              // start over
        }
        if (!dropped) {
            try {
                if (create) {
                    const TLogStart start = target.Create(context, limit);
                    ready = start != TLogStart::Failed;
                    created = start == TLogStart::Created;
                } else {
                    ready = target.OpenForAppend(context, onDisk);
                }
                if (ready) {
                    if (!wasLocked) log.LockedSince = now;
                    target.Write(context, test ? TLogRecord::ForTest(*test, context.Now)
                                               : TLogRecord::ForMessage(message, context.Now));
                    if (std::chrono::steady_clock::now() - log.LockedSince >= kLockHoldTime) {
                        target.ReleaseLock();
                        log.PauseUntil = std::chrono::steady_clock::now() + kLockPause;
                    } else {
                        QueueLockRelease();
                    }
                }
            } catch (...) {
                // The file must not stay held (or locked) after a failed write: the next record opens it anew.
                writeError = std::current_exception();
                releaseError = target.TakeReleaseError();
                DropTarget(target);
            }
        }
        if (!writeError) {
            releaseError = target.TakeReleaseError();
            if (dropped) {
                ready = true;  // nothing to report about the file
            } else if (!ready) {
                DropTarget(target);
            }
        }
    }
    if (!releaseError.empty()) ShowLogError(releaseError);
    if (writeError) {
        // A result's record that cannot be written says so where a burst that cannot be written does:
        // the caller of a result hand-over has nobody to tell. The caller hears of it too.
        if (test) ShowLogError(ExceptionText(writeError));
        std::rethrow_exception(writeError);
    }
    if (!ready) {
        ShowLogError((create ? "Cannot create log file \"" : "Cannot open log file \"") + fileName + "\"");
        return;
    }
    if (created && OnNewCommonLog && fileName == CommonLogName()) OnNewCommonLog(test);
}

void ReleaseLogLocks() {
    std::vector<std::string> errors;
    {
        std::lock_guard<std::mutex> g(OpenLogs().Lock);
        for (TOpenLog& log : OpenLogs().Logs) {
            log.Target->ReleaseLock();
            if (std::string e = log.Target->TakeReleaseError(); !e.empty()) errors.push_back(std::move(e));
        }
    }
    // Shown once the list is free: showing may write a record itself (the system log in service mode).
    for (const std::string& e : errors) ShowLogError(e);
}

void CloseLogFiles() {
    std::lock_guard<std::mutex> g(OpenLogs().Lock);
    OpenLogs().Logs.clear();
}

void WriteLog(const std::string& message, TCustomTest* test) {
    const auto s = Settings();
    if (!test && !s->Logging.SysLogSameFile && !s->Logging.SysLogFileName.empty()) {
        const std::string& name = s->Logging.SysLogFileName;
        WriteLogRecord(message, nullptr, name, LogKindOfFile(name), true, true);
        return;
    }
    WriteLogRecord(message, test, CommonLogName(), uint8_t(s->Norvan.LogFormat), s->Norvan.LogSizeMode != 0, false);
    if (test && s->Logging.UseODBClog && !s->Logging.odbcLogSource.empty()) WriteODBCLog(*test);
}

void WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName) {
    if (fileName.empty()) return;
    const auto s = Settings();
    WriteLogRecord(message, test, ExpandDateMacro(fileName), LogKindOfFile(fileName), s->Norvan.PrivLogSizeMode != 0,
                   false);
}

}  // namespace nv
