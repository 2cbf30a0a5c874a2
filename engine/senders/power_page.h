#pragma once
// The paging library: each page runs in a worker thread of its own that opens the port, talks to the
// modem (init, dial, CONNECT, BUSY, NO CARRIER) and then to the paging terminal (the TAP 1.8 log-on and
// blocks) or, for a numeric pager, dials, waits the delay and sends the digits as tones. The caller
// hears of progress and of the end through a notification it posts to its own thread, and then reads the
// texts with GetPowerPageStatus. The worker keeps copies of everything it was given, so the caller may
// go away while it runs; the port is released before the end is reported.
#include <functional>
#include <string>

namespace nv {

// The notification numbers: one progress line, and the end of the page.
constexpr int kPagerProgressMessage = 4025;
constexpr int kPagerDoneMessage = 4026;

// The eight texts of a page. A baud text starting with "B" asks for the numeric page; then the access
// text is the termination string, the pager id the pager's phone number and the block text the delay in
// seconds. Otherwise the access text is the terminal's number, "^" and the log-on password when there is
// one, and the block text the most characters per block. TraceFile, when not empty, gets the dialogue
// appended, the password written as asterisks.
// Port: "TAPI<n>" the n-th paging device, "TAPI" alone the first of them that is free, any other text a
// device path.
struct TPowerPageRequest {
    std::string Port, BaudText, InitString, DialString, AccessText, PagerId, BlockText, Message, TraceFile;
};

// Called in the worker thread: once per progress line with kPagerProgressMessage, and last, with the
// port already released, with kPagerDoneMessage. It should only hand the number over to its own thread.
using TPowerPageNotify = std::function<void(int message)>;

enum TPowerPageError : int {
    ppOk = 0,
    ppNoDevice = 1,      // the port names no device
    ppPortBusy = 2,      // another page holds the port
    ppPortError = 3,     // the device cannot be opened or set up
    ppBadRequest = 4,    // a block size or delay that is no number
    ppModemError = 5,    // the modem refused a command or did not answer it
    ppLineBusy = 6,      // BUSY
    ppNoConnection = 7,  // NO CARRIER, NO DIALTONE, NO ANSWER, ERROR or nothing after the dial
    ppNoTerminal = 8,    // connected, but no "ID=" from the paging terminal
    ppLoginRefused = 9,
    ppRejected = 10,     // the terminal refused the page (RS) or ended the call
    ppNoResponse = 11,   // no answer to a block, or it kept asking for the same block again
    ppCancelled = 12,    // CancelPowerPage
};

// Starts a page. 0: the worker runs, handle names it. Otherwise an error code (the port busy or not
// to be opened, a bad request) with its text in text, and no worker.
int MultiTaskPowerPage(const TPowerPageRequest& request, TPowerPageNotify notify, int& handle, std::string& text);
// text: the oldest progress line not read yet, else the latest text (at the end the outcome). errorCode:
// after the end, 0 when the page was sent. Returns 1 once the port has been released, else 0 (also for
// a handle that is not known).
int GetPowerPageStatus(int handle, int& errorCode, std::string& text);
// Asks the worker to end the call; it ends with ppCancelled and "Operator interrupted session".
void CancelPowerPage(int handle);
// The caller needs the page no more: its texts go once the worker has ended.
void ForgetPowerPage(int handle);
// Workers still running.
int RunningPowerPages();

// How long the worker waits for each answer. Tests shorten them; a modem needs the defaults.
struct TPowerPageTimings {
    int CommandMs = 5000;     // OK after a command
    int ConnectMs = 60000;    // the outcome of a dial
    int PromptEveryMs = 2000; // CR sent this often until the terminal says "ID="
    int PromptTries = 5;
    int ReplyMs = 10000;      // the terminal's answer to the log-on and to each block
};
void SetPowerPageTimings(const TPowerPageTimings& timings);

}  // namespace nv
