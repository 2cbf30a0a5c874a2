#pragma once
// The settings of a "norvan /service" run that loads one list at start and starts monitoring it, with
// the system log in system.txt of the program folder.
#include <string>

#include "core/base/ini_file.h"

namespace nvtest {

inline void WriteListLoadingServiceSettings(nv::TIniFile& ini, const std::string& list) {
    ini.WriteInteger("Environ", "FileLoadMode", 1);
    ini.WriteString("Environ", "LoadFileName", list);
    ini.WriteInteger("Environ", "StartStopMode", 0);
    ini.WriteInteger("Logging", "SysLogSameFile", 0);
    ini.WriteString("Logging", "SysLogFileName", "system.txt");
}

}  // namespace nvtest
