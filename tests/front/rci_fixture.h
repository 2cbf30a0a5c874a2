/*
 * Implements the host interface in memory, so that what a remote command asked for can be read
 * back afterwards from public fields. Overrides either return a field the test may set beforehand,
 * or change state and append a line to calls, whose order is the order of the operations. Log
 * messages go to a list of their own, and requests to terminate or restart only raise flags. The
 * Add helpers and the tree builder fill the lists directly, so preparing data leaves no line in
 * calls.
 */
#pragma once
// A recording stand-in for the main controller behind the remote control, with a small folder tree,
// tests of a few methods and operators of different rights.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/lists/user_list.h"
#include "front/rci/rci_host.h"

namespace nvtest {

// Records every operation as a line ("start_monitoring", "disable <title>" ...).
class RecordingHost : public nv::TRciHost {
public:
    // The folder list must hold its root before anything is added, since StandardTree reads folder
    // 0 for its id.
    RecordingHost() { nv::NewTestList(folders, tests); }

    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::TUsersList users;
    std::vector<std::string> calls;
    std::vector<std::string> systemLog;
    std::vector<std::pair<std::string, std::string>> variables;
    bool monitoring = false;
    bool alertsDisabled = false;
    bool terminateRequested = false;
    bool restartRequested = false;
    std::string listFileName = "/srv/norvane/lists/main.nvl";
    nv::TDateTime startedAt = 46000.5;
    // Larger than 4294967295, so a count squeezed into 32 bits on its way out would show.
    uint64_t testsStarted = 12345678901ULL;
    std::string folderBody = "FOLDERS\x01\x02";
    // The explicit length 8 counts five letters, the NUL, LF and CR; without it the string would
    // end at the NUL.
    std::string testBody = std::string("TESTS\0\n\r", 8);
    std::string saveError;   // SaveUserVariables raises it when set
    std::function<void()> onReload;

    nv::TFoldersList& Folders() override { return folders; }
    nv::TTestList& Tests() override { return tests; }
    const nv::TUsersList& Users() override { return users; }
    bool IsMonitoring() override { return monitoring; }
    // There is no check of the current state: starting twice records two lines.
    void StartMonitoring() override { monitoring = true, calls.push_back("start_monitoring"); }
    void StopMonitoring() override { monitoring = false, calls.push_back("stop_monitoring"); }
    bool AlertsDisabled() override { return alertsDisabled; }
    void SetAlertsDisabled(bool d) override {
        alertsDisabled = d;
        calls.push_back(d ? "alerts off" : "alerts on");
    }
    void ReloadSettings() override {
        // Recorded before the callback runs, so whatever the callback records comes after this
        // line.
        calls.push_back("reload_cfg");
        if (onReload) onReload();
    }
    std::string ListFileName() override { return listFileName; }
    nv::TDateTime StartedAt() override { return startedAt; }
    uint64_t TestsStarted() override { return testsStarted; }
    std::string ExportFolderList() override { return folderBody; }
    std::string ExportTestList() override { return testBody; }
    std::vector<std::pair<std::string, std::string>> UserVariables() override { return variables; }
    // Only records: "a" and "1" give "set a=1", while variables keeps what the test put there and
    // UserVariables still returns that.
    void SetUserVariable(const std::string& n, const std::string& v) override {
        calls.push_back("set " + n + "=" + v);
    }
    void SaveUserVariables() override {
        // Throws before recording, so a failed save leaves no "save variables" line.
        if (!saveError.empty()) throw std::runtime_error(saveError);
        calls.push_back("save variables");
    }
    void LoadUserVariables() override { calls.push_back("load variables"); }
    // Raises the flag without a line in calls; "terminate" appears there only once Terminate
    // itself is called.
    void RequestTerminate() override { terminateRequested = true; }
    void RequestRestart() override { restartRequested = true; }
    bool TerminateRequested() override { return terminateRequested; }
    bool RestartRequested() override { return restartRequested; }
    void Terminate() override { calls.push_back("terminate"); }
    void Restart() override { calls.push_back("restart"); }
    void WriteSystemLog(const std::string& m) override { systemLog.push_back(m); }
    void DisableTest(nv::TCustomTest& t) override {
        t.Disabled = true;
        calls.push_back("disable " + t.Title);
    }
    void EnableTest(nv::TCustomTest& t) override {
        t.Disabled = false;
        calls.push_back("enable " + t.Title);
    }
    // Unlike disabling and enabling, this leaves the test object unchanged.
    void ResetTest(nv::TCustomTest& t) override { calls.push_back("reset " + t.Title); }

    int32_t AddFolder(const std::string& name, int32_t parent) {
        nv::TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        const int i = folders.AddCopy(f, false);
        // AddCopy gives a position in the list, not an id, so the id that children and tests refer
        // to is read from the stored folder.
        return folders.GetFolder(i)->Id;
    }
    nv::TCustomTest& AddTest(int method, const std::string& title, int32_t folder) {
        auto t = nv::CreateTestByMethod(method);
        t->Title = title;
        t->FolderId = folder;
        const int i = tests.AddTest(std::move(t), false);
        // The pointer t was moved into the list, so the test is fetched again by its index; the
        // reference is to the list's own object.
        return *tests.GetTest(i);
    }
    void AddOperator(const std::string& name, const std::string& password, nv::TUserRights rights,
                     const std::string& addresses = "127.0.0.1", const std::string& marks = "1",
                     uint8_t status = nv::usEnabled, const std::string& fullName = "") {
        nv::TUserRec u;
        u.Name = name;
        u.FullName = fullName;
        u.Password = password;
        u.Rights = rights;
        u.Addresses = addresses;
        u.AddressMarks = marks;
        u.Status = status;
        users.Add(u, false);
    }
};

// Root
//   Servers          (tests: web1 Ping, db1 MySQL, mail1 POP3)
//     Web            (tests: web1 HTTP, web2 Ping)
//   Desktops         (tests: pc1 Ping, disabled)
struct StandardTree {
    explicit StandardTree(RecordingHost& h) {
        root = h.folders.GetFolder(0)->Id;
        // Parents come before their children, because each call needs the id returned for its
        // parent.
        servers = h.AddFolder("Servers", root);
        web = h.AddFolder("Web", servers);
        desktops = h.AddFolder("Desktops", root);
        h.AddTest(0, "web1", servers);
        h.AddTest(13, "db1", servers);
        h.AddTest(24, "mail1", servers);
        // The title "web1" is used a second time on purpose of the tree above: a title alone does
        // not identify a test, its folder is needed too.
        h.AddTest(36, "web1", web);
        h.AddTest(0, "web2", web);
        // Set through the returned reference rather than DisableTest, which would leave "disable
        // pc1" in calls before the test begins.
        h.AddTest(0, "pc1", desktops).Disabled = true;
    }
    int32_t root = 0, servers = 0, web = 0, desktops = 0;
};

}  // namespace nvtest
