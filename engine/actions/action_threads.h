#pragma once
// The actions that would wait on the system or the network run in short-lived worker threads of the
// process's group (ProcessWorkers): service control, SNMP set, SNPP page and event-log record. A thread
// works on copies of its request, hands each result line to the main thread, which writes it to the
// system log (LogResult), and frees itself when its body ends. At exit the group is told to stop and
// joined with a deadline; the bodies' waits end when told to stop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/system_helpers.h"

namespace nv {

class TActionThread {
public:
    virtual ~TActionThread() = default;
    TActionThread(const TActionThread&) = delete;
    TActionThread& operator=(const TActionThread&) = delete;

    // Main thread: runs the thread's body in the process's group; the group owns it from then on. A
    // group that is stopping refuses it, and nothing runs.
    static bool Start(std::unique_ptr<TActionThread> thread);

    // Main thread: writes a pending result line to the system log (success lines with LogSuccessActions
    // on, failure lines with LogFailedActions) and clears it.
    void LogResult();

protected:
    TActionThread();
    virtual void Execute() = 0;
    // Worker: sets the result line and hands it to the main thread at once.
    void Pass(std::string line, bool isError);
    // Worker: waits the time given; true when the program is closing meanwhile.
    bool Wait(std::chrono::milliseconds time) const;
    // The service logon user for the bodies that act as it (copied when the thread is made).
    const UserToken* ServiceUser() const { return serviceUser_ ? &serviceToken_ : nullptr; }

    std::string ResultLine;
    bool ResultIsError = false;

private:
    bool serviceUser_ = false;
    UserToken serviceToken_{};
};

// Stops (mode 0), starts (1) or restarts (2) a service of a computer (empty: this one).
class TRestServiceThread : public TActionThread {
public:
    TRestServiceThread(std::string computer, std::string service, std::string parameters, uint8_t mode,
                       std::string user, std::string password);
    // How the stop is waited for: once a second, at most 60 times. The wait returns true when the
    // program is closing; tests put in one that does not sleep.
    std::function<bool(std::chrono::milliseconds)> PollWait;

protected:
    void Execute() override;

private:
    std::string Computer, Service, Parameters, User, Password;
    uint8_t Mode;
};

class TSNMPSetThread : public TActionThread {
public:
    TSNMPSetThread(std::string agent, std::string community, int timeoutMs, int retries, std::string oid,
                   std::string value);

protected:
    void Execute() override;

private:
    std::string Agent, Community, OID, Value;
    int Timeout, Retries;
};

class TSNPPSetThread : public TActionThread {
public:
    // user empty: no login (LOGI) is sent.
    TSNPPSetThread(std::string server, uint16_t port, std::string user, std::string password, std::string pagerId,
                   std::string message);

protected:
    void Execute() override;

private:
    std::string Server, CallerId, Password, PagerId, Message;
    uint16_t Port;
};

class TLogEventThread : public TActionThread {
public:
    TLogEventThread(std::string computer, std::string source, int eventType, int category, int eventId,
                    std::string description, std::string user, std::string password);

protected:
    void Execute() override;

private:
    std::string Computer, Source, Description, User, Password;
    int EventType, Category, EventId;
};

// The start routines: main thread; each copies its arguments into a new thread and returns at once.
// Outcomes reach the system log only.
void StartServiceControl(const std::string& computer, const std::string& service, const std::string& parameters,
                         uint8_t mode, const std::string& user, const std::string& password);
void StartSnmpSet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
                  const std::string& oid, const std::string& value);
void StartSnppPage(const std::string& server, uint16_t port, const std::string& user, const std::string& password,
                   const std::string& pagerId, const std::string& message);
void StartEventLogWrite(const std::string& computer, const std::string& source, int eventType,
                        const std::string& user, const std::string& password, const std::string& description,
                        int eventId, int category);

}  // namespace nv
