// The reading of what a modem and a paging terminal send back, however the bytes are cut into reads.
// (The blocks and their checksums are checked by the independent peer of tests/support/tap_peer.py.)
#include <gtest/gtest.h>

#include "engine/senders/tap_protocol.h"

using namespace nv;

namespace {

using K = TPagerReplyKind;

// Lines stand in quotes and the control replies bare, so a text line reading ACK cannot pass for
// the reply ACK.
std::string Kinds(const std::vector<TPagerReply>& replies) {
    std::string out;
    for (const TPagerReply& r : replies) {
        if (!out.empty()) out += ' ';
        switch (r.Kind) {
            case K::Line: out += "'" + r.Text + "'"; break;
            case K::IdPrompt: out += "ID="; break;
            case K::Ack: out += "ACK"; break;
            case K::Nak: out += "NAK"; break;
            case K::Rs: out += "RS"; break;
            case K::Disconnect: out += "ESC-EOT"; break;
            case K::GoAhead: out += "GO"; break;
        }
    }
    return out;
}

TEST(PagerReplies, AnyCutOfTheBytesGivesTheSameReplies) {
    struct Case {
        std::string bytes;
        std::string replies;
    };
    // "ID=" counts without a line end and even inside a line: "xID=yy" closes the line x first,
    // then comes the prompt, then yy begins a new line. Empty lines give nothing. A line without
    // an end is cut at 256 characters, so 300 letters give 256 + 44.
    const Case cases[] = {
        {"ATZ\r\r\nOK\r\n", "'ATZ' 'OK'"},
        {"\r\nCONNECT 2400\r\nID=", "'CONNECT 2400' ID="},
        {"110 1.8\r\r\x06\r\x1b[p\r", "'110 1.8' ACK GO"},
        {"211 Page accepted\r\x15\r\x1e\r\x1b\x04\r", "'211 Page accepted' NAK RS ESC-EOT"},
        {"xID=yy\r", "'x' ID= 'yy'"},
        {std::string("a\x1b") + "Zb\x1b[q\x01\x7f" + "c\n", "'aZbqc'"},  // stray escapes and noise dropped
        {std::string(300, 'A') + "\r", "'" + std::string(256, 'A') + "' '" + std::string(44, 'A') + "'"},
    };
    for (const Case& c : cases) {
        // A step of 1 spreads ESC [ p over three Feed calls and the largest step gives all bytes
        // at once, so the parser has to carry an unfinished reply from one call to the next.
        for (size_t step : {size_t(1), size_t(2), size_t(3), c.bytes.size()}) {
            TPagerReplyParser parser;
            std::vector<TPagerReply> all;
            for (size_t at = 0; at < c.bytes.size(); at += step)
                for (TPagerReply& r : parser.Feed(std::string_view(c.bytes).substr(at, step))) all.push_back(r);
            EXPECT_EQ(Kinds(all), c.replies) << "step " << step;
        }
    }
}

TEST(PagerReplies, ModemResultCodes) {
    struct Case {
        const char* line;
        TModemResult result;
    };
    // Blanks around the line are ignored, and CONNECT may be followed by a blank and more text,
    // yet CONNECTED and OKAY are no results. The modem's echo of a dial command gives None, so it
    // is not taken for an answer.
    for (const Case& c : {Case{"OK", TModemResult::Ok}, Case{" OK ", TModemResult::Ok},
                          Case{"CONNECT", TModemResult::Connect}, Case{"CONNECT 9600/ARQ", TModemResult::Connect},
                          Case{"CONNECTED", TModemResult::None}, Case{"BUSY", TModemResult::Busy},
                          Case{"NO CARRIER", TModemResult::NoCarrier}, Case{"NO DIALTONE", TModemResult::NoDialtone},
                          Case{"NO DIAL TONE", TModemResult::NoDialtone}, Case{"NO ANSWER", TModemResult::NoAnswer},
                          Case{"ERROR", TModemResult::Error}, Case{"ATDT5550100", TModemResult::None},
                          Case{"OKAY", TModemResult::None}, Case{"", TModemResult::None}}) {
        EXPECT_EQ(ModemResultOf(c.line), c.result) << c.line;
    }
}

}  // namespace
