#pragma once
// The TCP and UDP data senders of the "Send data to TCP/UDP port" action: an initial packet, then after
// an optional wait a final packet, from the main thread's event loop. Each sender frees itself once it
// has logged its outcome (success lines with [Logging] LogSuccessActions, failure lines with
// LogFailedActions); a TCP sender lets its connection flush what is still buffered first.
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class QTcpSocket;
class QUdpSocket;

namespace nv {

class TSendTCPPacket : public QObject {
public:
    TSendTCPPacket(std::string host, uint16_t port, std::string initial, std::string final, int waitSeconds);
    ~TSendTCPPacket() override;
    void Start();

private:
    void Connected();
    void ConnectFailed();
    void SendFinal(bool fromTimer);
    void Finish();
    void Free();
    std::string Where() const;

    std::string Host, Port, InitPacket, FinalPacket;
    int Wait;
    bool FailureReported = false;
    bool SocketError = false;
    std::string ErrorText;
    QTcpSocket* socket_;
    std::unique_ptr<QTimer> timer_;
};

class TSendUDPPacket : public QObject {
public:
    TSendUDPPacket(std::string host, uint16_t port, std::string initial, std::string final, int waitSeconds);
    ~TSendUDPPacket() override;
    void Start();

private:
    void Opened();
    bool SendPacket(const std::string& packet);
    void Finish();

    std::string Host, Port, InitPacket, FinalPacket;
    int Wait;
    std::string ErrorText;
    bool SocketError = false;
    QUdpSocket* socket_;
    std::unique_ptr<QTimer> timer_;
};

// Start sending and return at once. Main thread, with an event loop running.
void SendTcpData(const std::string& host, uint16_t port, const std::string& initial, const std::string& final,
                 int waitSeconds);
void SendUdpData(const std::string& host, uint16_t port, const std::string& initial, const std::string& final,
                 int waitSeconds);

}  // namespace nv
