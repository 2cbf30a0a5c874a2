/*
 * Runs the SMTP and POP3 dialogues from socket signals, without blocking. The SMTP side works
 * through a queue of steps: Next writes the front step's line, Received takes one whole reply,
 * drops that step, checks the reply class and calls Next again, until the empty queue leads to
 * Done or a wrong reply to Fail. The POP3 side has a fixed course and keeps only a stage number.
 * Both gather bytes in buffer_, since a reply may come in pieces. Open must have succeeded before
 * Mail or Quit, which only write to the connection it made.
 */
#include "engine/senders/mail_clients.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <cctype>

namespace nv {

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string Base64(const std::string& s) { return Bytes(s).toBase64().toStdString(); }
std::string FromBase64(const std::string& s) {
    return QByteArray::fromBase64(QByteArray::fromStdString(s)).toStdString();
}

// The message as DATA sends it: every line starting with "." gets another one, and the end mark.
std::string DotStuffed(const std::string& message) {
    std::string out;
    out.reserve(message.size() + 16);
    // True at the very start too, so a message whose first character is a dot is covered: ".a"
    // goes out as "..a", CR LF, ".", CR LF.
    bool lineStart = true;
    for (char c : message) {
        if (lineStart && c == '.') out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // The end mark counts only on a line of its own, so a last line without a break gets one
    // first. An empty message needs none.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + ".\r\n";
}

}  // namespace

int SocketErrorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return 10061;
        case QAbstractSocket::HostNotFoundError: return 11001;
        case QAbstractSocket::SocketTimeoutError: return 10060;
        case QAbstractSocket::RemoteHostClosedError: return 10054;
        case QAbstractSocket::NetworkError: return 10050;
        // Other errors keep their Qt number above 10000, so SocketAccessError (3) gives 10003. No
        // case yields 0, which the callbacks take as success.
        default: return 10000 + static_cast<int>(error);
    }
}

bool TakeSmtpReply(std::string& buffer, int& code, std::string& text) {
    size_t pos = 0;
    std::string joined;
    // Reads line by line but erases nothing until the last line of the reply is there, so a false
    // return leaves buffer, code and text as they were and the next call starts over with more
    // bytes. "250-a" and "250 b" give code 250 and text "a b".
    for (;;) {
        const size_t end = buffer.find('\n', pos);
        if (end == std::string::npos) return false;
        std::string line = buffer.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        // A dash right after the three digits marks a continuation line; a blank or nothing there
        // ends the reply.
        const bool more = line.size() >= 4 && line[3] == '-';
        if (!joined.empty()) joined += ' ';
        joined += line.size() > 4 ? line.substr(4) : std::string();
        if (more) continue;
        code = 0;
        if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])))
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        text = joined;
        // Only the reply taken goes; bytes of a following one stay for the next call.
        buffer.erase(0, pos);
        return true;
    }
}

TSmtpClient::TSmtpClient() {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { Received(); });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        if (OnDisplay) OnDisplay("Connected to " + Host);
        // The greeting is the first reply waited for.
        waiting_ = true;
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Fail and Abort clear busy_, so a socket error that follows either of them is not
        // reported as a second result.
        if (!busy_) return;
        Fail(SocketErrorNumber(e), socket_.errorString().toStdString());
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        // When errorOccurred has already reported the close, busy_ is false here and only the
        // state change is passed on.
        if (busy_) Fail(SocketErrorNumber(QAbstractSocket::RemoteHostClosedError), "Connection closed by remote host");
        if (OnStateChange) OnStateChange();
    });
}

// Replaces whatever steps are queued, so it must not be called while another request is running.
void TSmtpClient::Run(TRequest request, std::deque<TStep> steps) {
    request_ = request;
    busy_ = true;
    error_.clear();
    steps_ = std::move(steps);
    Next();
}

void TSmtpClient::Next() {
    if (steps_.empty()) {
        Done();
        return;
    }
    // The step stays at the front while its reply is awaited; Received removes it.
    const TStep& s = steps_.front();
    if (!s.Line.empty()) {
        socket_.write(Bytes(s.Line));
        if (OnDisplay && !s.Secret) {
            std::string shown = s.Line;
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
            // The message itself is not repeated in the dialogue, only its size.
            if (shown.find('\n') != std::string::npos) shown = "(message, " + std::to_string(s.Line.size()) + " bytes)";
            OnDisplay("> " + shown);
        }
    }
    waiting_ = true;
}

void TSmtpClient::Received() {
    buffer_ += socket_.readAll().toStdString();
    int code = 0;
    std::string text;
    // waiting_ holds back replies nobody has asked for yet. Done's callback may start the next
    // request from inside this loop, as the form does with Mail after Open; waiting_ is then true
    // again and the loop simply goes on.
    while (waiting_ && TakeSmtpReply(buffer_, code, text)) {
        if (OnDisplay) OnDisplay("< " + std::to_string(code) + " " + text);
        if (steps_.empty()) continue;
        // Copied and removed before After runs, because After may put a new step at the front,
        // which has to be the next one sent.
        const TStep step = steps_.front();
        steps_.pop_front();
        // Only the first digit counts: 250 and 235 both satisfy 2, 334 and 354 satisfy 3.
        if (code / 100 != step.Wanted) {
            Fail(code, text);
            return;
        }
        if (step.After) step.After(text);
        Next();
    }
}

// Clears the state before the callback, so the callback may abort or start anew. The connection is
// left open; closing it is up to the receiver.
void TSmtpClient::Fail(int code, const std::string& text) {
    busy_ = false;
    waiting_ = false;
    steps_.clear();
    error_ = text;
    if (OnRequestDone) OnRequestDone(request_, code);
}

void TSmtpClient::Done() {
    busy_ = false;
    waiting_ = false;
    if (request_ == smtpQuit) socket_.disconnectFromHost();
    if (OnRequestDone) OnRequestDone(request_, 0);
}

void TSmtpClient::AddAuthSteps(std::deque<TStep>& steps) {
    switch (AuthType) {
        case authPlain:
            // Both NUL bytes are part of the data, hence the counted strings: a literal "\0" would
            // be read as empty. User "u" with password "p" gives "AHUAcA==".
            steps.push_back({"AUTH PLAIN " + Base64(std::string(1, '\0') + Username + std::string(1, '\0') + Password) +
                                 "\r\n",
                             2, true, nullptr});
            break;
        case authLogin:
            steps.push_back({"AUTH LOGIN\r\n", 3, false, nullptr});
            steps.push_back({Base64(Username) + "\r\n", 3, true, nullptr});
            steps.push_back({Base64(Password) + "\r\n", 2, true, nullptr});
            break;
        case authCramMD5:
            // The answer depends on the server's challenge, so it can only be built once that
            // reply is in: the HMAC-MD5 of the decoded challenge, keyed with the password, as 32
            // hex digits after the user name. By then the queue has moved into steps_, so the
            // lambda adds to that and not to the local one.
            steps.push_back({"AUTH CRAM-MD5\r\n", 3, false, [this](const std::string& challenge) {
                                 const QByteArray digest = QMessageAuthenticationCode::hash(
                                     QByteArray::fromStdString(FromBase64(challenge)), Bytes(Password),
                                     QCryptographicHash::Md5);
                                 steps_.push_front(
                                     {Base64(Username + " " + digest.toHex().toStdString()) + "\r\n", 2, true, nullptr});
                             }});
            break;
        default:
            break;
    }
}

void TSmtpClient::Open() {
    buffer_.clear();
    std::deque<TStep> steps;
    // Has no line to send. Next is not called here: the greeting's arrival removes this step and
    // so sets off EHLO.
    steps.push_back({"", 2, false, nullptr});  // the greeting
    steps.push_back({"EHLO " + (SignOn.empty() ? std::string("localhost") : SignOn) + "\r\n", 2, false, nullptr});
    AddAuthSteps(steps);
    request_ = smtpOpen;
    busy_ = true;
    error_.clear();
    steps_ = std::move(steps);
    waiting_ = false;
    socket_.abort();
    socket_.connectToHost(QString::fromStdString(Host), static_cast<quint16>(Port));
}

void TSmtpClient::Mail() {
    std::deque<TStep> steps;
    steps.push_back({"MAIL FROM:<" + MailFrom + ">\r\n", 2, false, nullptr});
    // Each recipient must be accepted; one refusal ends the request before DATA is sent.
    for (const std::string& r : Recipients) steps.push_back({"RCPT TO:<" + r + ">\r\n", 2, false, nullptr});
    steps.push_back({"DATA\r\n", 3, false, nullptr});
    steps.push_back({DotStuffed(Message), 2, false, nullptr});
    Run(smtpMail, std::move(steps));
}

void TSmtpClient::Quit() { Run(smtpQuit, {{"QUIT\r\n", 2, false, nullptr}}); }

// busy_ is cleared first so that closing the socket is not reported as a failed request.
// OnStateChange may run twice, once from the disconnected signal and once here, so its receiver
// has to bear that.
void TSmtpClient::Abort() {
    busy_ = false;
    waiting_ = false;
    steps_.clear();
    socket_.abort();
    if (OnStateChange) OnStateChange();
}

TPop3Client::TPop3Client() {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { Received(); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (busy_) Finish(SocketErrorNumber(e), socket_.errorString().toStdString());
    });
}

void TPop3Client::Send(const std::string& line) { socket_.write(Bytes(line + "\r\n")); }

void TPop3Client::Open() {
    request_ = popOpen;
    busy_ = true;
    stage_ = 0;
    buffer_.clear();
    socket_.abort();
    socket_.connectToHost(QString::fromStdString(Host), static_cast<quint16>(Port));
}

void TPop3Client::Quit() {
    request_ = popQuit;
    busy_ = true;
    // Stage 3 falls to the default case in Received, so one +OK ends the request.
    stage_ = 3;
    Send("QUIT");
}

void TPop3Client::Abort() {
    busy_ = false;
    socket_.abort();
}

void TPop3Client::Finish(int code, const std::string& text) {
    busy_ = false;
    error_ = text;
    // A successful Open keeps the connection, as Quit still has to be sent over it.
    if (request_ == popQuit || code != 0) socket_.disconnectFromHost();
    if (OnRequestDone) OnRequestDone(request_, code);
}

void TPop3Client::Received() {
    buffer_ += socket_.readAll().toStdString();
    size_t end;
    while (busy_ && (end = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (OnDisplay) OnDisplay("< " + line);
        if (line.rfind("+OK", 0) != 0) {
            // POP3 has no reply numbers, so any refusal is code 1. "-ERR no" leaves "no", and a
            // bare "-ERR" leaves an empty text.
            Finish(1, line.rfind("-ERR", 0) == 0 ? line.substr(line.size() > 4 ? 5 : 4) : line);
            return;
        }
        // Each +OK sends the next line: the greeting brings USER, its answer PASS, and the answer
        // to PASS ends Open. Send shows nothing in the dialogue, so the password stays out of it.
        switch (stage_) {
            case 0: stage_ = 1; Send("USER " + Username); break;
            case 1: stage_ = 2; Send("PASS " + Password); break;
            default: Finish(0, ""); break;
        }
    }
}

}  // namespace nv
