#pragma once
// The remote-control command processor: one request of a logged-in session in, one reply out. It
// splits the request into a command word and parameter lines, checks the operator's right, carries the
// command out on the program's state through the host and builds the reply text. Main thread only, one
// request at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "core/lists/user_list.h"
#include "front/rci/bulk_commands.h"

namespace nv {

class TRciHost;

// Rights the commands need (bits of the operator's rights).
inline constexpr TUserRights kRciRightManage = urStartStopMonitoring;   // 32
inline constexpr TUserRights kRciRightAlerts = urManageActionProfiles;  // 2048
inline constexpr TUserRights kRciRightOptions = urChangeOptions;        // 64
inline constexpr TUserRights kRciRightEnable = urEnableTests;           // 8
inline constexpr TUserRights kRciRightReset = urResetStatistics;        // 16
inline constexpr TUserRights kRciRightConfigure = urConfigureTests;     // 2

inline constexpr const char* kRciVersionText = "Advanced Norvane v 4.16";
// The web page named in the last line of the help text.
inline constexpr const char* kRciHelpWebPage = "http://www.norvane.example/velmora.htm";

// What a session carries between requests.
struct TRciSession {
    explicit TRciSession(TRciHost& host);
    TUserRec Operator;           // a copy taken at login; an empty name means not logged in
    std::string SessionKey;      // empty before login
    int32_t CurrentFolder = 0;   // folder id; the root after login
    TCmdHelper CmdHelper;
    bool LoggedIn() const { return !Operator.Name.empty(); }
};

struct TRciReply {
    std::string Text;         // the reply text, "\n\r" included; sent encrypted under the session key
    bool Disconnect = false;  // close the connection once the reply has gone out
};

class TRciCommandProcessor {
public:
    explicit TRciCommandProcessor(TRciHost& host);

    // payload: the request frame after its 4 length bytes, enciphered under the session key.
    TRciReply HandleRequest(TRciSession& session, const std::string& payload);
    // The same for the deciphered request text.
    TRciReply Execute(TRciSession& session, const std::string& text);

    // Test-list indexes of the tests of folderId (and its subfolders when recursive) in list order;
    // with sort, ordered by display field sortField.
    std::vector<int> SelectTestsInFolder(int32_t folderId, bool recursive, bool sort, int sortField) const;
    // Each parameter line a decimal test id (others skipped). Mode 0 disable, 1 enable, 2 reset,
    // 3 refresh unless disabled.
    void ApplyToTestsById(int mode, const std::string& params);
    // One line per child folder of parentId: indent + name cut and padded to 30, two blanks, the good,
    // bad and unknown counts as "g/b/u", CR LF; with recursive each followed by its own subtree.
    std::string ListFolderTree(int32_t parentId, bool recursive, const std::string& indent);
    // The 39 lines of "help", joined by CR LF.
    static std::string HelpText();

private:
    struct TRequest;
    using THandler = std::string (TRciCommandProcessor::*)(TRequest&);
    struct TCommandRow {
        const char* Name;
        const char* Alias;  // "" when none
        TUserRights Right;  // 0: any logged-in operator
        THandler Handler;
        // Of a command before the folder check: it changes the program's state, so its own reply stands
        // when the session's folder is gone (the notice comes with the next command). One that only
        // reads is answered with the notice instead.
        bool Changes = false;
    };
    static const std::vector<TCommandRow>& BeforeFolderCheck();
    static const std::vector<TCommandRow>& AfterFolderCheck();
    static const TCommandRow* FindRow(const std::vector<TCommandRow>& rows, const std::string& command);
    std::string Run(const TCommandRow& row, TRequest& request);
    bool CheckCurrentFolder(TRciSession& session, std::string& reply);
    std::string FolderPath(int32_t id) const;
    int32_t FirstFolderId() const;

    std::string GetStatus(TRequest&);
    std::string Terminate(TRequest&);
    std::string ReloadApp(TRequest&);
    std::string StartMonitoring(TRequest&);
    std::string StopMonitoring(TRequest&);
    std::string EnableAlerts(TRequest&);
    std::string DisableAlerts(TRequest&);
    std::string ReloadCfg(TRequest&);
    std::string FolderList(TRequest&);
    std::string TestList(TRequest&);
    std::string DisableById(TRequest&);
    std::string EnableById(TRequest&);
    std::string ResetById(TRequest&);
    std::string RefreshById(TRequest&);
    std::string ChangeFolder(TRequest&);
    std::string ShowFolders(TRequest&);
    std::string ShowTests(TRequest&);
    std::string TestInfo(TRequest&);
    std::string ByName(TRequest&);
    std::string AllTests(TRequest&);
    std::string SetParam(TRequest&);
    std::string ReplaceParam(TRequest&);
    std::string ShowUserVariables(TRequest&);
    std::string SetUserVariable(TRequest&);
    std::string SaveUserVariables(TRequest&);
    std::string LoadUserVariables(TRequest&);
    std::string Help(TRequest&);
    std::string Disconnect(TRequest&);

    TRciHost& host_;
};

}  // namespace nv
