#pragma once
// The web pager of the "Send message to ICQ" action: one HTTP GET to the web-pager service, whose host is
// the [Pagers] WebPagerHost setting, in a worker thread of the process's group.
#include <string>

#include "engine/actions/action_threads.h"

namespace nv {

// The built-in body of the web-pager kind (no existing mail template): lines joined by CR LF.
extern const char* const kBuiltInWebPagerText;

class Ticqpager : public TActionThread {
public:
    // Stores each value URL-encoded; an empty sender name or e-mail becomes "Anonymous". host: the
    // service's host ("name" or "name:port"); empty gives the failure line.
    Ticqpager(const std::string& senderName, const std::string& senderEmail, const std::string& icqNumber,
              const std::string& subject, const std::string& body, std::string host);
    // The request's URL: http://<host>/scripts/WWPMsg.dll?from=..&fromemail=..&subject=..&body=..&to=..&submit=send
    std::string Url() const;

protected:
    void Execute() override;

private:
    std::string SenderName, SenderEmail, Subject, Body, ICQNumber, Host, Number;
};

// Starts a web-pager thread with the host of the settings.
void StartWebPager(const std::string& senderName, const std::string& senderEmail, const std::string& icqNumber,
                   const std::string& subject, const std::string& body);

}  // namespace nv
