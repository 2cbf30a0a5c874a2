#pragma once
// What the remote-control status window shows: the logged-in operators, the latest events (at most 8,
// newest on top) and three counters, with the caption. A window draws it and follows OnChange; in
// service mode nothing draws it. Main thread only.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nv {

class TClientThread;

inline constexpr int kRciMemoLines = 8;

struct TRciOperatorLine {
    std::string Text;                  // "hh:nn <login name>" (the login time)
    TClientThread* Session = nullptr;  // the session the line stands for
};

class TRciStatus {
public:
    std::string Caption = "RCI status: not active";
    std::deque<std::string> Memo;               // "<time> <text>", newest first
    std::vector<TRciOperatorLine> Operators;    // "Active remote operators"
    int Active = 0;    // sessions running
    int Accepted = 0;  // successful logins
    int Rejected = 0;  // connections refused for lack of room plus failed logins

    // Called after every change.
    std::function<void()> OnChange;

    // "<current time> <text>" on top; the oldest line goes when the memo would hold more than 8.
    void RciLogEvent(const std::string& text);
    void SetActive(bool active);
    void AddOperator(const std::string& loginName, TClientThread* session);
    void RemoveOperator(const TClientThread* session);
    // "Active: n", "Accepted: n", "Rejected: n".
    std::string ActiveText() const { return "Active: " + std::to_string(Active); }
    std::string AcceptedText() const { return "Accepted: " + std::to_string(Accepted); }
    std::string RejectedText() const { return "Rejected: " + std::to_string(Rejected); }
    void Changed() const;
};

}  // namespace nv
