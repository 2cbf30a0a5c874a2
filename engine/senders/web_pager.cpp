/*
 * Sends a pager message as one HTTP GET and judges success by the page that comes back.
 * StartWebPager hands a Ticqpager to TActionThread; the constructor encodes the values, Url joins
 * them and Execute makes the request and passes on one outcome line.
 */
#include "engine/senders/web_pager.h"

#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "engine/probes/url_check.h"

namespace nv {

const char* const kBuiltInWebPagerText =
    "Message from Norvane (host changed status)\r\n"
    "\r\n"
    "Test name: %HostName%\r\n"
    "Status   : %STATUS%\r\n"
    "Date     : %DATETIME%\r\n"
    "Test     : %TestMethod%\r\n"
    "\r\n"
    "Comment  : %TaskComment%\r\n"
    "Actions  : %AlertProfile%\r\n"
    "\r\n"
    "Please note: Norvane could not find the message template specified for the action. Default template was "
    "used instead";

namespace {
constexpr int kWebPagerTimeoutMs = 15000;
// The reply page must contain this exact text for the message to count as sent; a change in its
// wording turns successes into failures.
constexpr char kSentSentence[] = "server will locate the user and send this message";
}  // namespace

Ticqpager::Ticqpager(const std::string& senderName, const std::string& senderEmail, const std::string& icqNumber,
                     const std::string& subject, const std::string& body, std::string host)
    : SenderName(URLEncode(senderName)),
      SenderEmail(URLEncode(senderEmail)),
      Subject(URLEncode(subject)),
      Body(URLEncode(body)),
      ICQNumber(URLEncode(icqNumber)),
      Host(std::move(host)),
      Number(icqNumber) {
    if (SenderName.empty()) SenderName = "Anonymous";
    if (SenderEmail.empty()) SenderEmail = "Anonymous";
}

std::string Ticqpager::Url() const {
    // The values are already encoded by the constructor; encoding them again here would turn each
    // % into %25.
    return "http://" + Host + "/scripts/WWPMsg.dll?from=" + SenderName + "&fromemail=" + SenderEmail +
           "&subject=" + Subject + "&body=" + Body + "&to=" + ICQNumber + "&submit=send";
}

void Ticqpager::Execute() {
    bool sent = false;
    // With no host there is no request, and sent stays false.
    if (!Host.empty()) {
        std::string page;
        const uint8_t status = InetCheckUrl(Url(), true, true, false, kWebPagerTimeoutMs, page);
        // A fetched page alone is not enough, since the service could answer with a page that
        // reports a refusal.
        sent = status == 1 && page.find(kSentSentence) != std::string::npos;
    }
    if (sent) Pass("Message to ICQ #" + Number + " has been sent", false);
    else Pass("Error: Cannot send message to ICQ #" + Number, true);
}

void StartWebPager(const std::string& senderName, const std::string& senderEmail, const std::string& icqNumber,
                   const std::string& subject, const std::string& body) {
    // The host is read from the settings before the thread starts, so a later change of the
    // setting does not affect this message.
    TActionThread::Start(std::make_unique<Ticqpager>(senderName, senderEmail, icqNumber, subject, body,
                                                     Settings()->Pagers.WebPagerHost));
}

}  // namespace nv
