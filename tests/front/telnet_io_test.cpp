// The telnet client's receiver and its simple text view, as tables of server bytes and what the
// client owes and shows.
#include "front/telnet_io.h"

#include <gtest/gtest.h>

#include "front/telnet_simple_text.h"

using namespace nv;
using namespace nv::telnet_codes;

namespace {

// Builds a byte string from plain numbers, so a case can mix IAC (255), option numbers and zero
// bytes. Appending char by char keeps a zero inside the string, where a C string literal would end
// at it.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Each row gives the server's bytes and the state after the whole input. In "terminal type" DO 24
// is answered with WILL 24, and the request SB 24 1 with SB 24 0 and the name VT100. In "binary on
// and off" one DO BINARY is owed, because the later WONT switches the mode off without an answer.
TEST(TelnetIO, ReceiverAnswersAsTheOptionTableSays) {
    const struct {
        const char* name;
        std::string in;
        std::string data;
        std::string reply;
        bool localEcho;
        bool binary;
    } cases[] = {
        {"terminal type", B({IAC, DO, 24}) + B({IAC, SB, 24, 1, IAC, SE}), "",
         B({IAC, WILL, 24}) + B({IAC, SB, 24, 0}) + "VT100" + B({IAC, SE}), false, false},
        {"unknown WILL", B({IAC, WILL, 5}), "", B({IAC, DONT, 5}), false, false},
        {"unknown DO", B({IAC, DO, 5}), "", B({IAC, WONT, 5}), false, false},
        {"unknown WONT and DONT", B({IAC, WONT, 42, IAC, DONT, 42}), "", B({IAC, WONT, 42, IAC, WONT, 42}), false, false},
        {"doubled IAC is data", "a" + B({IAC, IAC}) + "b", "a" + B({255}) + "b", "", false, false},
        {"echo by the server", B({IAC, WILL, ECHO}), "", B({IAC, DO, ECHO}), false, false},
        {"echo refused", B({IAC, WONT, ECHO}), "", "", true, false},
        {"echo DO: nothing", B({IAC, DO, ECHO}), "", "", false, false},
        {"binary on", B({IAC, WILL, BINARY}), "", B({IAC, DO, BINARY}), false, true},
        {"binary on and off", B({IAC, WILL, BINARY, IAC, WONT, BINARY}), "", B({IAC, DO, BINARY}), false, false},
        {"binary off while off", B({IAC, WONT, BINARY}), "", "", false, false},
        {"binary DO: nothing", B({IAC, DO, BINARY}), "", "", false, false},
        {"suppress go-ahead", B({IAC, WILL, SGA, IAC, DO, SGA}), "", B({IAC, DO, SGA}), false, false},
        {"end of record", B({IAC, DO, 25, IAC, WILL, 25}), "", B({IAC, WILL, 25}), false, false},
        {"send location", B({IAC, DO, 23}), "", B({IAC, WILL, 23, IAC, SB, 23}) + "TTelnetIO" + B({IAC, SE}), false, false},
        {"location WILL: nothing", B({IAC, WILL, 23}), "", "", false, false},
        {"other subnegotiation ignored", B({IAC, SB, 31, 0, 80, 0, 24, IAC, SE}) + "x", "x", "", false, false},
        {"terminal type IS ignored", B({IAC, SB, 24, 0, 'x', IAC, SE}), "", "", false, false},
        {"other commands dropped", "a" + B({IAC, 241, IAC, 249}) + "b", "ab", "", false, false},
        {"split over blocks is the same", B({IAC}) + B({DO}) + B({24}), "", B({IAC, WILL, 24}), false, false},
    };
    // A new client per row, so no echo, binary or reply state carries over from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTelnetIO io;
        EXPECT_EQ(io.Receive(c.in), c.data);
        // Reply looks at the owed bytes and leaves them in place; TakeReply below hands over the
        // same bytes and empties the store. Swapping the two would make this check see nothing.
        EXPECT_EQ(io.Reply(), c.reply);
        EXPECT_EQ(io.LocalEcho, c.localEcho);
        EXPECT_EQ(io.Binary(), c.binary);
        EXPECT_EQ(io.TakeReply(), c.reply);
        EXPECT_TRUE(io.Reply().empty());
    }
}

// The handlers count calls while one block carries several commands. WILL ECHO and DO ECHO both
// raise OnLocalEcho, yet just the first is answered, so the reply holds a single DO ECHO.
TEST(TelnetIO, EventsAndPublishedTexts) {
    TTelnetIO io;
    // Both texts are set before Receive, since the replies that carry them are put together as the
    // commands arrive. The table above shows what is sent without them: VT100 and TTelnetIO.
    io.TermType = "XTERM";
    io.Location = "desk 4";
    int echo = 0, term = 0, loc = 0, eor = 0;
    io.OnLocalEcho = [&] { ++echo; };
    io.OnTermType = [&] { ++term; };
    io.OnSendLoc = [&] { ++loc; };
    io.OnEndOfRecord = [&] { ++eor; };
    io.Receive(B({IAC, WILL, ECHO, IAC, DO, ECHO, IAC, SB, 24, 1, IAC, SE, IAC, DO, 23, IAC, EOR}));
    EXPECT_EQ(echo, 2);  // every verb about ECHO
    EXPECT_EQ(term, 1);
    EXPECT_EQ(loc, 1);
    EXPECT_EQ(eor, 1);
    EXPECT_EQ(io.TakeReply(), B({IAC, DO, ECHO, IAC, SB, 24, 0}) + "XTERM" + B({IAC, SE, IAC, WILL, 23, IAC, SB, 23}) +
                                  "desk 4" + B({IAC, SE}));
}

TEST(TelnetIO, SubnegotiationIsCappedUntilItsEnd) {
    // A server that never stops a subnegotiation cannot make the client keep it all; its end still counts.
    TTelnetIO io;
    // The request bytes 24 and 1 come ahead of the filler, so they are among the bytes kept when
    // the cap cuts the rest.
    std::string flood = B({IAC, SB, 24, 1});
    flood += std::string(1 << 20, 'z');
    flood += B({IAC, SE}) + "after";
    // None of the 1,048,576 filler bytes come out as data; normal text starts again right after
    // IAC SE.
    EXPECT_EQ(io.Receive(flood), "after");
    EXPECT_EQ(io.TakeReply(), B({IAC, SB, 24, 0}) + "VT100" + B({IAC, SE}));
}

// Tabs fill to the next multiple of eight: "ab" gets six spaces, and "12345678", already at a
// stop, gets eight. A caret drops itself and the character after it, so in "x^Ay^^z^" the pairs ^A
// and ^^ go, and so does the lone caret at the end.
TEST(TelnetSimpleText, LinesAsATeletypeShowsThem) {
    const struct {
        const char* name;
        // Each text is a call of its own. CR and LF form one line end when they meet in the same
        // text; split over two, the CR stays in the line and the LF still ends it.
        std::vector<std::string> texts;
        std::vector<std::string> lines;
        int beeps;
    } cases[] = {
        {"tab", {"ab\tc"}, {"ab      c"}, 0},
        {"tab at a stop", {"12345678\tx"}, {"12345678        x"}, 0},
        {"backspace and LF", {"abc\b\n"}, {"ab", ""}, 0},
        {"backspace on an empty line", {"\b\bq"}, {"q"}, 0},
        {"CR LF", {"one\r\ntwo"}, {"one", "two"}, 0},
        {"LF CR", {"one\n\rtwo"}, {"one", "two"}, 0},
        {"lone CR is ordinary", {"a\rb"}, {"a\rb"}, 0},
        {"caret pairs", {"x^Ay^^z^"}, {"xyz"}, 0},
        {"NUL VT FF dropped", {std::string("a\0b\vc\fd", 7)}, {"abcd"}, 0},
        {"bell", {"ding\a\a"}, {"ding"}, 2},
        {"across texts", {"ab", "c\n", "d"}, {"abc", "d"}, 0},
        {"CR in one text, LF in the next", {"a\r", "\nb"}, {"a\r", "b"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        int beeps = 0;
        // The lines vector is passed on from call to call, so a later text continues the last
        // line: "ab" and then "c\n" give "abc". The return value is the number of bells in that
        // text.
        for (const auto& t : c.texts) beeps += ApplySimpleWindowText(lines, t);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(beeps, c.beeps);
    }
}

}  // namespace
