/*
 * Checks a mail server through one short dialogue on a blocking socket, taking the code of each
 * reply with SmtpReplyCode. The status byte starts as bad, rises to host alive once HELO is
 * accepted, and is replaced by the VRFY verdict when one is asked for. A socket error ends the
 * dialogue at that point and is turned into a status by its class.
 */
#include "engine/probes/smtp.h"

#include "engine/net/ip_helpers.h"
#include "engine/net/blocking_socket.h"

namespace nv {

int SmtpReplyCode(const std::string& line) {
    if (line.size() < 3) return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

uint8_t SmtpProbe(const TSmtpProbeParams& params, bool startWinSock) {
    const int timeoutMs = params.Timeout > 0 ? params.Timeout * 1000 : 180000;
    try {
        TSyncSocket sock(TSyncSocket::kStream, startWinSock);
        sock.Connect(params.Host, params.Port, timeoutMs);
        std::string reply;
        sock.ReceiveText(timeoutMs, reply);
        if (SmtpReplyCode(reply) != 220) return kSmtpBad;
        sock.SendText("HELO " + GetLocalHostName() + "\r\n");
        sock.ReceiveText(timeoutMs, reply);
        int code = SmtpReplyCode(reply);
        // A 220 here is one more greeting line, still ahead of the HELO answer, so one further
        // reply is read.
        if (code == 220) {
            sock.ReceiveText(timeoutMs, reply);
            code = SmtpReplyCode(reply);
        }
        uint8_t status = kSmtpBad;
        if (code == 250) {
            status = kSmtpHostAlive;
            if (params.Vrfy) {
                sock.SendText("VRFY " + params.VrfyAddress + "\r\n");
                sock.ReceiveText(timeoutMs, reply);
                code = SmtpReplyCode(reply);
                // 251 counts as success too: the server accepts the address and forwards for it.
                status = code == 250 || code == 251 ? kSmtpOk : kSmtpBad;
            }
        }
        sock.SendText("QUIT\r\n");
        return status;
    } catch (const EYQSyncSockError& e) {
        switch (e.ErrorClass()) {
            case kSockTimeout:
            case kSockSendFailed:
            case kSockReadFailed:
            case kSockConnectFailed: return kSmtpNoAnswer;
            case kSockResolveFailed: return kSmtpUnknownHost;
            default: return kSmtpUnknown;
        }
    } catch (const std::exception&) {
        return kSmtpUnknown;
    }
}

}  // namespace nv
