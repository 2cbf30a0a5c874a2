#pragma once
// The start of a "norvan /service" run whose one test fails at once: a TCP test of a closed loopback port,
// checked every minute, whose bad result runs an action profile; and the settings that load that list
// at start, start monitoring and keep the system log in system.txt with successful actions in it.
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

inline void SaveFailingTcpTestList(const std::string& file, const std::string& title, int32_t alertProfileId) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto t = std::make_unique<nv::TTCPTest>();
    t->Title = title;
    t->Interval = 60.0 / 86400;
    t->AlertProfileId = alertProfileId;
    t->Rec.Host = "127.0.0.1";
    t->Rec.Port = static_cast<uint16_t>(ClosedTcpPort());
    t->Rec.Timeout = 3;
    tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(file, folders, tests);
}

inline void WriteServiceStartSettings(nv::TIniFile& ini, const std::string& list) {
    WriteListLoadingServiceSettings(ini, list);
    ini.WriteInteger("Logging", "LogSuccessActions", 1);
}

}  // namespace nvtest
