#pragma once
// The description of an alert action that the action profiles editor shows under each action list:
// "Action: " and the kind's name, then one line per field of the kind (a table per kind, each line
// bound to a field of the kind's record by name), then the condition that starts it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nv {
class TCustomAction;
}

namespace nv::dialogs {

// The path of a monitor folder ("Root\Sub\"), for the reports action's line.
using TFolderPathFn = std::function<std::string(int32_t folderId)>;

std::vector<std::string> DescribeActionLines(TCustomAction& action, const TFolderPathFn& folderPath);

// Every field name a description line reads, by action id (the test walks them against the records).
std::vector<std::string> DescribedFields(int actionId);

// The name tables of the descriptions.
extern const std::vector<std::string> YesNoNames;
extern const std::vector<std::string> RebootMethodNames;
extern const std::vector<std::string> ProtocolNames;
extern const std::vector<std::string> SnppLevelNames;

}  // namespace nv::dialogs
