/*
 * Finds the serial ports and runs one of them through termios. Open parses the baud text, opens
 * the device, locks it and configures it, and stores the descriptor in fd_ only when all of that
 * has worked, so IsOpen means a port ready for use. The descriptor is non-blocking; Write and Read
 * do their waiting in poll.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace nv {

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// B0 stands for "not in the table". It must not reach the port as a speed, since termios takes it
// as a request to hang up; ParseBaudText filters it out by leaving Speed at 0.
speed_t SpeedConstant(int speed) {
    struct Entry {
        int bps;
        speed_t constant;
    };
    static constexpr Entry kSpeeds[] = {{300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                                        {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                                        {57600, B57600}, {115200, B115200}};
    for (const Entry& e : kSpeeds)
        if (e.bps == speed) return e.constant;
    return B0;
}

}  // namespace

std::vector<std::string> ListTapiPorts() {
    std::vector<std::string> out;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ttyS", 0) != 0 && name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) continue;
        std::error_code ec2;
        if (!std::filesystem::exists(e.path() / "device", ec2)) continue;
        // The 8250 driver lists ports that have no chip behind them; those have no I/O port or memory.
        if (name.rfind("ttyS", 0) == 0) {
            const std::string port = ReadSmallFile((e.path() / "port").string());
            const std::string mem = ReadSmallFile((e.path() / "iomem_base").string());
            // Base 0 accepts the hexadecimal prefix: "0x3F8" gives 1016 and "0x0" gives 0. A file
            // that cannot be read yields an empty string and also counts as 0; one nonzero address
            // is enough to keep the port.
            if (std::strtoul(port.c_str(), nullptr, 0) == 0 && std::strtoul(mem.c_str(), nullptr, 0) == 0) continue;
        }
        out.push_back("/dev/" + name);
    }
    // This is plain text order, so /dev/ttyS10 comes before /dev/ttyS2; positions in the list
    // follow it.
    std::sort(out.begin(), out.end());
    return out;
}

// "N9600" gives 9600 with EightNone set, "b1200" gives 1200 without it, and "9601" leaves Speed at
// 0 because the table lacks it.
TSerialFraming ParseBaudText(const std::string& baudText) {
    TSerialFraming framing;
    std::string digits = baudText;
    if (!digits.empty() && (digits[0] == 'N' || digits[0] == 'n')) {
        framing.EightNone = true;
        digits.erase(0, 1);
    } else if (!digits.empty() && (digits[0] == 'B' || digits[0] == 'b')) {
        digits.erase(0, 1);
    }
    // At most seven digits keeps atoi within the range of int.
    if (digits.empty() || digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return framing;
    const int speed = std::atoi(digits.c_str());
    if (SpeedConstant(speed) != B0) framing.Speed = speed;
    return framing;
}

TSerialPort::~TSerialPort() { Close(); }

void TSerialPort::Close() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
}

TSerialPort::TOpenResult TSerialPort::Open(const std::string& device, const std::string& baudText) {
    // The port held so far is released first, even if the new one then fails to open.
    Close();
    const TSerialFraming framing = ParseBaudText(baudText);
    if (framing.Speed == 0) {
        error_ = "Invalid baud rate \"" + baudText + "\"";
        return TOpenResult::Failed;
    }
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal. O_CLOEXEC matters for the lock too: a program started
    // from here would otherwise inherit the descriptor and keep the lock alive.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = "Cannot open " + device + ": " + std::strerror(errno);
        return TOpenResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may change errno before it is compared.
        const int err = errno;
        ::close(fd);
        error_ = device + " is busy";
        return err == EWOULDBLOCK ? TOpenResult::Busy : TOpenResult::Failed;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        error_ = device + " is not a serial port: " + std::strerror(errno);
        ::close(fd);
        return TOpenResult::Failed;
    }
    ::cfmakeraw(&tio);
    // The size bits are a mask, so they are cleared before CS7 or CS8 is set. With PARODD cleared,
    // PARENB means even parity.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // HUPCL: closing the port drops DTR, which makes a modem hang up the call it holds.
    tio.c_cflag |= CLOCAL | CREAD | HUPCL | (framing.EightNone ? CS8 : (CS7 | PARENB));
    if (!framing.EightNone) tio.c_iflag |= ISTRIP;  // the parity bit is not part of the character
    // With both at zero, read returns at once with whatever is there; the time-out belongs to poll
    // in Read.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = SpeedConstant(framing.Speed);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    int rc = ::tcsetattr(fd, TCSANOW, &tio);
    if (rc != 0 && errno == EINVAL && !framing.EightNone) {
        // A pty has no parity and always eight bits: it takes seven bits with even parity once and then
        // refuses them. Its eight bits carry the same characters, the eighth stripped on input.
        tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB)) | CS8;
        rc = ::tcsetattr(fd, TCSANOW, &tio);
    }
    if (rc != 0) {
        error_ = "Cannot set up " + device + ": " + std::strerror(errno);
        ::close(fd);
        return TOpenResult::Failed;
    }
    fd_ = fd;
    error_.clear();
    return TOpenResult::Ok;
}

// A short write moves done forward and the loop sends the rest. When the output queue is full,
// poll waits up to a second for room before the next try.
bool TSerialPort::Write(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else {
            return false;
        }
    }
    return fd_ >= 0;
}

// One call returns at most 512 bytes, so longer input takes several calls. A negative timeoutMs
// makes poll wait without limit.
std::string TSerialPort::Read(int timeoutMs) {
    if (fd_ < 0) return {};
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return {};
    char buf[512];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace nv
