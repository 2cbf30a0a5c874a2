/*
 * Splits a telnet byte stream into session data and protocol, one byte at a time, and queues the
 * answers in reply_. ReceiveByte is a small state machine over verb_, inSub_ and afterIac_; these
 * outlive the call, so a command cut between two received blocks goes on with the next one.
 * Completed option requests go to HandleOption and completed subnegotiations to
 * HandleSubnegotiation, and both append to reply_ until TakeReply empties it.
 */
#include "front/telnet_io.h"

namespace nv {

using namespace telnet_codes;

void TTelnetIO::Reset() {
    reply_.clear();
    sub_.clear();
    verb_ = 0;
    afterIac_ = inSub_ = binary_ = false;
}

std::string TTelnetIO::TakeReply() {
    std::string out;
    out.swap(reply_);
    return out;
}

void TTelnetIO::Send(uint8_t verb, uint8_t option) {
    reply_ += static_cast<char>(IAC);
    reply_ += static_cast<char>(verb);
    reply_ += static_cast<char>(option);
}

// The order of the tests matters: the byte after a verb is an option whatever its value, so verb_
// is looked at first, and inside a subnegotiation bytes are collected rather than read as
// commands. For example 255, 253, 24 sets afterIac_, then verb_ to DO, then calls HandleOption(DO,
// TERMINAL_TYPE); all three return false.
bool TTelnetIO::ReceiveByte(uint8_t byte, char& data) {
    if (verb_ != 0) {
        const uint8_t verb = verb_;
        verb_ = 0;
        sub_.clear();
        HandleOption(verb, byte);
        return false;
    }
    if (inSub_) {
        if (byte == SE) {
            inSub_ = false;
            HandleSubnegotiation();
            sub_.clear();
        } else if (sub_.size() < kMaxSubnegotiation) {
            sub_ += static_cast<char>(byte);
        }
        return false;
    }
    if (!afterIac_) {
        if (byte == IAC) {
            afterIac_ = true;
            return false;
        }
        data = static_cast<char>(byte);
        return true;
    }
    afterIac_ = false;
    switch (byte) {
        case EOR:
            if (OnEndOfRecord) OnEndOfRecord();
            return false;
        case SB:
            inSub_ = true;
            sub_.clear();
            return false;
        case WILL:
        case WONT:
        case DO:
        case DONT:
            verb_ = byte;
            return false;
        // A doubled IAC stands for one data byte 255.
        case IAC:
            data = static_cast<char>(IAC);
            return true;
        default:
            return false;  // other commands (NOP, GA, ...) mean nothing here
    }
}

std::string TTelnetIO::Receive(const std::string& block) {
    std::string out;
    out.reserve(block.size());
    char c = 0;
    for (unsigned char b : block)
        if (ReceiveByte(b, c)) out += c;
    return out;
}

void TTelnetIO::HandleOption(uint8_t verb, uint8_t option) {
    switch (option) {
        case BINARY:
            if (verb == WILL) {
                Send(DO, BINARY);
                binary_ = true;
            } else if (verb == WONT && binary_) {
                binary_ = false;
            }
            return;
        case ECHO:
            if (verb == WILL) {
                Send(DO, ECHO);
                LocalEcho = false;
            } else if (verb == WONT) {
                LocalEcho = true;
            }
            // Runs for every ECHO request, also when LocalEcho did not change.
            if (OnLocalEcho) OnLocalEcho();
            return;
        case SGA:
            if (verb == WILL) Send(DO, SGA);
            return;
        case SEND_LOCATION:
            if (verb == DO) {
                Send(WILL, SEND_LOCATION);
                // The handler runs before Location is appended, so it can still set it.
                if (OnSendLoc) OnSendLoc();
                reply_ += static_cast<char>(IAC);
                reply_ += static_cast<char>(SB);
                reply_ += static_cast<char>(SEND_LOCATION);
                reply_ += Location;
                reply_ += static_cast<char>(IAC);
                reply_ += static_cast<char>(SE);
            }
            return;
        case TERMINAL_TYPE:
            if (verb == DO) Send(WILL, TERMINAL_TYPE);
            return;
        case END_OF_RECORD:
            if (verb == DO) Send(WILL, END_OF_RECORD);
            return;
        default:
            Send(verb == WILL ? DONT : WONT, option);
            return;
    }
}

void TTelnetIO::HandleSubnegotiation() {
    // Answers only the terminal-type SEND request (1). The '\0' below is IS, followed by TermType,
    // which is read after OnTermType so that the handler can still set it.
    if (sub_.size() >= 2 && static_cast<uint8_t>(sub_[0]) == TERMINAL_TYPE && sub_[1] == 1) {
        if (OnTermType) OnTermType();
        reply_ += static_cast<char>(IAC);
        reply_ += static_cast<char>(SB);
        reply_ += static_cast<char>(TERMINAL_TYPE);
        reply_ += '\0';
        reply_ += TermType;
        reply_ += static_cast<char>(IAC);
        reply_ += static_cast<char>(SE);
    }
}

}  // namespace nv
