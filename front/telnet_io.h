#pragma once
// The telnet protocol of the monitor's telnet client window: a byte-at-a-time receiver that separates
// session data from option negotiation and subnegotiation, and collects the answers the server is owed
// in a reply buffer the window sends after each received block. No sockets and no windows here.
#include <cstdint>
#include <functional>
#include <string>

namespace nv {

namespace telnet_codes {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, EOR = 239;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, SEND_LOCATION = 23, TERMINAL_TYPE = 24, END_OF_RECORD = 25;
}  // namespace telnet_codes

class TTelnetIO {
public:
    // The most subnegotiation bytes kept; a server sending more has the rest dropped until its SE.
    static constexpr size_t kMaxSubnegotiation = 4096;

    std::string Location = "TTelnetIO";
    std::string TermType = "VT100";
    bool LocalEcho = false;
    std::function<void()> OnSendLoc, OnTermType, OnLocalEcho, OnEndOfRecord;

    // One received byte: true with data set to the byte when it is session data, else false.
    bool ReceiveByte(uint8_t byte, char& data);
    // A whole received block: its session data.
    std::string Receive(const std::string& block);
    // Answers an option request of the server (verb WILL, WONT, DO or DONT).
    void HandleOption(uint8_t verb, uint8_t option);

    // The bytes owed to the server; TakeReply empties the buffer.
    const std::string& Reply() const { return reply_; }
    std::string TakeReply();
    bool Binary() const { return binary_; }
    // Back to the state of a new connection (options and buffer; the published values stay).
    void Reset();

private:
    void Send(uint8_t verb, uint8_t option);
    void HandleSubnegotiation();

    std::string reply_;
    std::string sub_;
    uint8_t verb_ = 0;
    bool afterIac_ = false;
    bool inSub_ = false;
    bool binary_ = false;
};

}  // namespace nv
