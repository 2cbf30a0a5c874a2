#include "front/rci/rci_commands.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "core/base/cipher.h"
#include "core/model/column_layout.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/base/product_basics.h"
#include "core/base/rci_protocol.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"
#include "core/base/strings.h"
#include "core/lists/user_variables_list.h"
#include "engine/net/ip_helpers.h"
#include "front/rci/rci_host.h"

namespace nv {

namespace {

// A column of a listing line (a test's title or reply, a folder's name): the text's first `characters`
// characters (a UTF-8 character counts once and is never cut), each CR, LF and TAB a blank in its place,
// so every test and folder keeps one line and the columns stay where they are; with pad, blanks after it
// up to `characters`, so the next column starts at the same place on every line.
std::string ListingColumn(const std::string& text, int characters, bool pad) {
    std::string out;
    int count = 0;
    for (const char c : text) {
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && ++count > characters) break;
        out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    if (pad && count < characters) out.append(static_cast<size_t>(characters - count), ' ');
    return out;
}

// A folder's path in a reply's text ("Current folder is <path>", the line a listing and a change of folder
// begin with): each CR, LF and TAB of a folder's name a blank, as in the listing's columns, so that the
// line stays one; the path is never cut.
std::string ShownPath(const std::string& path) {
    return ListingColumn(path, std::numeric_limits<int>::max(), false);
}

// A reply's message, which travels as the reply's second line: each line break in it (CR LF, or a CR or an
// LF alone, as an error's message or a stored text may hold) written "%0D%0A", as EncodeCrLf writes CR LF.
// A client turns them back into CR LF; raw, it would take the text after the first as a line of its own.
std::string MessageLine(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            lines += text[i];
            continue;
        }
        lines += "\r\n";
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return EncodeCrLf(lines);
}

bool ParseId(const std::string& text, int32_t& id) {
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    id = static_cast<int32_t>(v);
    return true;
}

const char* const kFolderGoneNotice =
    "Folder that you have been selected doesn`t exist anymore (probably it was removed by another "
    "operator)\r\nCurrent folder resetted to ";

std::string Applied(int count) {
    return "200\ncommand has been applied to " + std::to_string(count) + " test item(s)";
}

}  // namespace

struct TRciCommandProcessor::TRequest {
    TRciSession& Session;
    std::string Command;  // lower-cased
    std::string Params;   // the text after the command's LF
    bool Disconnect = false;
    std::string Param(int k) const { return ParamLine(Params, k); }
};

TRciSession::TRciSession(TRciHost& host) : CmdHelper(host.Folders(), host.Tests(), host) {}

TRciCommandProcessor::TRciCommandProcessor(TRciHost& host) : host_(host) {}

// The commands tried before the folder check. Those that change something keep their reply whatever
// happened to the session's current folder; those that only read give way to the folder notice.
const std::vector<TRciCommandProcessor::TCommandRow>& TRciCommandProcessor::BeforeFolderCheck() {
    using P = TRciCommandProcessor;
    constexpr bool kChanges = true;
    static const std::vector<TCommandRow> rows{
        {"getstatus", "", 0, &P::GetStatus},
        {"terminate", "", kRciRightManage, &P::Terminate, kChanges},
        {"reload_app", "", kRciRightManage, &P::ReloadApp, kChanges},
        {"start_monitoring", "", kRciRightManage, &P::StartMonitoring, kChanges},
        {"stop_monitoring", "", kRciRightManage, &P::StopMonitoring, kChanges},
        {"enable_alerts", "", kRciRightAlerts, &P::EnableAlerts, kChanges},
        {"disable_alerts", "", kRciRightAlerts, &P::DisableAlerts, kChanges},
        {"reload_cfg", "", kRciRightOptions, &P::ReloadCfg, kChanges},
        {"folderlist", "", 0, &P::FolderList},
        {"testlist", "", 0, &P::TestList},
        {"disabletestsbyid", "", kRciRightEnable, &P::DisableById, kChanges},
        {"enabletestsbyid", "", kRciRightEnable, &P::EnableById, kChanges},
        {"resettestsbyid", "", kRciRightReset, &P::ResetById, kChanges},
        {"refreshtestsbyid", "", 0, &P::RefreshById, kChanges},
    };
    return rows;
}

// The commands that run only while the session's current folder exists.
const std::vector<TRciCommandProcessor::TCommandRow>& TRciCommandProcessor::AfterFolderCheck() {
    using P = TRciCommandProcessor;
    static const std::vector<TCommandRow> rows{
        {"changefolder", "cd", 0, &P::ChangeFolder},
        {"showfolders", "fl", 0, &P::ShowFolders},
        {"showtests", "tl", 0, &P::ShowTests},
        {"testinfo", "ti", 0, &P::TestInfo},
        {"disabletest", "", kRciRightEnable, &P::ByName},
        {"enabletest", "", kRciRightEnable, &P::ByName},
        {"disableall", "", kRciRightEnable, &P::AllTests},
        {"enableall", "", kRciRightEnable, &P::AllTests},
        {"resettest", "", kRciRightReset, &P::ByName},
        {"resetall", "", kRciRightReset, &P::AllTests},
        {"refreshtest", "", 0, &P::ByName},
        {"refreshall", "", 0, &P::AllTests},
        {"settestparam", "", kRciRightConfigure, &P::SetParam},
        {"replacetestparam", "", kRciRightConfigure, &P::ReplaceParam},
        {"showuservariables", "", kRciRightAlerts, &P::ShowUserVariables},
        {"setuservariable", "", kRciRightAlerts, &P::SetUserVariable},
        {"saveuservariables", "", kRciRightAlerts, &P::SaveUserVariables},
        {"loaduservariables", "", kRciRightAlerts, &P::LoadUserVariables},
        {"help", "", 0, &P::Help},
        {"disconnect", "", 0, &P::Disconnect},
    };
    return rows;
}

TRciReply TRciCommandProcessor::HandleRequest(TRciSession& session, const std::string& payload) {
    return Execute(session, DecryptText(payload, session.SessionKey));
}

const TRciCommandProcessor::TCommandRow* TRciCommandProcessor::FindRow(const std::vector<TCommandRow>& rows,
                                                                        const std::string& command) {
    for (const TCommandRow& row : rows)
        if (command == row.Name || command == row.Alias) return &row;
    return nullptr;
}

std::string TRciCommandProcessor::Run(const TCommandRow& row, TRequest& request) {
    if (row.Right != 0 && !request.Session.Operator.Holds(row.Right)) return "600\n";
    return (this->*row.Handler)(request);
}

TRciReply TRciCommandProcessor::Execute(TRciSession& session, const std::string& text) {
    TRciReply out;
    if (text.find('\r') == std::string::npos) {
        out.Text = "502\nEndOfTransmission signal missed\n\r";
        return out;
    }
    TRequest request{session, {}, {}};
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) {
        request.Command = Trim(text);
    } else {
        request.Command = Trim(text.substr(0, lf));
        request.Params = text.substr(lf + 1);
    }
    request.Command = LowerAscii(request.Command);

    std::string reply;
    if (!request.Command.empty()) {
        if (const TCommandRow* before = FindRow(BeforeFolderCheck(), request.Command)) {
            // A command that changes something keeps its own reply: answering a change that was made
            // with the folder notice would make the client report it as failed, so the notice waits
            // for the next command. One that only reads (the status, the lists) gets the notice now.
            if (before->Changes || CheckCurrentFolder(session, reply)) reply = Run(*before, request);
        } else if (CheckCurrentFolder(session, reply)) {
            const TCommandRow* after = FindRow(AfterFolderCheck(), request.Command);
            reply = after ? Run(*after, request)
                          : "500\n" + MessageLine("Unknown command \"" + request.Command +
                                                  "\". Type \"help\" to get assistance.");
        }
    }
    out.Text = reply + "\n\r";
    out.Disconnect = request.Disconnect;
    return out;
}

int32_t TRciCommandProcessor::FirstFolderId() const {
    return host_.Folders().Count() > 0 ? host_.Folders().GetFolder(0)->Id : 0;
}

std::string TRciCommandProcessor::FolderPath(int32_t id) const { return host_.Folders().GetFolderPath(id); }

bool TRciCommandProcessor::CheckCurrentFolder(TRciSession& session, std::string& reply) {
    if (host_.Folders().FindById(session.CurrentFolder)) return true;
    session.CurrentFolder = FirstFolderId();
    reply = "300\n" + MessageLine(kFolderGoneNotice + ShownPath(FolderPath(session.CurrentFolder)));
    return false;
}

// --- steps before the folder check ---

std::string TRciCommandProcessor::GetStatus(TRequest&) {
    return "200\nnv version=" + std::string(kRciVersionText) + "\nnv running on=" + GetLocalHostName() +
           "\nmonitoring=" + BoolDigit(host_.IsMonitoring()) + "\nalerts=" + BoolDigit(!host_.AlertsDisabled()) +
           "\nfile loaded=" + host_.ListFileName() + "\nfolders=" + std::to_string(host_.Folders().Count()) +
           "\ntests=" + std::to_string(host_.Tests().Count()) + "\nstarted at=" + RciStampText(host_.StartedAt()) +
           "\ntests performed=" + std::to_string(host_.TestsStarted());
}

std::string TRciCommandProcessor::Terminate(TRequest&) {
    host_.RequestTerminate();
    return "200\nNorvane will be terminated.";
}

std::string TRciCommandProcessor::ReloadApp(TRequest&) {
    host_.RequestRestart();
    return "200\nNorvane will be restarted.";
}

std::string TRciCommandProcessor::StartMonitoring(TRequest&) {
    host_.StartMonitoring();
    return "200\nMonitoring started.";
}

std::string TRciCommandProcessor::StopMonitoring(TRequest&) {
    host_.StopMonitoring();
    return "200\nMonitoring stopped.";
}

std::string TRciCommandProcessor::EnableAlerts(TRequest&) {
    host_.SetAlertsDisabled(false);
    return "200\nAlerts enabled.";
}

std::string TRciCommandProcessor::DisableAlerts(TRequest&) {
    host_.SetAlertsDisabled(true);
    return "200\nAlerts disabled.";
}

std::string TRciCommandProcessor::ReloadCfg(TRequest&) {
    // A settings file that cannot be read is the caller's answer, not the end of the program: the
    // settings in force stay, and so do the session and the service.
    try {
        host_.ReloadSettings();
    } catch (const std::exception& e) {
        return "300\n" + MessageLine(std::string("Cannot reload settings. ") + e.what());
    }
    return "200\nSettings reloaded";
}

std::string TRciCommandProcessor::FolderList(TRequest&) { return "200\n" + host_.ExportFolderList(); }

std::string TRciCommandProcessor::TestList(TRequest&) { return "200\n" + host_.ExportTestList(); }

std::string TRciCommandProcessor::DisableById(TRequest& r) {
    ApplyToTestsById(0, r.Params);
    return "200\n";
}

std::string TRciCommandProcessor::EnableById(TRequest& r) {
    ApplyToTestsById(1, r.Params);
    return "200\n";
}

std::string TRciCommandProcessor::ResetById(TRequest& r) {
    ApplyToTestsById(2, r.Params);
    return "200\n";
}

std::string TRciCommandProcessor::RefreshById(TRequest& r) {
    ApplyToTestsById(3, r.Params);
    return "200\n";
}

void TRciCommandProcessor::ApplyToTestsById(int mode, const std::string& params) {
    const int lines = CountLineFeeds(params);
    for (int k = 1; k <= lines; ++k) {
        int32_t id = 0;
        if (!ParseId(ParamLine(params, k), id)) continue;
        TCustomTest* t = host_.Tests().FindById(id);
        if (!t) continue;
        switch (mode) {
            case 0: host_.DisableTest(*t); break;
            case 1: host_.EnableTest(*t); break;
            case 2: host_.ResetTest(*t); break;
            default:
                if (t->GetStatus() != 9) t->RefreshNow = true;
                break;
        }
    }
}

// --- steps after the folder check ---

std::string TRciCommandProcessor::ChangeFolder(TRequest& r) {
    TFoldersList& folders = host_.Folders();
    std::string text = LowerAscii(r.Param(1));
    if (text.empty()) return "501\nfolder name/path missed";
    if (text.back() != '\\') text += '\\';
    int32_t& current = r.Session.CurrentFolder;
    while (text.rfind("..\\", 0) == 0) {
        const TFolderRec* f = folders.FindById(current);
        if (!f || f->ParentId == -1 || !folders.FindById(f->ParentId)) break;
        current = f->ParentId;
        text.erase(0, 3);
    }
    const TFolderRec* found = nullptr;
    if (text.empty()) {
        found = folders.FindById(current);
    } else {
        // A path that starts with a backslash is taken from the root folder.
        text = text[0] == '\\' ? LowerAscii(FolderPath(FirstFolderId())) + text.substr(1)
                               : LowerAscii(FolderPath(current)) + text;
        for (int i = 0; i < folders.Count() && !found; ++i)
            if (LowerAscii(FolderPath(folders.GetFolder(i)->Id)) == text) found = folders.GetFolder(i);
    }
    if (!found)
        return "501\n" + MessageLine("invalid folder name\r\nCurrent folder is " + ShownPath(FolderPath(current)));
    current = found->Id;
    return "200\n" + MessageLine("Current folder is " + ShownPath(FolderPath(current)));
}

std::string TRciCommandProcessor::ListFolderTree(int32_t parentId, bool recursive, const std::string& indent) {
    TFoldersList& folders = host_.Folders();
    std::string out;
    // A parent loop in a damaged list cannot nest deeper than the list has folders.
    if (static_cast<int>(indent.size()) > folders.Count()) return out;
    for (int i = 0; i < folders.Count(); ++i) {
        TFolderRec& f = *folders.GetFolder(i);
        if (f.ParentId != parentId || f.Id == parentId) continue;
        if (!f.CountsValid) CountFolderTests(f, host_.Tests());
        char counts[48];
        std::snprintf(counts, sizeof counts, "%d/%d/%d", f.GoodCount, f.BadCount, f.UnknownCount);
        out += ListingColumn(indent + f.Name, 30, true) + "  " + counts + "\r\n";
        if (recursive) out += ListFolderTree(f.Id, true, indent + " ");
    }
    return out;
}

std::string TRciCommandProcessor::ShowFolders(TRequest& r) {
    const bool recursive = LowerAscii(r.Param(1)) == "-r";
    return "200\n" + MessageLine("Current folder is " + ShownPath(FolderPath(r.Session.CurrentFolder)) +
                                 "\r\nSubfolders:\r\n\r\n" + ListFolderTree(r.Session.CurrentFolder, recursive, ""));
}

std::vector<int> TRciCommandProcessor::SelectTestsInFolder(int32_t folderId, bool recursive, bool sort,
                                                           int sortField) const {
    const TTestList& tests = host_.Tests();
    const TFoldersList& folders = host_.Folders();
    std::vector<int> ids;
    for (int i = 0; i < tests.Count(); ++i) {
        const int32_t f = tests.GetTest(i)->FolderId;
        if (f == folderId || (recursive && folders.IsSubfolderOf(f, folderId))) ids.push_back(i);
    }
    if (sort) {
        // Each position takes the smallest of the rest, compared from the last one down, so tests that
        // compare equal come out in the order this walk leaves them.
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = ids.size() - 1; j > i; --j)
                if (CompareTests(*tests.GetTest(ids[i]), *tests.GetTest(ids[j]), sortField) > 0)
                    std::swap(ids[i], ids[j]);
    }
    return ids;
}

std::string TRciCommandProcessor::ShowTests(TRequest& r) {
    const bool recursive = LowerAscii(r.Param(1)) == "-r";
    const std::string option = LowerAscii(r.Param(recursive ? 2 : 1));
    struct TSortOption {
        const char* Text;
        int Field;
    };
    static const TSortOption options[] = {
        {"-s:name", 0}, {"-s:status", 1}, {"-s:reply", 3}, {"-s:testtime", 4}, {"-s:method", 8}};
    int field = -1;
    for (const TSortOption& o : options)
        if (option == o.Text) field = o.Field;
    std::string lines;
    for (int i : SelectTestsInFolder(r.Session.CurrentFolder, recursive, field >= 0, field < 0 ? 0 : field)) {
        const TCustomTest& t = *host_.Tests().GetTest(i);
        const uint8_t status = t.GetStatus();
        const std::string statusName = status < kStatusCount ? StatusNames[status] : "";
        lines += ListingColumn(t.Title, 30, true) + "  " + PadRight(statusName, 18) +
                 ListingColumn(t.Reply, 20, false) + "\r\n";
    }
    return "200\n" + MessageLine("Current folder is " + ShownPath(FolderPath(r.Session.CurrentFolder)) +
                                 "\r\nTests:\r\n\r\n" + lines);
}

std::string TRciCommandProcessor::TestInfo(TRequest& r) {
    // The title as typed: ParamLine trims it like every parameter, but keeps its case.
    const std::string title = r.Param(1);
    const TTestList& tests = host_.Tests();
    const TCustomTest* found = nullptr;
    for (int i = 0; i < tests.Count() && !found; ++i)
        if (tests.GetTest(i)->Title == title && tests.GetTest(i)->FolderId == r.Session.CurrentFolder)
            found = tests.GetTest(i);
    for (int i = 0; i < tests.Count() && !found; ++i)
        if (tests.GetTest(i)->Title == title) found = tests.GetTest(i);
    if (!found) return "300\n" + MessageLine("test \"" + title + "\" not found");
    std::string lines = "\r\n";
    for (int field = 0; field < kDisplayFieldCount; ++field) {
        const std::string text = found->GetFieldText(field);
        if (!text.empty()) lines += PadRight(DefaultColumnTitle(field), 18) + ": " + text + "\r\n";
    }
    return "200\n" + MessageLine(lines);
}

std::string TRciCommandProcessor::ByName(TRequest& r) {
    TCmdHelper& h = r.Session.CmdHelper;
    h.Folder = r.Session.CurrentFolder;
    h.Recursive = r.Param(2) == "-r";
    const std::string name = r.Param(1);
    int count = 0;
    if (r.Command == "disabletest") count = h.DisableTestsByName(name);
    else if (r.Command == "enabletest") count = h.EnableTestsByName(name);
    else if (r.Command == "resettest") count = h.ResetTestsByName(name);
    else count = h.RefreshTestsByName(name);
    return Applied(count);
}

std::string TRciCommandProcessor::AllTests(TRequest& r) {
    TCmdHelper& h = r.Session.CmdHelper;
    h.Folder = r.Session.CurrentFolder;
    h.Recursive = r.Param(1) == "-r";
    int count = 0;
    if (r.Command == "disableall") count = h.DisableAllTests(-1);
    else if (r.Command == "enableall") count = h.EnableAllTests(-1);
    else if (r.Command == "resetall") count = h.ResetAllTests(-1);
    else count = h.RefreshAllTests(-1);
    return Applied(count);
}

std::string TRciCommandProcessor::SetParam(TRequest& r) {
    if (CountLineFeeds(r.Params) < 3) return "501\nparameter(s) missed";
    TCmdHelper& h = r.Session.CmdHelper;
    h.Folder = r.Session.CurrentFolder;
    h.Recursive = r.Param(4) == "-r";
    std::string error;
    const int count = h.SetTestParam(r.Param(1), r.Param(2), r.Param(3), error);
    return count == -1 ? "300\n" + MessageLine(error) : Applied(count);
}

std::string TRciCommandProcessor::ReplaceParam(TRequest& r) {
    if (CountLineFeeds(r.Params) < 4) return "501\nparameter(s) missed";
    TCmdHelper& h = r.Session.CmdHelper;
    h.Folder = r.Session.CurrentFolder;
    h.Recursive = r.Param(5) == "-r";
    std::string error;
    const int count = h.ReplaceTestParam(r.Param(1), r.Param(2), r.Param(3), r.Param(4), error);
    return count == -1 ? "300\n" + MessageLine(error) : Applied(count);
}

std::string TRciCommandProcessor::ShowUserVariables(TRequest& r) {
    const std::string filter = LowerAscii(r.Param(1));
    std::string lines;
    for (const auto& [name, value] : host_.UserVariables())
        if (filter.empty() || LowerAscii(name) == filter) lines += name + "\t" + value + "\r\n";
    return "200\n" + MessageLine(lines);
}

std::string TRciCommandProcessor::SetUserVariable(TRequest& r) {
    if (r.Param(1).empty()) return "501\nname of the variable missed";
    // A variable the list file could not store would make every later save of the list fail.
    if (const std::string refusal = TUDVList::Refusal(r.Param(1), r.Param(2)); !refusal.empty())
        return "501\n" + refusal;
    host_.SetUserVariable(r.Param(1), r.Param(2));
    return "200\n";
}

std::string TRciCommandProcessor::SaveUserVariables(TRequest&) {
    try {
        host_.SaveUserVariables();
    } catch (const std::exception& e) {
        return "300\n" + MessageLine(std::string("Cannot save UDV list. ") + e.what());
    }
    return "200\n";
}

std::string TRciCommandProcessor::LoadUserVariables(TRequest&) {
    try {
        host_.LoadUserVariables();
    } catch (const std::exception& e) {
        return "300\n" + MessageLine(std::string("Cannot load UDV list. ") + e.what());
    }
    return "200\n";
}

std::string TRciCommandProcessor::Help(TRequest&) { return "200\n" + MessageLine(HelpText()); }

std::string TRciCommandProcessor::Disconnect(TRequest& r) {
    r.Disconnect = true;
    return "200\nBye";
}

std::string TRciCommandProcessor::HelpText() {
    static const char* const lines[] = {
        "Available commands:",
        "",
        "-- managment commands: --",
        "getstatus",
        "start monitoring",
        "stop monitoring",
        "enable alerts",
        "disable alerts",
        "reload app",
        "reload cfg",
        "terminate",
        "",
        "-- folder/test lists: --",
        "cd | ChangeFolder <folder name>|<path>",
        "fl | ShowFolders [-r]",
        "tl | ShowTests [-r] [-s:name|-s:status|-s:testtime|-s:reply|-s:method]",
        "ti | TestInfo <test name>",
        "",
        "-- test manipulation: --",
        "DisableTest <test name>|<group name> [-r]",
        "EnableTest  <test name>|<group name> [-r]",
        "RefreshTest <test name>|<group name> [-r]",
        "ResetTest   <test name>|<group name> [-r]",
        "DisableAll  [-r]",
        "EnableAll   [-r]",
        "RefreshAll  [-r]",
        "ResetAll    [-r]",
        "SetTestParam     <test name>|<group name> <param> <new value> [-r]",
        "ReplaceTestParam <test name>|<group name> <param> <old value> <new value> [-r]",
        "",
        "-- other: --",
        "ShowUserVariables [<variable>]",
        "SetUserVariable <variable> <value>",
        "SaveUserVariables",
        "LoadUserVariables",
        "help",
        "disconnect",
        "",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text + "For more information visit " + kRciHelpWebPage;
}

}  // namespace nv
