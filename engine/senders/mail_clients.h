#pragma once
// Event-driven SMTP and POP3 clients for the e-mail sender, on QTcpSocket in the main thread. Each high
// level request (Open, Mail, Quit) ends with one RequestDone call: code 0 on success, else the server's
// reply code or a socket error number, with ErrorText() telling why.
#include <QObject>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nv {

// Takes one complete reply off the front of buffer (continuation lines "250-..." included): true with
// the code of its last line and the text of all lines joined by blanks; false while it is incomplete.
bool TakeSmtpReply(std::string& buffer, int& code, std::string& text);

class TSmtpClient : public QObject {
public:
    enum TRequest { smtpConnect, smtpHelo, smtpMailFrom, smtpRcptTo, smtpData, smtpOpen, smtpMail, smtpQuit };
    enum TAuth { authNone = 0, authPlain = 1, authLogin = 2, authCramMD5 = 3 };

    std::string Host;
    int Port = 25;
    std::string Username, Password, SignOn;
    int AuthType = authNone;
    std::string MailFrom;                 // envelope sender (address only)
    std::vector<std::string> Recipients;  // envelope recipients (addresses only)
    std::string Message;                  // headers and body, lines ended by CR LF

    std::function<void(TRequest request, int code)> OnRequestDone;
    std::function<void(const std::string& line)> OnDisplay;
    std::function<void()> OnStateChange;  // after an abort or the end of the connection

    void Open();
    void Mail();
    void Quit();
    void Abort();
    bool Ready() const { return socket_.state() == QAbstractSocket::UnconnectedState && !busy_; }
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    const std::string& ErrorText() const { return error_; }

    TSmtpClient();

private:
    struct TStep {
        std::string Line;   // sent first (empty: none)
        int Wanted;         // the reply class wanted (2 or 3)
        bool Secret = false;  // not shown in the dialogue
        std::function<void(const std::string& replyText)> After;  // may queue more steps
    };
    void Run(TRequest request, std::deque<TStep> steps);
    void Next();
    void Received();
    void Fail(int code, const std::string& text);
    void Done();
    void AddAuthSteps(std::deque<TStep>& steps);

    QTcpSocket socket_;
    std::string buffer_;
    std::deque<TStep> steps_;
    TRequest request_ = smtpOpen;
    bool busy_ = false;
    bool waiting_ = false;
    std::string error_;
};

class TPop3Client : public QObject {
public:
    enum TRequest { popOpen, popQuit };
    std::string Host;
    int Port = 110;
    std::string Username, Password;
    std::function<void(TRequest request, int code)> OnRequestDone;
    std::function<void(const std::string& line)> OnDisplay;

    TPop3Client();
    void Open();
    void Quit();
    void Abort();
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    const std::string& ErrorText() const { return error_; }

private:
    void Received();
    void Send(const std::string& line);
    void Finish(int code, const std::string& text);

    QTcpSocket socket_;
    std::string buffer_;
    TRequest request_ = popOpen;
    int stage_ = 0;  // 0 greeting, 1 USER, 2 PASS, 3 QUIT
    bool busy_ = false;
    std::string error_;
};

// A socket error as a number in the range the dialogue shows (refused 10061, unknown host 11001, ...).
int SocketErrorNumber(QAbstractSocket::SocketError error);

}  // namespace nv
