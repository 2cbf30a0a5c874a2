#include "platform/event_log_lists.h"

#include <set>

#include "core/base/strings.h"
#include "platform/event_log_reader.h"

namespace nv {

namespace {

// The picker's "<local computer>" item stands for this computer.
std::string ComputerArg(const std::string& computer) {
    return Trim(computer) == "<local computer>" ? std::string() : computer;
}

}  // namespace

bool ListEventLogs(const std::string& computer, std::vector<std::string>& strings) {
    try {
        auto reader = OpenEventLog(ComputerArg(computer), "");
        // Another computer exists for us only through entries it sent; this one always has its logs.
        if (!ComputerArg(computer).empty() && !reader->Newest()) return false;
    } catch (const std::exception&) {
        return false;
    }
    strings = {"Application", "Security", "System"};
    return true;
}

bool ListEventLogSources(const std::string& computer, const std::string& logName, std::vector<std::string>& strings) {
    std::set<std::string> names;
    try {
        auto reader = OpenEventLog(ComputerArg(computer), logName);
        for (bool more = reader->Newest(); more; more = reader->Older()) {
            std::string source = reader->Entry().Source;
            if (!source.empty()) names.insert(std::move(source));
        }
    } catch (const std::exception&) {
        return false;
    }
    strings.assign(names.begin(), names.end());
    return true;
}

}  // namespace nv
