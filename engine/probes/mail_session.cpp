/*
 * Wraps one libcurl easy handle that lives as long as the session. The constructor sets what stays
 * the same for all commands, and Run adds the command, the output sink and the error buffer,
 * performs the transfer and leaves the message in error_. MailFailureStatus then condenses the
 * libcurl code Run returned.
 */
#include "engine/probes/mail_session.h"

#include <curl/curl.h>

#include <mutex>

#include "core/base/exceptions.h"

namespace nv {

namespace {

constexpr size_t kBodyLimit = size_t(16) << 20;

void GlobalInit() {
    static std::once_flag once;
    // Global set-up must not race between threads that create their first sessions together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TSink {
    std::string* body;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<TSink*>(user);
    const size_t n = size * count;
    // Checked before appending, so body never grows past 16777216 bytes. Returning less than n
    // makes libcurl stop, which MailFailureStatus reports as 3.
    if (sink->body->size() + n > kBodyLimit) return 0;  // libcurl ends the command with a write error
    sink->body->append(data, n);
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::function<bool()>*>(user);
    // A nonzero result aborts the transfer. An empty function means the session cannot be
    // cancelled; the first test avoids calling it.
    return (*cancelled && (*cancelled)()) ? 1 : 0;
}

}  // namespace

TMailSession::TMailSession(const std::string& scheme, const std::string& address, int port,
                           const std::string& user, const std::string& password, int timeoutSec,
                           std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)) {
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) throw Exception("Cannot create the mail client");
    curl_ = curl;
    url_ = scheme + "://" + address + ":" + std::to_string(port) + "/";
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    // Keeps libcurl from using signals for time-outs, which would be unsafe with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSec));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSec));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    // libcurl keeps this pointer to the member, so the object must stay at its address; the
    // deleted copy operations ensure that.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled_);
    // Without this libcurl would not call Progress, and cancelling would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

TMailSession::~TMailSession() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

int TMailSession::Run(const std::string& command, bool noBody, std::string& body) {
    CURL* curl = static_cast<CURL*>(curl_);
    body.clear();
    TSink sink{&body};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
    // Using the same handle lets libcurl reuse the logged-in connection, so a mailbox selected by
    // one command stays selected for the next.
    const CURLcode rc = curl_easy_perform(curl);
    // error and sink live on this stack frame, so the handle must not keep pointers to them after
    // the return.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    // The buffer's text is preferred because it is more specific; it can stay empty, and then the
    // general text for the code is used.
    error_ = rc == CURLE_OK ? std::string() : (*error ? std::string(error) : std::string(curl_easy_strerror(rc)));
    return static_cast<int>(rc);
}

uint8_t MailFailureStatus(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_COULDNT_RESOLVE_HOST: return 4;
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: return 2;
        case CURLE_LOGIN_DENIED:
        case CURLE_REMOTE_ACCESS_DENIED:
        // libcurl gives this code when the server answers a custom command with a refusal, such as
        // EXAMINE of a missing mailbox.
        case CURLE_QUOTE_ERROR:
        case CURLE_WEIRD_SERVER_REPLY: return 8;
        default: return 3;
    }
}

}  // namespace nv
