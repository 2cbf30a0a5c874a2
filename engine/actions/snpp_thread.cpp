// An SNPP page in a worker thread.
#include <exception>

#include "engine/actions/action_threads.h"
#include "engine/probes/snpp.h"

namespace nv {

// The strings come by value and are moved into the members, so the worker keeps its own copies and
// does not need the caller's strings to outlive StartSnppPage.
TSNPPSetThread::TSNPPSetThread(std::string server, uint16_t port, std::string user, std::string password,
                               std::string pagerId, std::string message)
    : Server(std::move(server)),
      CallerId(std::move(user)),
      Password(std::move(password)),
      PagerId(std::move(pagerId)),
      Message(std::move(message)),
      Port(port) {}

void TSNPPSetThread::Execute() {
    try {
        TSnppPage page;
        page.Server = Server;
        page.Port = Port;
        page.Login = CallerId;
        page.Password = Password;
        page.PagerId = PagerId;
        // The message always ends with CR LF; one that has it already is sent unchanged.
        page.Message = Message;
        // The length test must come first: size() - 2 would wrap around for a shorter text. "ok"
        // becomes "ok\r\n", and so does an empty message become just "\r\n".
        if (page.Message.size() < 2 || page.Message.compare(page.Message.size() - 2, 2, "\r\n") != 0)
            page.Message += "\r\n";
        SendSnppPage(page);
        Pass("SNPP message to " + PagerId + " has been sent", false);
    } catch (const std::exception& e) {
        // A std::exception from the sending ends here as a failed outcome: Pass gets true with the
        // reason, false after a success.
        Pass(std::string("SNPP Error: ") + e.what(), true);
    }
}

void StartSnppPage(const std::string& server, uint16_t port, const std::string& user, const std::string& password,
                   const std::string& pagerId, const std::string& message) {
    TActionThread::Start(std::make_unique<TSNPPSetThread>(server, port, user, password, pagerId, message));
}

}  // namespace nv
