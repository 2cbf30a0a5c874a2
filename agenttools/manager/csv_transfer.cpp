// The CSV export and import of the agent manager (the file format is core/lists/agents_csv.h).
#include "agenttools/manager/agent_manager.h"
#include "agenttools/manager/operation_log.h"
#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/lists/agents_csv.h"

namespace nv::mgr {

namespace {

constexpr char kCsvFilter[] = "CSV files|*.csv|All files|*.*";

// An agent takes one line of a few hundred bytes: a million agents stay below this, and a file past it
// is no agents list, not read into memory to find that out.
constexpr size_t kAgentsCsvBound = 256 * 1024 * 1024;

void ShowError(const std::string& text) { CurrentPrompt().MessageDlg(text, TMsgDlgType::mtError, mbOK); }

}  // namespace

void TAgentManager::ExportCsv() {
    SaveDialogRequest request;
    request.title = "Export to";
    request.filter = kCsvFilter;
    request.defaultExt = "csv";
    request.overwritePrompt = true;
    std::string fileName;
    if (CurrentPrompt().SaveDialog(request, fileName)) ExportCsvTo(fileName);
}

bool TAgentManager::ExportCsvTo(const std::string& fileName) {
    try {
        // Every agent's password is in the file: only its owner may read it.
        WriteFileAtomic(fileName, AgentsCsvText(list_), 0600, true);
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

void TAgentManager::ImportCsv() {
    OpenDialogRequest request;
    request.title = "Import from";
    request.filter = kCsvFilter;
    request.defaultExt = "csv";
    request.fileMustExist = true;
    std::string fileName;
    if (CurrentPrompt().OpenDialog(request, fileName)) ImportCsvFrom(fileName);
}

void TAgentManager::ImportCsvFrom(const std::string& fileName) {
    TAgentsCsvFile file;
    try {
        // A FIFO would hold the window until a writer came, and /dev/zero never ends: what is no regular
        // file is refused unread, with the reason.
        file = ParseAgentsCsv(ReadWholeFile(fileName, kAgentsCsvBound));
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    if (!file.HeaderOk) {
        ShowError("Wrong file format");
        return;
    }
    TTextLog quiet;
    TOperationLog& log = Log ? *Log : quiet;
    log.Open("Importing..", static_cast<int64_t>(file.Lines.size()));
    log.AddLine("Importing..");
    int toAll = mrNone;  // mrYesToAll or mrNoToAll once answered
    int64_t done = 0;
    for (const TAgentsCsvLine& line : file.Lines) {
        log.SetProgress(++done);
        if (!line.Error.empty()) {
            log.AddLine(line.Error);
            continue;
        }
        const std::string& name = line.Rec.Name;
        const int existing = list_.IndexOfName(name);
        if (existing < 0) {
            list_.Add(line.Rec, false);
            log.AddLine(name + " agent .. added");
            continue;
        }
        log.AddLine("Agent named \"" + name + "\" already exists in the list ..");
        int answer = toAll;
        if (answer == mrNone) {
            answer = CurrentPrompt().MessageDlg(
                "Agent named \"" + name + "\" already exists in the list\r\nReplace agent?", TMsgDlgType::mtWarning,
                mbYes | mbNo | mbNoToAll | mbYesToAll);
            if (answer == mrYesToAll || answer == mrNoToAll) toAll = answer;
        }
        if (answer == mrYes || answer == mrYesToAll) {
            list_.Delete(existing);
            list_.Add(line.Rec, false);
            log.AppendToLastLine(" Replaced");
        } else {
            log.AppendToLastLine(" Skipped");
        }
        Idle();
    }
    if (Save()) LoadAgentList();
    else if (View) View->ListReloaded();
}

}  // namespace nv::mgr
