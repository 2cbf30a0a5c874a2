/*
 * Runs a test's script in a Qt JavaScript engine and turns its answer into a status and a reply
 * text. RunTestScript waits for the program-wide lock, and RunLocked then fetches the text,
 * expands macros, evaluates it and calls its function performtest. A Watchdog thread watches that
 * run and interrupts the engine on time-out or stop. The status starts as 3, so each early way out
 * leaves a failure with its reason in errorText. TScriptThread runs the same path on a thread of
 * its own, and RunTestScriptWait waits for it.
 */
#include "engine/probes/script_runner.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/model/custom_test.h"
#include "core/model/test_records.h"

namespace nv {

namespace {

// One script at a time in the whole program.
std::timed_mutex scriptLock;

std::string Lower(std::string s) {
    // tolower is undefined for most negative values, which a plain char may hold, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsEcmaScript(const std::string& language) {
    const std::string l = Lower(language);
    // No language given counts as JavaScript.
    return l.empty() || l == "jscript" || l == "javascript" || l == "ecmascript";
}

// line counts from 1; a line past the end gives an empty text.
std::string LineOf(const std::string& text, int line) {
    std::istringstream in(text);
    std::string s;
    for (int i = 1; std::getline(in, s); ++i) {
        if (i == line) {
            if (!s.empty() && s.back() == '\r') s.pop_back();
            return s;
        }
    }
    return {};
}

std::string ErrorLines(int number, const QJSValue& error, const std::string& text) {
    const int line = error.property("lineNumber").toInt();
    const int column = error.hasProperty("columnNumber") ? error.property("columnNumber").toInt() : 0;
    return "Error in script:\r\nError number\t:" + std::to_string(number) +
           "\r\nSource      \t:" + error.property("name").toString().toStdString() +
           "\r\nDescription \t:" + error.property("message").toString().toStdString() +
           "\r\nText        \t:" + (line > 0 ? LineOf(text, line) : std::string()) +
           "\r\nLine        \t:" + std::to_string(line) + "\r\nColumn      \t:" + std::to_string(column);
}

// Interrupts the engine when the time-out passes or stop says so, until the run is over.
class Watchdog {
public:
    // engine and stop are kept by reference and must outlive the watchdog.
    Watchdog(QJSEngine& engine, int timeoutMs, const ScriptStopFunction& stop)
        : engine_(engine), timeoutMs_(timeoutMs), stop_(stop), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            // over_ changes under the mutex, so Watch cannot miss it between its check and its
            // wait. The join comes before the members that the thread uses are destroyed.
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool TimedOut() const { return timedOut_; }
    bool Stopped() const { return stopped_; }

private:
    void Watch() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!over_) {
            // Waiting releases the mutex. The engine's thread is busy with the script, so stop is
            // asked from here, about every 50 ms.
            cv_.wait_for(lock, std::chrono::milliseconds(50));
            if (over_) break;
            if (stop_ && stop_()) {
                stopped_ = true;
                engine_.setInterrupted(true);
                break;
            }
            // A time-out of 0 or less sets no limit.
            if (timeoutMs_ > 0 && std::chrono::steady_clock::now() >= deadline) {
                timedOut_ = true;
                engine_.setInterrupted(true);
                break;
            }
        }
    }
    QJSEngine& engine_;
    const int timeoutMs_;
    const ScriptStopFunction& stop_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool over_ = false;
    std::atomic<bool> timedOut_{false}, stopped_{false};
    // Declared last, so the mutex, the flags and the rest exist before the thread starts to use
    // them.
    std::thread thread_;
};

}  // namespace

namespace {

void RunLocked(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
               std::string& errorText, const ScriptStopFunction& stop);

}  // namespace

bool ReadScriptFile(const std::string& name, std::string& text, std::string& error) {
    // A FIFO would hold the open or the read until a writer came, and a device such as /dev/zero never
    // ends: either would keep the test past its time-out, which bounds only the script's run.
    int fd = -1;
    try {
        // The two failures come by different ways: a file that is not regular is thrown as
        // ENotRegularFile, another failure to open is a negative fd with errno.
        fd = OpenRegularFile(name, O_RDONLY);
    } catch (const ENotRegularFile& e) {
        error = "Cannot open file \"" + name + "\". " + e.what();
        return false;
    }
    if (fd < 0) {
        error = "Cannot open file \"" + name + "\". " + SystemErrorText(errno);
        return false;
    }
    try {
        text = ReadOpenFile(fd, name, static_cast<size_t>(kMaxScriptFileSize));
    } catch (const EFileTooLarge&) {
        error = "Cannot read file \"" + name + "\". A script file larger than " +
                std::to_string(kMaxScriptFileSize >> 20) + " MB is not read";
        return false;
    } catch (const EInOutError& e) {
        error = e.what();
        return false;
    }
    return true;
}

void RunTestScript(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
                   std::string& errorText, const ScriptStopFunction& stop) {
    status = 3;
    reply.clear();
    errorText.clear();
    std::unique_lock<std::timed_mutex> lock(scriptLock, std::defer_lock);
    // The lock is tried in slices of 100 ms, so a stop is noticed while another script still holds
    // it.
    while (!lock.try_lock_for(std::chrono::milliseconds(100))) {
        if (stop && stop()) {
            errorText = "The script was not run: the program is stopping";
            return;
        }
    }
    // The engine may come free just as the program stops: a script that waited for it is not started then.
    if (stop && stop()) {
        errorText = "The script was not run: the program is stopping";
        return;
    }
    try {
        RunLocked(test, rec, status, reply, errorText, stop);
    } catch (const std::exception& e) {
        // The run may have filled some of the results before it threw, so all three are set anew.
        status = 3;
        reply.clear();
        errorText = e.what();
    }
}

namespace {

void RunLocked(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
               std::string& errorText, const ScriptStopFunction& stop) {
    if (!IsEcmaScript(rec.Language)) {
        errorText = Lower(rec.Language) == "vbscript" ? "VBScript is not available on this system"
                                                      : "Script language \"" + rec.Language + "\" is not available on this system";
        return;
    }
    std::string text;
    if (rec.ExternalFile) {
        std::string name = rec.ScriptFile;
        // A name in double quotes loses them.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        if (!ReadScriptFile(name, text, errorText)) return;
    } else {
        text = rec.Script;
    }
    // Expanded before evaluation, so the line shown in an error report is one of the expanded
    // text.
    if (rec.UseMacros && test) text = test->ExpandTestMacros(text);

    if (!QCoreApplication::instance()) {
        errorText = "The script engine is not available before the program has started";
        return;
    }
    // Declared outside the block below, so the watchdog has joined its thread before the engine is
    // destroyed.
    QJSEngine engine;
    QJSValue result;
    bool timedOut = false, stopped = false;
    {
        Watchdog watchdog(engine, rec.Timeout, stop);
        QStringList trace;
        // This runs the script's top level, which has to define performtest; the watchdog already
        // covers it.
        const QJSValue loaded = engine.evaluate(QString::fromStdString(text), QString(), 1, &trace);
        if (loaded.isError()) {
            result = loaded;
        } else {
            const QJSValue fn = engine.globalObject().property("performtest");
            if (!fn.isCallable()) {
                errorText = "The script has no function \"performtest\"";
                return;
            }
            result = fn.call();
        }
        timedOut = watchdog.TimedOut();
        stopped = watchdog.Stopped();
    }
    // Looked at before the result, because an interrupted run yields an error that would read as a
    // fault of the script.
    if (timedOut) {
        errorText = "The script ran longer than " + std::to_string(rec.Timeout) + " ms and was stopped";
        return;
    }
    if (stopped) {
        errorText = "The script was stopped: the program is stopping";
        return;
    }
    if (result.isError()) {
        // The error number is 1 for a syntax error and 2 for other errors.
        errorText = ErrorLines(result.errorType() == QJSValue::SyntaxError ? 1 : 2, result, text);
        return;
    }
    const std::string value = result.toString().toStdString();
    // Only the first colon splits: "name:a:b" gives the reply "a:b".
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
        errorText = "Incorrect result value";
        return;
    }
    reply = value.substr(colon + 1);
    const std::string name = Lower(value.substr(0, colon));
    // The index in StatusNames is the status. An unknown name leaves 3, with the reply kept.
    for (size_t i = 0; i < StatusNames.size(); ++i) {
        if (Lower(StatusNames[i]) == name) {
            status = static_cast<uint8_t>(i);
            break;
        }
    }
}

}  // namespace

// The record is copied, but test stays a pointer, so the test must live until the thread has
// ended.
TScriptThread::TScriptThread(const TCustomTest* test, const TScriptRec& rec)
    : test_(test), rec_(std::make_unique<TScriptRec>(rec)) {}

TScriptThread::~TScriptThread() {
    // Destroying a std::thread that is still joinable would end the program; without Start there
    // is nothing to join.
    if (thread_.joinable()) thread_.join();
}

void TScriptThread::Start() {
    thread_ = std::thread([this] {
        RunTestScript(test_, *rec_, Status, Reply, ErrorText);
        // Set last, because RunTestScriptWait reads the results as soon as Done is true.
        done_ = true;
    });
}

bool TScriptThread::Done() const { return done_; }

// Blocks the caller until the script has ended; the check every 100 ms can add about that much to
// the wait.
void RunTestScriptWait(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
                       std::string& errorText) {
    TScriptThread thread(test, rec);
    thread.Start();
    while (!thread.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = thread.Status;
    reply = thread.Reply;
    errorText = thread.ErrorText;
}

}  // namespace nv
