/*
 * Carries out work on a list of remote agents held by id, reporting through the prompt, a log and
 * a view, the last two of which may be null. Refreshing and the bulk commands put the ids in list
 * order, then for each agent copy its record and send one request through the replaceable Request.
 * Pointers into the list are not kept across a request or a dialog; the record is looked up again
 * by id. Operations that change records finish with Save, while the bulk commands change none and
 * write nothing.
 */
#include "agenttools/manager/agent_manager.h"

#include <algorithm>

#include "agenttools/manager/operation_log.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "engine/agent/agent_info_reply.h"
#include "engine/agent/agent_protocol.h"

namespace nv::mgr {

namespace {

bool AskYesNo(const std::string& question) {
    return CurrentPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

std::string ExistsText(const std::string& name) { return "Agent named \"" + name + "\" already exists in the list"; }

// The result of one exchange: its error text, else the text of the reply code.
std::string ResultText(const OxaResult& r) { return r.Ok() ? AgentReplyText(r.ReplyText) : r.ErrorText; }

}  // namespace

// An exception becomes a result carrying its text, so one agent that fails this way does not end a
// loop over many.
OxaResult DirectAgentRequest(const TOXARec& agent, const std::string& request) {
    try {
        return OxaRequest(nullptr, agent.Address, agent.Port, agent.Timeout, agent.Password, request);
    } catch (const std::exception& e) {
        OxaResult r;
        r.ErrorText = e.what();
        return r;
    }
}

TAgentManager::TAgentManager(TOxaList& list, std::string fileName) : list_(list), fileName_(std::move(fileName)) {}

void TAgentManager::Changed(int32_t id) {
    if (View) View->RowChanged(id);
}

void TAgentManager::Idle() {
    if (View) View->ProcessMessages();
}

// Walks the list rather than the ids, which gives the order, drops unknown ids and merges repeated
// ones: with rows 5, 2, 9 the ids 9, 7, 5, 9 come out as 5, 9.
std::vector<int32_t> TAgentManager::InListOrder(const std::vector<int32_t>& ids) const {
    std::vector<int32_t> out;
    for (int i = 0; i < list_.Count(); ++i)
        if (std::find(ids.begin(), ids.end(), list_.Item(i)->ID) != ids.end()) out.push_back(list_.Item(i)->ID);
    return out;
}

void TAgentManager::LoadAgentList() {
    list_.Clear();
    if (FileExists(fileName_)) {
        try {
            list_.LoadFromFile(fileName_);
        } catch (const std::exception& e) {
            CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        }
    }
    // Reached after a missing or damaged file too, so the view never keeps rows of the list just
    // cleared.
    if (View) View->ListReloaded();
}

bool TAgentManager::Save() {
    try {
        list_.SaveToFile(fileName_);
        return true;
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

int32_t TAgentManager::NewAgent() {
    // Declared outside the loop so that a refused name brings the dialog back with the other
    // fields as entered.
    TOXARec rec{};
    while (EditAgent && EditAgent(rec)) {
        if (list_.Add(rec, false) >= 0) {
            // Takes the new id from the last row, which relies on Add appending.
            const int32_t id = list_.Item(list_.Count() - 1)->ID;
            Changed(id);
            Save();
            return id;
        }
        CurrentPrompt().MessageDlg(ExistsText(rec.Name), TMsgDlgType::mtWarning, mbOK);
    }
    return 0;
}

int32_t TAgentManager::EditAgentParams(int32_t id) {
    if (!list_.FindByID(id)) return 0;
    // The dialog works on a copy, so cancelling or a refused name leaves the listed record
    // untouched.
    TOXARec copy = *list_.FindByID(id);
    while (EditAgent && EditAgent(copy)) {
        // Looked up again because the agent may have left the list while the dialog was open.
        TOXARec* original = list_.FindByID(id);
        if (!original) return 0;
        // The agent's own name in other letters is its name still.
        const int other = list_.IndexOfName(copy.Name);
        if (other < 0 || list_.Item(other)->ID == id) {
            *original = copy;
            Changed(id);
            Save();
            return id;
        }
        CurrentPrompt().MessageDlg(ExistsText(copy.Name), TMsgDlgType::mtWarning, mbOK);
    }
    return 0;
}

void TAgentManager::RemoveAgents(const std::vector<int32_t>& ids) {
    if (ids.empty() || !AskYesNo(std::to_string(ids.size()) + " record(s) will be deleted. Are you sure?")) return;
    for (int32_t id : ids) {
        // The index is found afresh for each id, since deleting row 2 moves the former row 3 into
        // its place.
        const int index = list_.IndexOfID(id);
        if (index < 0) continue;
        list_.Delete(index);
        if (View) View->RowRemoved(id);
    }
    Save();
}

void TAgentManager::RefreshInfo(const std::vector<int32_t>& selected) {
    const std::vector<int32_t> ids = InListOrder(selected);
    if (ids.empty()) return;
    // Nine agents are tested without a question, ten are asked about; ids no longer listed are not
    // counted.
    if (ids.size() > 9 && !AskYesNo("Test " + std::to_string(ids.size()) + " selected remote agents?")) return;
    if (View) View->Busy(true);
    for (int32_t id : ids) {
        TOXARec* rec = list_.FindByID(id);
        if (!rec) continue;
        rec->InfoState = oisChecking;
        Changed(id);
        Idle();
        // The request gets its own copy, so it does not depend on the record staying where it is.
        const TOXARec target = *rec;
        const OxaResult result = Request(target, "GetInfo\n\r");
        rec = list_.FindByID(id);
        if (!rec) continue;
        // Stamped for a failed exchange as well: it is the time of the last attempt, not of the
        // last success.
        rec->InfoTime = Now();
        std::string error;
        ApplyAgentInfoReply(*rec, result, error);
        Changed(id);
        Idle();
    }
    if (View) View->Busy(false);
    Save();
}

void TAgentManager::SendCommandToSelected(const std::vector<int32_t>& selected, const std::string& title,
                                          const std::string& question, const std::string& request) {
    const std::vector<int32_t> ids = InListOrder(selected);
    if (ids.empty() || (!question.empty() && !AskYesNo(question))) return;
    // Fixed before the loop, so an agent that disappears midway does not switch the reporting from
    // log to message box.
    const bool several = ids.size() >= 2;
    if (several && Log) Log->Open(title, static_cast<int64_t>(ids.size()));
    if (View) View->Busy(true);
    int done = 0;
    for (int32_t id : ids) {
        const TOXARec* rec = list_.FindByID(id);
        if (!rec) continue;
        const TOXARec target = *rec;
        if (several && Log) Log->AddLine("Send command to " + target.Name + " .. ");
        const std::string text = ResultText(Request(target, request));
        if (!several) {
            // The hourglass is taken off while the message waits for its answer, then put back for
            // the rest of the loop.
            if (View) View->Busy(false);
            CurrentPrompt().MessageDlg("Operation: " + title + "\r\nResult: " + text, TMsgDlgType::mtInformation,
                                       mbOK);
            if (View) View->Busy(true);
        } else if (Log) {
            Log->AppendToLastLine(text);
            Log->SetProgress(++done);
        }
        Idle();
    }
    if (View) View->Busy(false);
    if (several && Log) Log->AddLine("Done");
}

void TAgentManager::ReloadSettings(const std::vector<int32_t>& ids) {
    const std::string n = std::to_string(ids.size());
    // An empty question means none is asked, so nine agents reload at once and ten need a
    // confirmation.
    SendCommandToSelected(ids, "Reload settings for " + n + " agent(s)",
                          ids.size() >= 10 ? "Reload settings for " + n + " selected remote agent(s)?" : "",
                          "ReloadCfg\n\r");
}

void TAgentManager::ReloadAgents(const std::vector<int32_t>& ids) {
    const std::string n = std::to_string(ids.size());
    SendCommandToSelected(ids, "Reload " + n + " agent(s)",
                          ids.size() >= 10 ? "Reload " + n + " selected remote agent(s)?" : "", "ReloadApp\n\r");
}

void TAgentManager::TerminateAgents(const std::vector<int32_t>& ids) {
    if (ids.empty()) return;
    const std::string n = std::to_string(ids.size());
    // Asked here for any number of agents, even one, which is why an empty question is passed on
    // below.
    if (!AskYesNo(n + " agent(s) will be terminated. Are you sure?")) return;
    SendCommandToSelected(ids, "Terminate " + n + " agent(s)", "", "QUIT\n\r");
}

}  // namespace nv::mgr
