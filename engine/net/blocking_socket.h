#pragma once
// Blocking IPv4 sockets with time-outs for the probes and the agent client, and the one-shot
// request helpers that answer with a result number and an error text instead of raising.
#include <cstdint>
#include <mutex>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

// Error classes of socket failures (also the negative results of the one-shot helpers).
enum SyncSockErrorClass {
    kSockTimeout = 0,
    kSockInitFailed = -1,
    kSockResolveFailed = -2,
    kSockCreateFailed = -3,
    kSockSendFailed = -4,
    kSockReadFailed = -5,
    kSockConnectFailed = -6,
    kSockWinsockError = -7,
};

// The message of an error class ("Timeout", "Connection error" ...).
std::string SyncSockErrorClassText(int errorClass);

class EYQSyncSockError : public Exception {
public:
    EYQSyncSockError(int errorClass, std::string errorText, int errorCode);
    int ErrorClass() const { return FErrorClass; }
    int ErrorCode() const { return FErrorCode; }  // WinSock code (0 for a plain time-out)
    const std::string& ErrorText() const { return FErrorText; }  // the system's text for the code

private:
    int FErrorClass;
    int FErrorCode;
    std::string FErrorText;
};

// What a socket's waits look at while they wait (TSyncSocket::SetStop): true once nobody wants the answer
// any more. Asked on the socket's thread; any thread may make it true.
class TSocketStop {
public:
    virtual bool Stopped() const = 0;

protected:
    ~TSocketStop() = default;
};

class TSyncSocket {
public:
    enum { kStream = 1, kDatagram = 2 };

    // startWinSock is kept for callers written for a platform that needs a start-up; nothing
    // needs starting on Linux.
    explicit TSyncSocket(int socketType = kStream, bool startWinSock = false);
    ~TSyncSocket();
    TSyncSocket(const TSyncSocket&) = delete;
    TSyncSocket& operator=(const TSyncSocket&) = delete;

    // Opens a new socket and connects; the time-out (ms, 0 = none) also bounds later SendText calls.
    void Connect(const std::string& host, int port, int timeoutMs);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    // From another thread: ends what the socket's own thread waits for (connect, send, receive) at
    // once, as if the peer had gone, and makes a later Connect fail. For an operator's Cancel.
    void Interrupt();
    // A stop the socket's waits (connect, send, receive) look at about ten times a second while it is
    // set: once it gives true, the wait under way and every later one fail at once with the system's
    // "Operation canceled" (the error class of what waited). The stop must outlive the socket's use; null
    // (the default) waits as before. For a request whose answer may be dropped while it waits.
    void SetStop(const TSocketStop* stop) { FStop = stop; }
    bool StopRequested() const { return FStop && FStop->Stopped(); }

    // Time-out 0 waits without limit, -1 only polls. A stop (SetStop) raises EYQSyncSockError.
    bool WaitForRead(int timeoutMs);
    bool WaitForWrite(int timeoutMs);

    void SendBuffer(const void* data, size_t length, int timeoutMs);
    void SendText(const std::string& text);
    void ReceiveText(int timeoutMs, std::string& text);
    [[noreturn]] void RaiseError(int errorClass, int code);

    int LastError() const { return FLastError; }
    int LastErrorClass() const { return FLastErrorClass; }
    int Handle() const { return FHandle; }

private:
    bool Wait(short events, int timeoutMs);
    // poll() for the events (timeoutMs as poll takes it: -1 without limit, 0 a look), in slices while a
    // stop is set; a wait raises errorClass with ECANCELED once the stop gives true.
    int PollStoppable(short events, int timeoutMs, short* revents, int errorClass);

    int FHandle = -1;  // written under FHandleLock, which Interrupt takes to read it
    std::mutex FHandleLock;
    bool FInterrupted = false;  // under FHandleLock
    int FType;
    int FLastErrorClass = 0;
    int FLastError = 0;
    int FSendTimeout = 0;
    const TSocketStop* FStop = nullptr;
};

// All three never raise; errorText is empty on success.
// Bytes received (or sent when replySize is 0); 0 time-out; -1..-5 error class. The reply is awaited
// timeoutSec seconds, at most kMaxTimeoutSeconds; at or below 0 not at all.
int UdpRequest(const std::string& host, int port, int timeoutSec, std::string& errorText, int replySize,
               int requestLength, void* reply, const void* request);
// 1 connected (socket left non-blocking in sock); 0 time-out; -2, -3, -6 error class. sock is -1
// when no socket was created; the caller closes it otherwise.
int TcpConnect(int& sock, const std::string& host, int port, std::string& errorText, int timeoutMs);
// Bytes received, 1 when connected and no reply was wanted; 0 time-out or closed; -1..-6. Sending and
// the reply wait timeoutMs each, at most kMaxTimeoutMs, which is also the wait for 0 or below (whose
// connect is the system's own, without a time-out of ours).
int TcpRequest(const std::string& host, int port, int timeoutMs, std::string& errorText, int replySize,
               int requestLength, void* reply, const void* request);

// The IPv4 address of a dotted text or host name (network order); false when it has none.
bool ResolveIPv4(const std::string& host, uint32_t& address);

}  // namespace nv
