#pragma once
// Runs a user's script for the script test: its function "performtest" returns a status name, a colon
// and the reply ("ok:12 items"). JScript runs as ECMAScript in a fresh engine per run, made in the calling
// thread; the script sees no files, processes or windows. Only one script runs at a time in the program.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nv {

class TCustomTest;
struct TScriptRec;

// Told to stop: a running script is interrupted and a waiting one gives up.
using ScriptStopFunction = std::function<bool()>;

// status 3 with the error text on any failure (the runner never throws for script, file or engine
// errors). A script error gives six lines: "Error in script:", then number (1 syntax, 2 thrown), source
// (the error's name), description, the script line's text, line and column (0 when unknown). Timeout
// is in ms (0 or less: none); a run past it, or one that stop ends, is interrupted.
void RunTestScript(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
                   std::string& errorText, const ScriptStopFunction& stop = {});

// A script is a page of text typed by someone: a file larger than this is no script, and reading it would
// hold the test past its time-out for nothing.
inline constexpr int64_t kMaxScriptFileSize = 16 * 1024 * 1024;

// The text of the script file name, for a run here or one sent to an agent. False with the reason in
// error: "Cannot open file "<name>". " with the system's reason, or with "File "<name>" is not a regular
// file" at once, unread, for a FIFO, device, socket or folder; "Cannot read file "<name>". ..." for a read
// error or a file larger than kMaxScriptFileSize.
bool ReadScriptFile(const std::string& name, std::string& text, std::string& error);

// Runs RunTestScript in a thread of its own and waits for it in 100 ms steps (for the editor's trial run
// from the main thread).
void RunTestScriptWait(const TCustomTest* test, const TScriptRec& rec, uint8_t& status, std::string& reply,
                       std::string& errorText);

// The thread RunTestScriptWait runs the script in.
class TScriptThread {
public:
    TScriptThread(const TCustomTest* test, const TScriptRec& rec);
    ~TScriptThread();
    TScriptThread(const TScriptThread&) = delete;
    TScriptThread& operator=(const TScriptThread&) = delete;
    void Start();
    bool Done() const;

    uint8_t Status = 3;
    std::string Reply;
    std::string ErrorText;

private:
    const TCustomTest* test_;
    std::unique_ptr<TScriptRec> rec_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace nv
