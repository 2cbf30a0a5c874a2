/*
 * Describes an action as a list of text lines: its name, the lines particular to a few kinds, the
 * lines of a table, then the condition that starts it. The table names record fields and how to
 * show them; TFields reads a field by name and Value turns it into text. DescribedFields reports
 * the field names behind a kind's lines from the same table, so a table row serves both. The
 * fields of the kinds handled in code are listed there by hand and must be kept in step.
 */
#include "dialogs/action_profiles/action_description.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/lists/mail_list.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/syslog_sender.h"

namespace nv::dialogs {

// The index is the stored flag; the third entry stands for values above 1.
const std::vector<std::string> YesNoNames{"No", "Yes", "??"};
// The order is fixed by the stored Method value, which is used as the index.
const std::vector<std::string> RebootMethodNames{"Logout", "Reboot", "Shutdown", "Power off"};
const std::vector<std::string> ProtocolNames{"TCP", "UDP"};
// Indexed by the stored Level, so entries must not be reordered.
const std::vector<std::string> SnppLevelNames{
    "Priority",     "Normal (default)",  "Five minutes",           "Fifteen minutes",
    "One hour",     "Four hours",        "Twelve hours",           "Twenty Four hours",
    "Carrier specific \"1\"", "Carrier specific \"2\"", "Carrier specific \"3\"", "Carrier specific \"4\""};

namespace {

// Indexed by RecursionMode.
const std::vector<std::string> kRecursionNames{"Single folder", "Folder & All subfolders",
                                               "Folder & subfolders with inherited settings"};

// Copied into vectors of strings because a table line can point only to that type.
std::vector<std::string> TrapNames() { return {TrapTypeNames.begin(), TrapTypeNames.end()}; }
std::vector<std::string> MibNames() {
    std::vector<std::string> out;
    for (const auto& t : MibTypeNames) out.emplace_back(t.Name);
    return out;
}
// These lists live at namespace scope, so the addresses kept in the table of Lines() stay valid.
const std::vector<std::string> kTrapNames = TrapNames();
const std::vector<std::string> kMibNames = MibNames();
const std::vector<std::string> kEventNames(EventTypeNames.begin(), EventTypeNames.end());
const std::vector<std::string> kSeverityNames(SyslogSeverityNames.begin(), SyslogSeverityNames.end());

// How a line shows its field.
enum class TConv {
    Text,          // the text as stored
    Number,        // decimal
    Flag,          // YesNoNames by the flag's value
    Masked,        // a secret: one asterisk per character, never the text
    Table,         // the name at the value's index in the line's table (nothing when outside)
    Local,         // the text, or "<local computer>" when empty
    LocalHost,     // the text, or "localhost" when empty
    MailTemplate,  // the name of the template with that id, or "UNDEFINED"
    Seconds,       // decimal and " sec"
    WindowMode,    // the show-window code's name
};

// Field must be the exact name of a stored field, or reading it throws. Names must be set when
// Conv is Table, as it is then used without a test for null; the other conversions ignore it.
struct TLine {
    const char* Label;
    const char* Field;
    TConv Conv = TConv::Text;
    const std::vector<std::string>* Names = nullptr;
    // The line is shown only when this field is not zero (a flag or a mode).
    const char* OnlyWhen = nullptr;
};

// clang-format off
const std::map<int, std::vector<TLine>>& Lines() {
    // Built once, at the first call. The key is the kind's id, and the lines appear in the order
    // written here.
    static const std::map<int, std::vector<TLine>> table{
        {1, {{"File: ", "SoundFile"}, {"WakeUp: ", "WakeUp", TConv::Flag}}},
        // 2 is written by DescribeReports (the folder line is not one field).
        {3, {{"Command: ", "CommandLine"}, {"Window mode: ", "ShowWindow", TConv::WindowMode}}},
        {4, {{"From: ", "From"}, {"To  : ", "To"}, {"Subj: ", "Subject"},
             {"Mail template: ", "MailTemplateId", TConv::MailTemplate},
             {"Attachment: ", "AttachFile", TConv::Text, nullptr, "AttachMode"}}},
        {5, {{"AccessNum: ", "AccessNumber"}, {"Password : ", "Password", TConv::Masked},
             {"BlockSize: ", "BlockSize", TConv::Number}, {"Parity   : ", "Parity", TConv::Number},
             {"PagerID  : ", "PagerId"}}},
        {6, {{"Server    : ", "Server"}, {"Port      : ", "Port", TConv::Number},
             {"Login     : ", "Login", TConv::Flag}, {"Login id: ", "Username", TConv::Text, nullptr, "Login"},
             {"Mail template: ", "MailTemplateId", TConv::MailTemplate},
             {"Level     : ", "Level", TConv::Table, &SnppLevelNames}, {"Alert     : ", "Alert", TConv::Flag}}},
        {7, {{"Number : ", "PagerNumber"}, {"Message: ", "Message"}, {"TermStr: ", "Termination"},
             {"Delay  : ", "Delay", TConv::Number}}},
        {8, {{"Comp      : ", "Computer", TConv::Local}, {"Service   : ", "Service"}, {"Parameters: ", "Parameters"},
             {"Connect   : ", "UseUser", TConv::Flag}, {"Username  : ", "Username"}}},
        {11, {{"Comp    : ", "Computer", TConv::Local}, {"Message : ", "Message"},
              {"Delay   : ", "Seconds", TConv::Number}, {"Shutdown: ", "Method", TConv::Flag},
              {"Forces  : ", "Force", TConv::Flag}}},
        {12, {{"Method : ", "Method", TConv::Table, &RebootMethodNames}, {"Forces : ", "Force", TConv::Flag}}},
        {13, {{"Script file: ", "ScriptFile"}}},
        {14, {{"Connection: ", "Connection"}, {"User name: ", "Username"},
              {"Save password: ", "SavePassword", TConv::Flag}, {"Show window: ", "ShowWindow", TConv::Flag},
              {"Redials: ", "Retries", TConv::Number}}},
        {15, {{"Host      : ", "Server"}, {"Port      : ", "Port", TConv::Number},
              {"Facility  : ", "Facility", TConv::Number},
              {"Severity  : ", "Severity", TConv::Table, &kSeverityNames}, {"LogMessage: ", "Message"}}},
        {16, {{"ODBC source: ", "Datasource"}, {"Login      : ", "Login"}, {"SQL query  : ", "SQLQuery"},
              {"Timeout    : ", "Timeout", TConv::Seconds}}},
        {17, {{"Server     : ", "Server"}, {"Port       : ", "Port", TConv::Number},
              {"Protocol   : ", "Protocol", TConv::Table, &ProtocolNames}, {"InitPacket : ", "InitPacket"},
              {"WaitDelay  : ", "Wait", TConv::Number}, {"FinalPacket: ", "FinalPacket"}}},
        // 19 is written by DescribeInterval (the mode picks the line).
        {20, {{"Agent    : ", "Agent"}, {"Community: ", "Community"}, {"OID      : ", "OID"},
              {"Value    : ", "Value"}, {"Timeout  : ", "Timeout", TConv::Number},
              {"Retries  : ", "Retries", TConv::Number}}},
        // 21's first line joins two fields (DescribeIcqSender).
        {21, {{"To ICQ    : ", "ICQNumber"}, {"Subject   : ", "Subject"},
              {"Mail template: ", "MailTemplateId", TConv::MailTemplate}}},
        {22, {{"Connection: ", "Connection"}}},
        {23, {{"Target\t: ", "Destination", TConv::LocalHost}, {"Comunity\t: ", "Community"},
              {"Enterprise\t: ", "Enterprise"}, {"TrapType\t: ", "GenericTrap", TConv::Table, &kTrapNames},
              {"Specific\t: ", "SpecificTrap", TConv::Number}, {"MibOID\t: ", "VariableOID"},
              {"MibValue\t: ", "Value"}, {"MibType\t: ", "ValueType", TConv::Table, &kMibNames}}},
        {24, {{"Computer\t: ", "Computer", TConv::Local}, {"Log\t: ", "LogName"}, {"Source\t: ", "Source"},
              {"Type\t: ", "EventType", TConv::Table, &kEventNames}, {"Event ID\t: ", "EventId", TConv::Number},
              {"Descr\t: ", "Description"}, {"Connect\t: ", "UseUser", TConv::Flag},
              {"Username\t: ", "Username", TConv::Text, nullptr, "UseUser"}}},
    };
    return table;
}
// clang-format on

// The stop and start service kinds describe themselves as the restart kind.
int TableId(int id) { return id == 9 || id == 10 ? 8 : id; }

// Reads the parameter record by field name, so the table needs no field positions.
class TFields {
public:
    explicit TFields(TCustomAction& a) : view_(a.Params()) {}
    size_t Index(const char* name) const {
        const int i = view_.Desc().IndexOf(name);
        // A name the record lacks is an error in the table and not in the data, so it throws
        // instead of leaving an empty line.
        if (i < 0) throw std::logic_error(std::string("action field ") + name + " is not stored");
        return static_cast<size_t>(i);
    }
    int64_t Int(const char* name) const { return view_.GetInt(Index(name)); }
    double Float(const char* name) const { return view_.GetFloat(Index(name)); }
    std::string Text(const char* name) const { return view_.GetText(Index(name)); }

private:
    TRecordView view_;
};

// The range is checked on the signed value before the cast; a negative number would otherwise
// become a huge index. Outside the list the name is empty and the line shows just its label.
std::string NameAt(const std::vector<std::string>& names, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(names.size()) ? names[static_cast<size_t>(i)] : std::string();
}

std::string MailTemplateName(int64_t id) {
    // The list may not exist, and the id may match no template; both end in "UNDEFINED".
    if (MailsList)
        if (const TMailRec* m = MailsList->FindByID(static_cast<int32_t>(id))) return m->Name;
    return "UNDEFINED";
}

std::string WindowModeName(int64_t v) {
    // These are the show-window codes of the Windows API. A code not listed, such as 5 or 6, gives
    // an empty name.
    switch (v) {
        case 0: return "SW_HIDE";
        case 1: return "SW_SHOWNORMAL";
        case 2: return "SW_SHOWMINIMIZED";
        case 3: return "SW_SHOWMAXIMIZED";
        case 4: return "SW_SHOWNOACTIVATE";
        case 7: return "SW_SHOWMINNOACTIVE";
        default: return {};
    }
}

std::string Value(const TFields& f, const TLine& line) {
    switch (line.Conv) {
        case TConv::Text: return f.Text(line.Field);
        case TConv::Number: return std::to_string(f.Int(line.Field));
        case TConv::Flag: return NameAt(YesNoNames, f.Int(line.Field) > 1 ? 2 : f.Int(line.Field));
        // Only the length of the secret reaches the description.
        case TConv::Masked: return std::string(f.Text(line.Field).size(), '*');
        case TConv::Table: return NameAt(*line.Names, f.Int(line.Field));
        case TConv::Local: {
            const std::string t = f.Text(line.Field);
            return t.empty() ? "<local computer>" : t;
        }
        case TConv::LocalHost: {
            const std::string t = f.Text(line.Field);
            return t.empty() ? "localhost" : t;
        }
        case TConv::MailTemplate: return MailTemplateName(f.Int(line.Field));
        case TConv::Seconds: return std::to_string(f.Int(line.Field)) + " sec";
        case TConv::WindowMode: return WindowModeName(f.Int(line.Field));
    }
    // Reached only by a value outside the enumeration, since the switch returns for all of its
    // members.
    return {};
}

// The fraction of a day becomes hours, minutes and seconds: 0.25 is 21600 seconds and gives
// "06:00:00". Whole days are dropped, so 1.25 gives the same text.
std::string TimeText(double value) {
    double frac = value - std::floor(value);
    // Rounding can reach a full day: 0.999999 comes to 86400 seconds, which the remainder turns
    // into "00:00:00" instead of "24:00:00".
    long secs = std::lround(frac * 86400.0) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

}  // namespace

// The action is taken as non-const because TFields asks it for its parameter view. folderPath may
// be empty; the folder line then has no path.
std::vector<std::string> DescribeActionLines(TCustomAction& action, const TFolderPathFn& folderPath) {
    const int id = action.GetMethodId();
    std::vector<std::string> out{std::string("Action: ") + ActionMethodName(id)};
    const TFields f(action);
    if (id == 2) {
        // With the containing folder in use, FolderId is not read.
        if (f.Int("ContainingFolder"))
            out.push_back("Folder: use containing folder");
        else
            out.push_back("Folder: " + (folderPath ? folderPath(static_cast<int32_t>(f.Int("FolderId"))) : ""));
        out.push_back("Recursion: " + NameAt(kRecursionNames, f.Int("RecursionMode")));
    } else if (id == 19) {
        // The mode picks one line and with it the one field that matters; an unknown mode adds no
        // line.
        switch (f.Int("Mode")) {
            case 0: out.push_back("Restore original value"); break;
            case 1: out.push_back("Set new interval: " + TimeText(f.Float("NewInterval"))); break;
            case 2: out.push_back("Change interval: " + std::to_string(f.Int("Percentage")) + "%"); break;
            default: break;
        }
    } else if (id == 21) {
        // Added before the table is used, so the sender stands above the recipient.
        out.push_back("From      : " + f.Text("SenderName") + " <" + f.Text("SenderEmail") + ">");
    }
    // A kind without table rows, such as 2 or 19, goes straight on to the start condition.
    if (const auto it = Lines().find(TableId(id)); it != Lines().end()) {
        for (const TLine& line : it->second) {
            // Tested before the value is fetched, so a hidden line's own field is not read. For
            // kind 24, for example, the user name appears only when UseUser is not zero.
            if (line.OnlyWhen && f.Int(line.OnlyWhen) == 0) continue;
            out.push_back(line.Label + Value(f, line));
        }
    }
    // The condition that starts the action.
    if (action.ConditionMode == 1) {
        out.push_back("Condition to start: " + action.Expression);
    } else if (action.ConditionMode == 2) {
        out.push_back("Condition to start: Schedule");
    } else {
        // With StartAfter 3 and BadList set, the line reads: Start after: 3 consecutive "bad"
        // result(s).
        out.push_back("Start after: " + std::to_string(action.StartAfter) + " consecutive " +
                      (action.BadList ? "\"bad\"" : "\"good\"") + " result(s)");
        // A count of -1 means no fixed number; other values are printed as they are, 0 included.
        out.push_back(action.RepeatCount == -1 ? std::string("Retries: until status changes")
                                               : "Retries: " + std::to_string(action.RepeatCount) + " time(s)");
    }
    return out;
}

// Needs no action, just the kind's id; an id that is known nowhere gives an empty list.
std::vector<std::string> DescribedFields(int actionId) {
    std::vector<std::string> out;
    // These three lists repeat the fields that DescribeActionLines reads in its own branches. For
    // kind 19 all three are named, though one description shows at most one value.
    if (actionId == 2) out = {"ContainingFolder", "FolderId", "RecursionMode"};
    if (actionId == 19) out = {"Mode", "NewInterval", "Percentage"};
    if (actionId == 21) out = {"SenderName", "SenderEmail"};
    if (const auto it = Lines().find(TableId(actionId)); it != Lines().end())
        for (const TLine& line : it->second) {
            out.emplace_back(line.Field);
            // A field can be listed twice: for kind 6, "Login" has its own line and also decides
            // whether "Username" is shown.
            if (line.OnlyWhen) out.emplace_back(line.OnlyWhen);
        }
    return out;
}

}  // namespace nv::dialogs
