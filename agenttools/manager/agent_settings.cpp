/*
 * Reads an agent's settings into an editable form, checks them and sends them to one or more
 * agents. Execute fetches the settings of one agent and fills Settings and ApplyTo, which the
 * caller may alter before Apply checks them, builds a single request and sends it to each ticked
 * agent. Port and password are also the means of reaching an agent, so its list record follows
 * them once the agent has accepted. The address prompts and the reply and request conversions
 * stand apart from the editor and keep no state.
 */
#include "agenttools/manager/agent_settings.h"

#include <algorithm>

#include "agenttools/manager/operation_log.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/keyed_string_bound.h"
#include "engine/agent/agent_protocol.h"
#include "engine/net/address_ranges.h"

namespace nv::mgr {

namespace {

// Added below the parser's error when the update or manage address list cannot be read.
constexpr char kAddressHint[] =
    "IP addresses should be separated by comma, to specify a range of IP addresses use dash\r\n"
    "Example: 122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100";

// One item per line of a text whose line breaks came back from "%0D%0A".
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : TextLines(text)) out.push_back(line);
    return out;
}

// Pairs marks with items by position. Three items with marks "10" give on, off and the third left
// as it was; surplus marks are ignored.
void Marks(std::vector<std::pair<std::string, bool>>& items, const std::string& marks) {
    for (size_t i = 0; i < items.size() && i < marks.size(); ++i) items[i].second = marks[i] == '1';
}

// The reverse of Marks: one digit per item in list order, so the items must be sent in that same
// order.
std::string MarksText(const std::vector<std::pair<std::string, bool>>& items) {
    std::string out;
    for (const auto& item : items) out += item.second ? '1' : '0';
    return out;
}

bool IsAddress(const std::string& text) {
    uint32_t address;
    return ParseAgentAddress(text, address);
}

void NotAddress(const std::string& text) {
    CurrentPrompt().MessageDlg("\"" + text + "\" is not correct IP address", TMsgDlgType::mtError, mbOK);
}

}  // namespace

// Returns an empty text on success. When a value cannot be converted, the fields read before it
// keep their new values and the later ones stay as the caller passed them.
std::string ReadAgentSettingsReply(const std::string& r, TAgentSettings& s) {
    const auto value = [&r](const char* name) { return AgentReplyValue(r, name); };
    try {
        s.LogOk = AgentTextBool(value("LogOkConn"));
        s.LogBad = AgentTextBool(value("LogBadConn"));
        s.LogOkFile = value("OkLogFile");
        s.LogBadFile = value("BadLogFile");
        s.SomeIP = AgentTextBool(value("IPFiltering"));
        s.IPList.clear();
        // The line breaks are restored before splitting, and each address starts unticked until
        // the marks are applied.
        for (const std::string& a : Items(AgentUnescapeCrLf(value("IPFilterAddr")))) s.IPList.emplace_back(a, false);
        Marks(s.IPList, value("IPFilterMarks"));
        s.Update = AgentTextBool(value("AllowUpdates"));
        s.Manage = AgentTextBool(value("AllowRManage"));
        s.UpdateAddr = value("UpdateAddr");
        s.ManageAddr = value("ManageAddr");
        s.Tests.clear();
        for (const std::string& t : Items(AgentUnescapeCrLf(value("Available tests")))) s.Tests.emplace_back(t, false);
        Marks(s.Tests, value("Enabled tests"));
        // Out-of-range ports are pulled to the nearest limit: 0 becomes 1 and 70000 becomes 65535.
        s.Port = std::clamp(AgentTextInt(value("Port")), 1, 65535);
        // The agent reports milliseconds and the form holds whole seconds, so 1500 gives 1, 500
        // divides to 0 and is raised to 1, and 600000 is cut to 300.
        s.TimeoutSec = std::clamp(AgentTextInt(value("Timeout")) / 1000, 1, 300);
        s.Password = value("Password");
        s.Comment = value("Comment");
    } catch (const EConvertError& e) {
        return std::string("Incorrect data received from the agent\r\n") + e.what();
    }
    return {};
}

// Stops at the first failure and names its control; a result whose Control is None means
// everything passed.
TSettingsCheck CheckAgentSettings(const TAgentSettings& s) {
    // Counts bytes, not letters, so a character stored in two bytes counts twice.
    if (s.Password.size() < 6) return {TSettingsControl::Password, "Password must contain 6 characters or more"};
    // Filtering with no ticked address would admit nobody; with filtering off the list is not
    // examined.
    if (s.SomeIP && std::none_of(s.IPList.begin(), s.IPList.end(), [](const auto& i) { return i.second; }))
        return {TSettingsControl::IPList, "No remote addresses allowed"};
    std::string error;
    // Called only for its parse error: address 0 is a dummy and whether it matches is ignored. The
    // error is still empty at the second call, because a filled one has already returned.
    IsAddressInList(0, s.ManageAddr, error);
    if (!error.empty()) return {TSettingsControl::ManageAddr, error + "\r\n" + kAddressHint};
    IsAddressInList(0, s.UpdateAddr, error);
    if (!error.empty()) return {TSettingsControl::UpdateAddr, error + "\r\n" + kAddressHint};
    return {};
}

std::string SetSettingsRequest(const TAgentSettings& s) {
    std::string addresses;
    // Separators go between addresses, not after the last, and are escaped below so that the whole
    // list fits on one line of the request.
    for (size_t i = 0; i < s.IPList.size(); ++i) addresses += (i ? "\r\n" : "") + s.IPList[i].first;
    const std::pair<const char*, std::string> lines[] = {
        {"Port", std::to_string(s.Port)},
        {"Timeout", std::to_string(s.TimeoutSec * 1000)},
        {"Comment", s.Comment},
        {"LogOkConn", AgentBoolText(s.LogOk)},
        {"LogBadConn", AgentBoolText(s.LogBad)},
        {"OkLogFile", s.LogOkFile},
        {"BadLogFile", s.LogBadFile},
        {"Password", s.Password},
        {"IPFiltering", AgentBoolText(s.SomeIP)},
        {"IPFilterAddr", AgentEscapeCrLf(addresses)},
        {"IPFilterMarks", MarksText(s.IPList)},
        {"AllowUpdates", AgentBoolText(s.Update)},
        {"AllowRManage", AgentBoolText(s.Manage)},
        {"UpdateAddr", s.UpdateAddr},
        {"ManageAddr", s.ManageAddr},
    };
    // The command, then one key=value line per setting, then a lone carriage return, so the text
    // ends in the same line feed and carriage return as the other requests.
    std::string text = "SetSettings\n";
    for (const auto& [key, value] : lines) text += std::string(key) + "=" + value + "\n";
    // Each test is sent under its own name, unlike in the reply, where names and marks come as two
    // separate values.
    for (const auto& [name, on] : s.Tests) text += name + "=" + (on ? "1" : "0") + "\n";
    return text + "\r";
}

// Writes address only when returning true. Entering blank text counts as cancelling.
bool AskNewAddress(std::string& address) {
    std::string value;
    // The same value goes back into the prompt, so a refused entry can be corrected instead of
    // typed again.
    while (CurrentPrompt().InputQuery("Add item", "Enter IP address", value)) {
        const std::string text = Trim(value);
        if (text.empty()) return false;
        if (IsAddress(text)) {
            address = text;
            return true;
        }
        NotAddress(text);
    }
    return false;
}

bool AskChangedAddress(const std::string& current, std::string& address) {
    std::string value = current;
    while (CurrentPrompt().InputQuery("Change item", "Enter IP address", value)) {
        // Compared before the address check, so confirming an unchanged entry ends quietly,
        // without an error even if it is no valid address.
        if (value == current) return false;
        if (IsAddress(value)) {
            address = value;
            return true;
        }
        NotAddress(value);
    }
    return false;
}

bool TAgentSettingsEditor::Execute(const std::vector<int32_t>& selectedIds) {
    const std::vector<int32_t> selected = manager_.InListOrder(selectedIds);
    if (selected.empty()) return false;
    // The first selected row of the window, which shows the agents by name.
    int32_t first = selected.front();
    // The ids come in window order, the selected list in agent order: for ids 3, 1 and a list of
    // 1, 2, 3 the settings are read from agent 3, not 1.
    for (int32_t id : selectedIds)
        if (manager_.List().FindByID(id)) {
            first = id;
            break;
        }
    // Cannot be null here: a non-empty selection means at least one id is in the list. The copy
    // serves the request and the messages after it.
    const TOXARec agent = *manager_.List().FindByID(first);
    Caption = "Agent: " + agent.Name;
    if (manager_.View) manager_.View->Busy(true);
    const OxaResult result = manager_.Request(agent, "GetSettings\n\r");
    if (manager_.View) manager_.View->Busy(false);
    // Zero stands for a failed exchange and falls outside the accepted codes 200 to 299.
    const int code = result.Ok() ? AgentReplyCode(result.ReplyText) : 0;
    if (!result.Ok() || code < 200 || code > 299) {
        CurrentPrompt().MessageDlg("Settings request from agent: " + agent.Name + "\r\nError: " +
                                       (result.Ok() ? AgentReplyText(result.ReplyText) : result.ErrorText),
                                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // Starts from defaults so that a reply read only in part does not leave values of the agent
    // opened before.
    Settings = TAgentSettings{};
    const std::string fault = ReadAgentSettingsReply(result.ReplyText, Settings);
    // A faulty reply is reported but does not stop the editor; it opens with what could be read.
    if (!fault.empty()) CurrentPrompt().MessageDlg(fault, TMsgDlgType::mtError, mbOK);
    ApplyTo.clear();
    // The selected agents come first and ticked, then the remaining ones in list order and
    // unticked.
    for (int32_t id : selected) ApplyTo.emplace_back(id, true);
    const TOxaList& list = manager_.List();
    for (int i = 0; i < list.Count(); ++i)
        if (std::find(selected.begin(), selected.end(), list.Item(i)->ID) == selected.end())
            ApplyTo.emplace_back(list.Item(i)->ID, false);
    return true;
}

TSettingsCheck TAgentSettingsEditor::Apply() {
    TSettingsCheck check = CheckAgentSettings(Settings);
    // Every agent that takes the settings has its password stored in agents.lst: one the file cannot hold
    // would be taken by the agents and lost at the next start, and they would refuse the old one. (The
    // agent's own settings file, which the configurator writes, has no such bound.)
    if (check.Control == TSettingsControl::None) {
        if (std::string refusal = KeyedStringRefusal("The password", Settings.Password); !refusal.empty())
            check = {TSettingsControl::Password, std::move(refusal)};
    }
    if (check.Control != TSettingsControl::None) {
        CurrentPrompt().MessageDlg(check.Message, TMsgDlgType::mtWarning, mbOK);
        return check;
    }
    // Built once, so all ticked agents receive the same text.
    const std::string request = SetSettingsRequest(Settings);
    std::vector<int32_t> ticked;
    for (const auto& [id, on] : ApplyTo)
        if (on) ticked.push_back(id);
    // Drops agents removed since Execute and restores list order, as ApplyTo puts the selected
    // ones first.
    ticked = manager_.InListOrder(ticked);
    const bool several = ticked.size() >= 2;
    // Takes the place of a missing log, so the lines below need no null test.
    TTextLog quiet;
    TOperationLog& log = manager_.Log ? *manager_.Log : quiet;
    if (several)
        log.Open("Applying settings to " + std::to_string(ticked.size()) + " agents", static_cast<int64_t>(ticked.size()));
    int64_t done = 0;
    std::string last;
    if (manager_.View) manager_.View->Busy(true);
    for (int32_t id : ticked) {
        const TOXARec* rec = manager_.List().FindByID(id);
        if (!rec) continue;
        const TOXARec agent = *rec;
        if (several) log.AddLine("Applying settings to " + agent.Name + " .. ");
        // Sent with the port and password stored so far, since the agent does not know the new
        // ones until it has accepted.
        const OxaResult result = manager_.Request(agent, request);
        last = result.Ok() ? AgentReplyText(result.ReplyText) : result.ErrorText;
        if (several) log.AppendToLastLine(last);
        const int code = result.Ok() ? AgentReplyCode(result.ReplyText) : 0;
        // Looked up again because the list may have changed during the request; an agent no longer
        // there is not updated.
        TOXARec* stored = manager_.List().FindByID(id);
        // Only an agent that took the settings listens on the new port and wants the new password.
        if (stored && code >= 200 && code <= 299 &&
            (stored->Port != Settings.Port || stored->Password != Settings.Password)) {
            stored->Port = Settings.Port;
            stored->Password = Settings.Password;
            if (several) log.AppendToLastLine("  New port&password was applied to the agent item");
            if (manager_.View) manager_.View->RowChanged(id);
        }
        if (several) log.SetProgress(++done);
        if (manager_.View) manager_.View->ProcessMessages();
    }
    if (manager_.View) manager_.View->Busy(false);
    if (!several)
        CurrentPrompt().MessageDlg("Operation: Applying settings\r\nResult: " + last, TMsgDlgType::mtInformation,
                                   mbOK);
    else
        log.AddLine("Done");
    manager_.Save();
    // Reports only that the checks passed; what each agent answered is shown in the log or
    // message, not returned.
    return check;
}

}  // namespace nv::mgr
