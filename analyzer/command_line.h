#pragma once
// The command line of the log-analysis program:
//   tessaly -script:<script file> [-log:<log file>]
//   tessaly [-nvh:<handle>] [<log file> [<test name> <method text>]]
// An empty parameter ends the list: it and everything after it count as absent.
#include <string>
#include <vector>

namespace nv::tessaly {

struct TCommandLine {
    bool Script = false;
    std::string ScriptFile;
    std::string LogFile;
    int HandOverHandle = 0;
    std::string LogToLoad;
    std::string TestName;
    std::string MethodText;
};

TCommandLine ParseCommandLine(const std::vector<std::string>& params);

}  // namespace nv::tessaly
