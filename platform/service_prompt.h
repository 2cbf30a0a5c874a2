#pragma once
// The prompt of service mode: nobody is there to answer, so every question and message becomes an
// event-log entry and the question gets the answer a silent prompt gives, at once.
#include <string>

#include "core/base/prompt.h"
#include "platform/event_log.h"

namespace nv {

// Error boxes become error events, warnings warning events, everything else information events.
uint16_t EventTypeOfDialog(TMsgDlgType type);

class EventLogPrompt : public SilentPrompt {
public:
    // The log must outlive the prompt. Events carry the given source, id 1002 and category 0.
    explicit EventLogPrompt(EventLog& log, std::string source = "NorvanService");
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;

private:
    EventLog& log_;
    std::string source_;
};

}  // namespace nv
