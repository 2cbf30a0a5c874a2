/*
 * Each method edits the public fields first and calls Changed last, so an OnChange handler sees
 * the finished state.
 */
#include "front/rci/rci_status.h"

#include <algorithm>

#include "core/base/datetime.h"

namespace nv {

void TRciStatus::RciLogEvent(const std::string& text) {
    // With 8 lines held, 8 > 7 drops the back one before the push brings the count back to 8.
    if (Memo.size() > kRciMemoLines - 1) Memo.pop_back();
    Memo.push_front(TimeToStr(Now()) + " " + text);
    Changed();
}

void TRciStatus::SetActive(bool active) {
    Caption = active ? "RCI status: active" : "RCI status: not active";
    Changed();
}

void TRciStatus::AddOperator(const std::string& loginName, TClientThread* session) {
    Operators.push_back({FormatDateTime("hh:nn", Now()) + " " + loginName, session});
    Changed();
}

void TRciStatus::RemoveOperator(const TClientThread* session) {
    // Matches by pointer value without dereferencing the session.
    std::erase_if(Operators, [session](const TRciOperatorLine& l) { return l.Session == session; });
    Changed();
}

void TRciStatus::Changed() const {
    if (OnChange) OnChange();
}

}  // namespace nv
