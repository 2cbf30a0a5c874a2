// The service logon in the running program: "norvan /service" with [Service] Logon as a real account
// (made for the test, checked by PAM; root only) logs on when the service starts and then writes as that
// account: the common log it creates afterwards belongs to the user, the system log made before stays
// the service's. With monitoring stopped the logon happens all the same.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/settings/settings_registry.h"
#include "platform/registry.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/temp_account.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// The file-system user of the process's main thread, as the kernel reports it ("Uid:" real, effective,
// saved, file system); -1 when it cannot be read.
long FileSystemUidOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream in(line.substr(4));
        long real = -1, effective = -1, saved = -1, fs = -1;
        in >> real >> effective >> saved >> fs;
        return fs;
    }
    return -1;
}

// The account's password where the service reads it (the registry store of the program folder).
void StoreServicePassword(const nvtest::TempHome& home, const std::string& password) {
    const std::string registry = home.File("registry.ini");
    ::setenv("NORVANE_REGISTRY", registry.c_str(), 1);
    nv::TRegistrySettingsStore store(registry);
    nv::TRegistryValues values;
    values.InitData1 = nv::EncodeServicePassword(password);
    ASSERT_TRUE(store.WriteValues(values));
}

}  // namespace

TEST(ServiceLogonService, AfterTheLogonTheMonitorWritesAsTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a temporary account";
    if (!nvtest::kPamChecksPasswords) GTEST_SKIP() << nvtest::kNoPamHere;
    const nvtest::TempAccount account("nvsvc");
    ASSERT_TRUE(account.Made());
    // A port that accepts connections: the TCP test's results go to the common log.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(listener, 16);

    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    // The account may write in the program folder and its logs, as an operator would arrange.
    ::chmod(home.Path().c_str(), 0777);
    ::chmod(home.File("Logs").c_str(), 0777);
    const std::string registry = home.File("registry.ini");
    ::setenv("NORVANE_REGISTRY", registry.c_str(), 1);
    {
        nv::TRegistrySettingsStore store(registry);
        nv::TRegistryValues values;
        values.InitData1 = nv::EncodeServicePassword(account.Password());
        ASSERT_TRUE(store.WriteValues(values));
    }
    const std::string list = home.File("logon.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto t = std::make_unique<nv::TTCPTest>();
        t->Title = "port";
        t->Interval = 2.0 / 86400;
        t->AgentId = -1;
        t->UseCommonLog = true;
        t->CommLogMode = 2;
        t->Rec.Host = "127.0.0.1";
        t->Rec.Port = ntohs(a.sin_port);
        t->Rec.Timeout = 3;
        tests.AddTest(std::move(t), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    const std::string common = home.File("Logs/common.txt");
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteInteger("Norvan", "LogNameMethod", 0);
        ini.WriteString("Norvan", "LogFileName", common);
        ini.WriteBool("Service", "Logon", true);
        ini.WriteString("Service", "User", "WORKGROUP\\" + account.Name());
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    std::string log;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        log = nv::FileExists(common) ? nv::ReadWholeFile(common) : "";
        if (log.find("port") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    const std::string output = norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    ::close(listener);
    EXPECT_NE(output.find("Logged on as user \"WORKGROUP\\" + account.Name() + "\""), std::string::npos) << output;
    EXPECT_EQ(output.find(account.Password()), std::string::npos);
    ASSERT_NE(log.find("port"), std::string::npos) << log << output;
    EXPECT_EQ(OwnerOf(common), account.Uid());
    EXPECT_EQ(OwnerOf(home.File("Logs/system.txt")), 0u);
}

// Monitoring not started at load: the service logs on as it starts, so what its main thread does
// (actions, scripts of the remote control) runs as the account while no tick has run.
TEST(ServiceLogonService, TheLogonComesAtStartAlsoWithMonitoringStopped) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a temporary account";
    if (!nvtest::kPamChecksPasswords) GTEST_SKIP() << nvtest::kNoPamHere;
    const nvtest::TempAccount account("nvsvc");
    ASSERT_TRUE(account.Made());
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    // The account saves the settings at the stop, as an operator would arrange it.
    ::chmod(home.Path().c_str(), 0777);
    ::chmod(home.File("Logs").c_str(), 0777);
    StoreServicePassword(home, account.Password());
    {
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("Environ", "FileLoadMode", 0);
        ini.WriteInteger("Environ", "StartStopMode", 1);
        ini.WriteInteger("Logging", "SysLogSameFile", 0);
        ini.WriteString("Logging", "SysLogFileName", "system.txt");
        ini.WriteBool("Service", "Logon", true);
        ini.WriteString("Service", "User", account.Name());
        ini.UpdateFile();
    }
    nvtest::NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    const std::string said = "Logged on as user \"" + account.Name() + "\"";
    for (auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end && norvan.Output().find(said) == std::string::npos;)
        std::this_thread::sleep_for(50ms);
    // The event is written just before the thread takes the account's ids.
    long fsUid = FileSystemUidOf(norvan.Pid());
    for (auto end = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < end && fsUid != static_cast<long>(account.Uid());)
        std::this_thread::sleep_for(20ms), fsUid = FileSystemUidOf(norvan.Pid());
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    ::unsetenv("NORVANE_REGISTRY");
    const std::string output = norvan.Output();
    EXPECT_NE(output.find(said), std::string::npos) << output;
    EXPECT_EQ(fsUid, static_cast<long>(account.Uid()));
    EXPECT_EQ(norvan.SystemLog().find("Monitor started"), std::string::npos) << norvan.SystemLog();
}
