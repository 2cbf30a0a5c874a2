/*
 * Turns a mail action into a message and sees it through to a logged outcome. SendActionMail fills
 * a form and calls StartBtnClick, which loads the account, builds the message and opens SMTP, or
 * POP3 first where the account asks for it. The clients' callbacks carry on from there:
 * SmtpRequestDone leads from Open to Mail to Quit, and a failure passes through SmtpStateChange,
 * which starts over with the backup account or gives up. Finish records the result and closes the
 * form, or leaves that to its window. Attempt, PopPhase, Error and finished_ hold the progress
 * between callbacks.
 */
#include "engine/senders/mail_sender.h"

#include <iconv.h>
#include <unistd.h>

#include <QByteArray>
#include <QThread>
#include <exception>
#include <cerrno>
#include <ctime>
#include <random>

#include "core/base/datetime.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/actions/action_records.h"
#include "engine/actions/message_bodies.h"
#include "core/text/message_macros.h"

namespace nv {

const char* const kBuiltInMailText =
    "Message from Norvane (host changed status)\r\n"
    "\r\n"
    "HostTitle    : %HostName%\r\n"
    "Status       : %STATUS%\r\n"
    "Date         : %DATETIME%\r\n"
    "Test         : %TestMethod%\r\n"
    "\r\n"
    "Comment      : %TaskComment%\r\n"
    "Alert profile: %AlertProfile%\r\n"
    "\r\n"
    "Please note: Norvane could not find the message template specified for the action. Default template was "
    "used instead";

namespace {

// Made at first use, so a factory can be installed however early in the program's start. The
// reference lets SetMailWindowFactory replace it in place.
TMailWindowFactory& WindowFactory() {
    static TMailWindowFactory factory;
    return factory;
}

// Strips blanks and tabs only; line breaks are left to OneLine.
std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Header values come from macros that may carry a reply's text: a line break there would start a header
// of its own.
std::string OneLine(const std::string& s) {
    // Breaks are dropped, not turned into blanks: "a", CR LF, "b" becomes "ab".
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

bool IsAscii(const std::string& s) {
    // The unsigned type matters: where char is signed, bytes from 0x80 up are negative and would
    // pass for ASCII.
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// RFC 2047 for a header text that is not plain ASCII.
std::string EncodedWord(const std::string& s) {
    if (IsAscii(s)) return s;
    // The two UTF-8 bytes of an e with acute accent, C3 A9, come out as "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + QByteArray::fromStdString(s).toBase64().toStdString() + "?=";
}

// The address inside "Name <addr>", else the text itself.
std::string AddressOf(const std::string& text) {
    // Takes the first "<" and the last ">". With either missing, or in the wrong order, the whole
    // text is the address.
    const size_t lt = text.find('<'), gt = text.rfind('>');
    if (lt != std::string::npos && gt != std::string::npos && gt > lt) return Trimmed(text.substr(lt + 1, gt - lt - 1));
    return Trimmed(text);
}

std::string RfcDate() {
    // Fixed English names, because the mail format wants them whatever the locale, which strftime
    // would follow.
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // Minutes east of UTC. The sign is printed apart from the digits, so -12600 seconds give -210
    // minutes and "-0330", and 19800 seconds give "+0530".
    const long off = tm.tm_gmtoff / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+',
                  (off < 0 ? -off : off) / 60, (off < 0 ? -off : off) % 60);
    return buf;
}

std::string MessageId() {
    std::random_device rd;
    // One byte less than the buffer is offered to gethostname, so a cut-off name still ends in a
    // zero.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::snprintf(host, sizeof host, "localhost");
    char buf[64];
    // Two random 32-bit numbers as 16 hex digits, then the process id. BuildMessage relies on
    // those 16 digits standing right after the "<".
    std::snprintf(buf, sizeof buf, "%08x%08x.%d", rd(), rd(), static_cast<int>(::getpid()));
    return std::string("<") + buf + "@" + host + ">";
}

// The UTF-8 body in the template's character set; false when it cannot be converted.
bool ConvertBody(const std::string& utf8, const std::string& charset, std::string& out) {
    iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // iconv wants a pointer to non-const input, hence the copy.
    std::string in = utf8;
    // Four bytes for each input byte, with a little to spare, so that one iconv call is enough.
    out.assign(in.size() * 4 + 16, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    // Malformed UTF-8 or a character that the target set lacks ends up here. out then holds no
    // usable text and the caller must ignore it.
    if (rc == static_cast<size_t>(-1)) return false;
    out.resize(out.size() - dstLeft);
    return true;
}

std::string Base64Lines(const std::string& data) {
    const std::string b64 = QByteArray::fromStdString(data).toBase64().toStdString();
    std::string out;
    // 76 characters are the longest line MIME allows for base64. 60 bytes make 80 characters, so
    // one line of 76 and one of 4; empty data makes no line.
    for (size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
    return out;
}

std::string Now2() { return "[" + DateTimeToStr(Now()) + "]"; }

}  // namespace

void SetMailWindowFactory(TMailWindowFactory factory) { WindowFactory() = std::move(factory); }

std::vector<std::string> MailRecipients(const std::string& sendTo) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t semi = sendTo.find(';', start);
        // Line breaks go before the trimming, so a blank that stood in front of a break is trimmed
        // as well. "a; ;b" gives "a" and "b".
        const std::string part = Trimmed(OneLine(sendTo.substr(start, semi == std::string::npos ? semi : semi - start)));
        // An empty part would be refused by the server and fail the whole mail.
        if (!part.empty()) out.push_back(part);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

TSMTPForm::TSMTPForm() {
    // One tick a second, since Countdown is counted in seconds.
    CloseTimer.setInterval(1000);
    connect(&CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    Smtp.OnRequestDone = [this](TSmtpClient::TRequest r, int code) { SmtpRequestDone(r, code); };
    Smtp.OnStateChange = [this] { SmtpStateChange(); };
    Smtp.OnDisplay = [this](const std::string& line) { AddLog(Now2() + " " + line); };
    Pop3.OnRequestDone = [this](TPop3Client::TRequest r, int code) { Pop3RequestDone(r, code); };
    Pop3.OnDisplay = [this](const std::string& line) { AddLog(Now2() + " " + line); };
}

TSMTPForm::~TSMTPForm() = default;

void TSMTPForm::SetFace(std::unique_ptr<TMailWindowFace> face) {
    face_ = std::move(face);
    // Finish goes by this flag: without a face the form closes itself, with one it stays for the
    // user or the timer.
    Visible = face_ != nullptr;
}

void TSMTPForm::Changed() {
    if (face_) face_->Changed();
}

void TSMTPForm::AddLog(const std::string& line) {
    Log.push_back(line);
    Changed();
}

int TSMTPForm::Slot() const {
    const auto s = Settings();
    // Numbers the accounts from 1, while the settings array starts at 0. An odd Attempt means the
    // backup account, but only if it names a server.
    return (Attempt % 2 == 1 && !Trimmed(s->SMTP.Account[1].Server).empty()) ? 2 : 1;
}

std::string TSMTPForm::BuildMessage() const {
    const std::vector<std::string> to = MailRecipients(SendTo);
    std::string toHeader;
    for (const std::string& r : to) {
        std::string a = r;
        // front and back need a non-empty string, which MailRecipients ensures by dropping empty
        // parts.
        if (a.front() != '<') a = "<" + a;
        if (a.back() != '>') a += ">";
        toHeader += (toHeader.empty() ? "" : ", ") + a;
    }
    std::string body;
    for (size_t i = 0; i < Body.size(); ++i) body += Body[i] + (i + 1 < Body.size() ? "\r\n" : "");
    std::string charset = "UTF-8";
    // A pure ASCII body keeps the template's character set unconverted. When conversion fails,
    // both the text and its label stay UTF-8, so the reader is not told of a set the bytes are not
    // in.
    if (!Charset.empty() && !IsAscii(body)) {
        std::string converted;
        if (ConvertBody(body, Charset, converted)) {
            body = converted;
            charset = Charset;
        }
    } else if (!Charset.empty()) {
        charset = Charset;
    }
    std::string m = "From: " + OneLine(From) + "\r\nTo: " + toHeader + "\r\nSubject: " + EncodedWord(OneLine(Subject)) +
                    "\r\nDate: " + RfcDate() + "\r\nMessage-ID: " + MessageId() + "\r\nMIME-Version: 1.0\r\n";
    // Begins with its own headers, so it can follow the main headers directly in a plain mail or
    // serve as the first part of a multipart one.
    const std::string textPart = "Content-Type: text/plain; charset=" + charset +
                                 "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
    if (Attachments.empty()) return m + textPart;
    // Uses the 16 random digits of a fresh id. The underscore is not a base64 character, so the
    // attachment data cannot contain the boundary; for the text it rests on the random digits.
    const std::string boundary = "=_norvane_" + MessageId().substr(1, 16);
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary + "\r\n" + textPart;
    for (const TMailAttachment& file : Attachments) {
        m += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + file.Name +
             "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
             file.Name + "\"\r\n\r\n" + Base64Lines(file.Data);
    }
    // The two dashes after the boundary mark the end of the last part.
    return m + "--" + boundary + "--\r\n";
}

// Runs once for each stage: at the start, again after the POP3 login and again for the backup
// server. Only the button lifts an earlier cancel; the automatic calls stop at it.
void TSMTPForm::StartBtnClick(bool fromButton) {
    if (fromButton) Cancelled = false;
    if (Cancelled) return;
    Error = false;
    finished_ = false;
    const auto s = Settings();
    const TSmtpAccount& slot = s->SMTP.Account[static_cast<size_t>(Slot() - 1)];
    Smtp.Username = slot.Username;
    Smtp.Password = slot.Password;
    Smtp.SignOn = slot.HelloSign;
    // 4 stands for POP before SMTP, where the login has been made over POP3 and the SMTP session
    // sends no AUTH. Other values go to the client as they are.
    Smtp.AuthType = slot.Authentication == 4 ? TSmtpClient::authNone : slot.Authentication;
    const std::string host = Trimmed(slot.Server);
    if (host.empty()) {
        AddLog("Error: SMTP server is not defined (see \"Mailer settings\" page in Options dialog)");
        LogActionFailure("Error: Cannot send e-mail because no SMTP server is defined");
        // No line is passed because the failure has just been logged; passing one would log it
        // twice.
        Finish(true, std::nullopt);
        return;
    }
    SendVisible = CloseVisible = false;
    CancelVisible = true;
    AddLog("");
    Smtp.Recipients.clear();
    for (const std::string& r : MailRecipients(SendTo)) Smtp.Recipients.push_back(AddressOf(r));
    Smtp.Host = host;
    Smtp.Port = slot.Port;
    Smtp.MailFrom = AddressOf(OneLine(From));
    // Built anew on each run, so the backup attempt carries a fresh date and message id.
    Smtp.Message = BuildMessage();
    // With Authentication 4 the first run finds PopPhase false and takes the POP3 branch, which
    // sets it; the run after the login finds it true and goes on to SMTP. Clearing it here lets
    // the backup account have a POP3 login of its own.
    if (slot.Authentication != 4 || PopPhase) {
        PopPhase = false;
        Status = "Status: sending mail (SMTP) ...";
        Smtp.Open();
        AddLog(Now2() + " Connecting to " + host + " (SMTP) ...");
    } else {
        PopPhase = true;
        // The port is not set here: slot.Port belongs to SMTP, and the POP3 client keeps its
        // default of 110.
        Pop3.Abort();
        Pop3.Host = host;
        Pop3.Username = slot.Username;
        Pop3.Password = slot.Password;
        Status = "Status: Authentication (POP before SMTP) ...";
        AddLog(Now2() + " Connecting to " + host + " (POP before SMTP) ...");
        Pop3.Open();
    }
}

void TSMTPForm::ContinueWithSmtp() {
    if (!Cancelled) StartBtnClick(false);
}

void TSMTPForm::Pop3RequestDone(TPop3Client::TRequest request, int code) {
    // Once SMTP has begun, a late result from the POP3 session must not start it a second time.
    if (!PopPhase) return;
    const std::string suffix =
        code == 0 ? " Done" : " Error #" + std::to_string(code) + " (" + Pop3.ErrorText() + ")";
    if (request == TPop3Client::popOpen) {
        AddLog(Now2() + " Open" + suffix);
        // The login is ended properly first; SMTP then starts from the result of Quit.
        if (code == 0 && Pop3.Connected()) {
            Pop3.Quit();
            return;
        }
        // A failed login does not end the mail: SMTP is tried all the same, and that server's
        // answer decides.
        ContinueWithSmtp();
        return;
    }
    AddLog(Now2() + " Quit" + suffix);
    ContinueWithSmtp();
}

void TSMTPForm::SmtpRequestDone(TSmtpClient::TRequest request, int code) {
    const std::string suffix =
        code == 0 ? " Done" : " Error #" + std::to_string(code) + " (" + Smtp.ErrorText() + ")";
    switch (request) {
        case TSmtpClient::smtpOpen:
            AddLog(Now2() + " Open" + suffix);
            if (code == 0) Smtp.Mail();
            break;
        case TSmtpClient::smtpMail:
            AddLog(Now2() + " Mail" + suffix);
            if (code == 0) Smtp.Quit();
            break;
        case TSmtpClient::smtpQuit:
            AddLog(Now2() + " Quit" + suffix);
            // By now the server has accepted the message, so the mail counts as sent even when
            // QUIT itself fails.
            if (!Error) {
                Finish(false, "E-mail to " + SendTo + " has been sent (via " + Smtp.Host + ")");
                return;
            }
            break;
        default:
            break;
    }
    if (code == 0) return;
    // Must be set before the next lines, as SmtpStateChange does nothing without it.
    Error = true;
    if (Smtp.Connected()) Smtp.Abort();  // its state change continues below
    else SmtpStateChange();
}

void TSMTPForm::SmtpStateChange() {
    // Also called when a connection ends normally or is aborted, so it acts only on a failure not
    // yet dealt with, and only once the client is free for a new Open.
    if (!Error || !Smtp.Ready() || finished_) return;
    // Cleared at once because Abort may report its state change twice, and the second call must
    // not use up the backup attempt.
    Error = false;
    const auto s = Settings();
    if (Attempt != 0 || Trimmed(s->SMTP.Account[1].Server).empty()) {
        Finish(true, "Error: Cannot send e-mail to " + SendTo);
        return;
    }
    // Has to come before StartBtnClick, which picks the account through Slot.
    Attempt = 1;
    AddLog("\r\n" + Now2() + " Trying to use backup SMTP server..");
    StartBtnClick(false);
}

// An empty line means there is nothing to log, either because it has been logged already or
// because the user cancelled.
void TSMTPForm::Finish(bool isError, const std::optional<std::string>& line) {
    finished_ = true;
    if (line) {
        if (isError) LogActionFailure(*line);
        else LogActionSuccess(*line);
    }
    if (!Visible) {
        Close();
        return;
    }
    CancelVisible = false;
    // Added directly, since Changed at the end tells the window about everything at once.
    if (line) Log.push_back(*line);
    if (Settings()->SMTP.MailWinAutoClose) {
        StopVisible = true;
        Countdown = Settings()->SMTP.MailWinCloseAfter;
        Status = "Status: window will be closed in " + std::to_string(Countdown) + " sec";
        CloseTimer.start();
    } else {
        CloseVisible = true;
        Status = "Status: Idle";
    }
    Changed();
}

void TSMTPForm::CloseTimerTimer() {
    --Countdown;
    Status = "Status: window will be closed in " + std::to_string(Countdown) + " sec";
    Changed();
    // A start value of 5 closes the window at the fifth tick. A value of 0 drops to -1 at the
    // first tick and closes then.
    if (Countdown <= 0) Close();
}

void TSMTPForm::StopBtnClick() {
    CloseTimer.stop();
    StopVisible = false;
    Status = "Status: Idle";
    // Stopping the countdown keeps the window open and lets the user send the mail again.
    SendVisible = CloseVisible = true;
    Changed();
}

void TSMTPForm::CancelBtnClick() {
    // Both flags must be set before the clients are aborted: Smtp.Abort reports a state change,
    // and with Error still true that would start the backup attempt.
    Cancelled = true;
    Error = false;
    Smtp.Abort();
    Pop3.Abort();
    Finish(true, std::nullopt);
}

void TSMTPForm::CloseBtnClick() { Close(); }

void TSMTPForm::Close() {
    if (closed_) return;
    // Set before the face is told, so that a Close coming back from the window ends at the check
    // above.
    closed_ = true;
    CloseTimer.stop();
    if (face_) {
        face_->Close();
        face_.reset();
    }
    // The clients may still be inside a callback of theirs: the form goes on the event loop's next turn.
    deleteLater();
}

void SendActionMail(const TFolderRec* folder, const TCustomTest* test, const TMailActionRec& action) {
    // The form owns itself and is released through deleteLater. The macros are expanded into its
    // own strings during this call, so it keeps no pointer to folder, test or action.
    auto* form = new TSMTPForm();
    form->Attempt = 0;
    form->From = ExpandMessageMacros(action.From, folder, test);
    form->SendTo = ExpandMessageMacros(action.To, folder, test);
    form->Subject = ExpandMessageMacros(action.Subject, folder, test);
    const auto fillBody = [&] {
        std::string charset;
        const std::string body = ActionMessageBody(action.MailTemplateId, kBuiltInMailText, folder, test, &charset);
        form->Charset = charset;
        size_t start = 0;
        // Splits at CR LF, and BuildMessage joins the entries the same way. A text ending in CR LF
        // gives a last empty entry, and an empty text gives a single empty one.
        for (;;) {
            const size_t end = body.find("\r\n", start);
            form->Body.push_back(body.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
    };
    if (action.AttachMode == 0) {
        fillBody();
    } else if (action.AttachMode == 2) {
        fillBody();
        TMailAttachment file;
        const std::string line = LoadMailAttachment(action.AttachFile, file);
        if (line.empty()) {
            form->Attachments.push_back(std::move(file));
        } else {
            form->Body.push_back(line);
            LogActionFailure(line);
        }
    }
    // With the setting off or no factory installed the form runs unseen, and Finish closes it.
    if (Settings()->SMTP.ShowMailWin && WindowFactory()) {
        try {
            form->SetFace(WindowFactory()(*form));
        } catch (const std::exception&) {
            // Once more, after a pause: a window the system could not give a moment ago may come now.
            QThread::msleep(500);
            // A second failure gives the mail up. Sending has not begun, so no Finish would ever
            // close the form and it has to be released here.
            try {
                form->SetFace(WindowFactory()(*form));
            } catch (const std::exception& e) {
                LogActionFailure(std::string("SMTP client error: ") + e.what());
                form->deleteLater();
                return;
            }
        }
    }
    // Comes after SetFace because the start may reach Finish at once, when no server is defined,
    // and Finish needs to know whether there is a window. The form may be due for deletion when
    // this returns.
    form->StartBtnClick(false);
}

}  // namespace nv
