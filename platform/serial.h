#pragma once
// Serial ports for paging through a modem: the ports this computer has, and one port opened raw at the
// speed and framing of a baud text, held exclusively (flock) so that a second page on the same port finds
// it busy instead of mixing its bytes into the first one's dialogue.
#include <string>
#include <vector>

namespace nv {

// The serial ports of this computer (/dev/ttyS*, ttyUSB*, ttyACM* that have a device behind them), sorted:
// the paging devices, "TAPI<n>" naming the n-th.
std::vector<std::string> ListTapiPorts();

// The framing of a baud text: digits give the speed with 7 data bits, even parity, 1 stop bit (what TAP
// wants); a leading "N" gives 8 data bits, no parity; a leading "B" (the numeric pager) is dropped.
struct TSerialFraming {
    int Speed = 0;        // bits per second; 0 when the text names no speed termios knows
    bool EightNone = false;
};
TSerialFraming ParseBaudText(const std::string& baudText);

class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    enum class TOpenResult { Ok, Busy, Failed };
    // Opens the device raw (no echo, no line editing, modem lines ignored), sets the framing and takes an
    // exclusive lock. Busy: another holder has the lock. Failed: Error() says why.
    TOpenResult Open(const std::string& device, const std::string& baudText);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Error() const { return error_; }

    // Writes all bytes; false on an error.
    bool Write(const std::string& bytes);
    // Waits up to timeoutMs for bytes and returns what arrived (empty on time-out or error).
    std::string Read(int timeoutMs);

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace nv
