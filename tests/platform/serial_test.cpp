// Serial ports on a pty pair: the framing a baud text sets (read back by tcgetattr on another descriptor),
// the exclusive hold of a port, and bytes both ways.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial.h"

using namespace nv;

namespace {

class PtyPair {
public:
    PtyPair() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) name_ = name;
    }
    ~PtyPair() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    const std::string& Device() const { return name_; }
    int Master() const { return master_; }
    termios Attributes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

}  // namespace

TEST(SerialPort, BaudTextsGiveSpeedAndFraming) {
    struct Case {
        const char* text;
        int speed;
        bool eightNone;
    };
    for (const Case& c : {Case{"2400", 2400, false}, Case{"N2400", 2400, true}, Case{"B2400", 2400, false},
                          Case{"n9600", 9600, true}, Case{"115200", 115200, false}, Case{"2401", 0, false},
                          Case{"", 0, false}, Case{"N", 0, false}, Case{"24OO", 0, false}, Case{"-300", 0, false}}) {
        const TSerialFraming f = ParseBaudText(c.text);
        EXPECT_EQ(f.Speed, c.speed) << c.text;
        if (c.speed) {
            EXPECT_EQ(f.EightNone, c.eightNone) << c.text;
        }
    }
}

TEST(SerialPort, OpensRawWithTheFramingAndHoldsThePortAlone) {
    PtyPair pty;
    ASSERT_FALSE(pty.Device().empty());
    {
        TSerialPort port;
        ASSERT_EQ(port.Open(pty.Device(), "2400"), TSerialPort::TOpenResult::Ok) << port.Error();
        // A pty keeps 8 bits without parity whatever it is told; the seven-bit side shows in the stripped
        // eighth bit of what comes in.
        const termios t = pty.Attributes();
        EXPECT_TRUE(t.c_iflag & ISTRIP);
        EXPECT_FALSE(t.c_cflag & CSTOPB);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
        ASSERT_EQ(write(pty.Master(), "\xC1", 1), 1);
        EXPECT_EQ(port.Read(2000), "A");

        // A second page on the same port finds it busy until the first lets go.
        TSerialPort second;
        EXPECT_EQ(second.Open(pty.Device(), "N2400"), TSerialPort::TOpenResult::Busy);
        EXPECT_FALSE(second.IsOpen());

        // Bytes both ways.
        ASSERT_TRUE(port.Write("ATZ\r"));
        char buf[16] = {};
        usleep(50000);
        EXPECT_EQ(read(pty.Master(), buf, sizeof buf), 4);
        EXPECT_EQ(std::string(buf, 4), "ATZ\r");
        ASSERT_EQ(write(pty.Master(), "OK\r\n", 4), 4);
        EXPECT_EQ(port.Read(2000), "OK\r\n");
        EXPECT_EQ(port.Read(50), "");  // nothing more: a time-out
    }
    TSerialPort again;
    ASSERT_EQ(again.Open(pty.Device(), "N9600"), TSerialPort::TOpenResult::Ok) << again.Error();
    const termios t = pty.Attributes();
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_iflag & ISTRIP);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    ASSERT_EQ(write(pty.Master(), "\xC1", 1), 1);
    EXPECT_EQ(again.Read(2000), "\xC1");
    again.Close();

    // Page after page at the same seven-bit framing: a pty refuses to be told so a second time.
    for (int i = 0; i < 3; ++i) {
        TSerialPort port;
        ASSERT_EQ(port.Open(pty.Device(), "2400"), TSerialPort::TOpenResult::Ok) << i << " " << port.Error();
        EXPECT_TRUE(pty.Attributes().c_iflag & ISTRIP);
        ASSERT_EQ(write(pty.Master(), "\xC1", 1), 1);
        EXPECT_EQ(port.Read(2000), "A");
    }
}

TEST(SerialPort, BadSpeedsMissingDevicesAndNonTerminalsFail) {
    TSerialPort port;
    EXPECT_EQ(port.Open("/dev/null", "2401"), TSerialPort::TOpenResult::Failed);
    EXPECT_EQ(port.Error(), "Invalid baud rate \"2401\"");
    EXPECT_EQ(port.Open("/nonexistent/ttyS9", "2400"), TSerialPort::TOpenResult::Failed);
    EXPECT_NE(port.Error().find("Cannot open /nonexistent/ttyS9"), std::string::npos);
    EXPECT_EQ(port.Open("/dev/null", "2400"), TSerialPort::TOpenResult::Failed);
    EXPECT_NE(port.Error().find("is not a serial port"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
}
