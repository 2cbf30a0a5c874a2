#include "engine/probes/snpp.h"

#include <cctype>

#include "engine/net/blocking_socket.h"

namespace nv {

bool TakeSnppReply(std::string& buffer, int& code, std::string& text) {
    const size_t end = buffer.find('\n');
    if (end == std::string::npos) return false;
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    code = 0;
    size_t i = 0;
    if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]))) {
        code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        i = 3;
        if (i < line.size() && (line[i] == ' ' || line[i] == '-')) ++i;
    }
    text = line.substr(i);
    return true;
}

namespace {

class TSnppSession {
public:
    explicit TSnppSession(const TSnppPage& page) : page_(page) {}

    void Open() {
        socket_.Connect(page_.Server, page_.Port, page_.TimeoutMs);
        Expect(2, "");  // the greeting
    }
    // Sends a command line and reads its reply; a reply of another class than wanted raises.
    void Command(const std::string& line, int wantedClass) {
        socket_.SendText(line + "\r\n");
        Expect(wantedClass, line);
    }
    void Send(const std::string& bytes) { socket_.SendText(bytes); }
    void Expect(int wantedClass, const std::string& command) {
        int code = 0;
        std::string text;
        while (!TakeSnppReply(buffer_, code, text)) {
            std::string chunk;
            socket_.ReceiveText(page_.TimeoutMs, chunk);
            buffer_ += chunk;
            if (buffer_.size() > 65536) throw ESnppError("Reply line too long");
        }
        if (code / 100 != wantedClass) {
            const std::string verb = command.substr(0, command.find(' '));
            throw ESnppError((verb.empty() ? std::string() : verb + ": ") + std::to_string(code) + " " + text);
        }
    }
    void Close() { socket_.Close(); }

private:
    const TSnppPage& page_;
    TSyncSocket socket_;
    std::string buffer_;
};

// The message without its final line end; whether more than one line is left.
std::string TrimFinalLineEnd(const std::string& message) {
    std::string m = message;
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, "\r\n") == 0) m.resize(m.size() - 2);
    return m;
}

}  // namespace

void SendSnppPage(const TSnppPage& page) {
    TSnppSession s(page);
    try {
        s.Open();
        if (!page.Login.empty()) s.Command("LOGI " + page.Login + " " + page.Password, 2);
        s.Command("PAGE " + page.PagerId, 2);
        const std::string body = TrimFinalLineEnd(page.Message);
        if (body.find_first_of("\r\n") == std::string::npos) {
            s.Command("MESS " + body, 2);
        } else {
            // Each line after MESS would be read as a command: several lines go as a DATA block, every line
            // ended by CR LF and a line starting with "." escaped by another one.
            s.Command("DATA", 3);
            std::string block;
            size_t start = 0;
            while (start <= body.size()) {
                size_t end = body.find_first_of("\r\n", start);
                if (end == std::string::npos) end = body.size();
                const std::string line = body.substr(start, end - start);
                block += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
                if (end == body.size()) break;
                start = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            }
            s.Send(block + ".\r\n");
            s.Expect(2, "DATA");
        }
        s.Command("SEND", 2);
        try {
            s.Command("QUIT", 2);
        } catch (const std::exception&) {
            // The page went out; a server that drops the line at QUIT changes nothing.
        }
    } catch (const ESnppError&) {
        s.Close();
        throw;
    } catch (const EYQSyncSockError& e) {
        s.Close();
        throw ESnppError(e.what());
    }
    s.Close();
}

}  // namespace nv
