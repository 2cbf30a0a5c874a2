#include "platform/service_prompt.h"

namespace nv {

uint16_t EventTypeOfDialog(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtError: return EVENTLOG_ERROR_TYPE;
        case TMsgDlgType::mtWarning: return EVENTLOG_WARNING_TYPE;
        default: return EVENTLOG_INFORMATION_TYPE;
    }
}

EventLogPrompt::EventLogPrompt(EventLog& log, std::string source) : log_(log), source_(std::move(source)) {}

int EventLogPrompt::MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
    EventRecord record;
    record.source = source_;
    record.type = EventTypeOfDialog(type);
    record.text = text;
    try {
        log_.Write(record);
    } catch (const Exception& e) {
        // A message must never stop the service; standard error is the last place left to say it.
        WriteEventToStandardError(record, e.what());
    }
    return SilentAnswer(buttons);
}

}  // namespace nv
