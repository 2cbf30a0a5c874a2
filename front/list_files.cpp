#include "front/list_files.h"


#include "core/base/atomic_file.h"
#include "core/base/strings.h"
#include "core/files/damaged_list_file.h"
#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_variables_list.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/actions_list.h"
#include "front/app_state.h"
#include "front/custom_menus.h"
#include "front/report_message.h"
#include "front/startup_error.h"
#include "front/startup_status.h"

namespace nv {

std::vector<TListFileEntry>& ListFileTable() {
    // The global lists exist (CreateGlobalLists, CreateActionsList) before the table is used.
    static std::vector<TListFileEntry> table = {
        {"holidays.lst", "Error: Cannot load list of holidays\r\n",
         [](const std::string& path, bool) { HolidaysList->LoadFromFile(path); }},
        {"schedule.lst", "Error: Cannot load schedules\r\n",
         [](const std::string& path, bool interactive) { SchedulesList->LoadFromFile(path, interactive); }},
        {"Palettes.lst", "Error: Cannot load color palettes\r\n",
         [](const std::string& path, bool) { PalettesList->LoadFromFile(path); }},
        {"MailList.lst", "Error: Cannot load mail templates\r\n",
         [](const std::string& path, bool) { MailsList->LoadFromFile(path); }},
        {"RepPList.lst", "Error: Cannot load report profiles\r\n",
         [](const std::string& path, bool) { ReportsList->LoadFromFile(path); }},
        {"prbypass.lst", "Error: Cannot load file \"prbypass.lst\"\r\n",
         [](const std::string& path, bool) { LoadProxyBypassFile(path); }},
        {"proxies.lst", "Error: Cannot load proxies list\r\n",
         [](const std::string& path, bool) { ProxiesList->LoadFromFile(path); }},
        {"actions.lst", "Error: Cannot load action profiles\r\n",
         [](const std::string& path, bool interactive) { ActionsList->LoadActionsFile(path, interactive); }},
        {"users.lst", "Error: Cannot load user list\r\n",
         [](const std::string& path, bool) { UsersList->LoadFromFile(path); }},
        {"udvmacro.lst", "Error: Cannot load user defined variables\r\n",
         [](const std::string& path, bool) { UDVList.LoadFromFile(path); }},
        {"agents.lst", "Error: Cannot load OXA list\r\n",
         [](const std::string& path, bool) { AgentsList->LoadFromFile(path); }},
        {"custmenu.lst", "", [](const std::string& path, bool) { LoadCustomMenuFile(path); }},
    };
    return table;
}

void SetListFileLoader(const std::string& fileName, std::function<void(const std::string&, bool)> load) {
    for (TListFileEntry& e : ListFileTable())
        if (e.fileName == fileName) {
            e.load = std::move(load);
            return;
        }
    throw Exception("Unknown list file: " + fileName);
}

void CreateActionsList() {
    if (!ActionsList) ActionsList = new TActionsList();
}

void DestroyActionsList() {
    delete ActionsList;
    ActionsList = nullptr;
}

void LoadProxyBypassFile(const std::string& path) {
    SetProxyBypassList(TextLines(ReadWholeFile(path)));
}

namespace {

// Names a list file whose load kept what it read of it; what says what was read ("\r\nRead: ...").
std::string ReadInPartLine(const std::string& path, const std::string& what) {
    return "Warning: The list file \"" + path + "\" was read in part" + what;
}

// What start-up says of a list file whose load noted it without raising: read in part, and (or only) used
// unconverted because the copy its conversion keeps could not be made.
std::string NotedLine(const std::string& path) {
    const std::string unconverted = UnconvertedNote(path);
    if (!ListDamaged(path)) return "Warning: " + unconverted;
    return ReadInPartLine(path, ReadInPartNote(path)) + (unconverted.empty() ? "" : "\r\n" + unconverted);
}

}  // namespace

void LoadListFiles() {
    const std::string folder = ProgramFolder();
    // On a desktop the start-up's texts go into one box after the last file, not one modal box per file
    // (a program folder without its lists would stop the start eleven times); a service writes one
    // journal entry per file. None goes to the system log: the test list is not loaded yet, and a line
    // there could create a new common log whose tests' current states would then never be written.
    std::string gathered;
    bool errors = false;
    const auto say = [&](const std::string& text, uint16_t type) {
        if (ServiceMode) return ReportMessage(text, type, 0, kNorvanEventId);
        gathered += (gathered.empty() ? "" : "\r\n") + text;
        errors = errors || type == EVENTLOG_ERROR_TYPE;
    };
    struct TDamagedListLogScope {
        std::function<void(const std::string&)> before;
        ~TDamagedListLogScope() { SetDamagedListLog(std::move(before)); }
    };
    {
        // A save during the loads (a file converted over a file read in part) names the damaged bytes'
        // copy in the same place, for the same reason.
        const TDamagedListLogScope scope{
            SetDamagedListLog([&say](const std::string& line) { say(line, EVENTLOG_WARNING_TYPE); })};
        for (const TListFileEntry& e : ListFileTable()) {
            if (!e.load) continue;
            const std::string path = folder + e.fileName;
            // What a save of this list left behind when the program was killed during it goes first.
            RemoveStaleTemporaryFiles(path);
            try {
                e.load(path, !ServiceMode);
            } catch (const std::exception& ex) {
                if (!e.errorText.empty())
                    say(e.errorText + ex.what(), EVENTLOG_ERROR_TYPE);
                else if (RecordsReadInPart(path) > 0)
                    // A list whose failures are not shown is still used as far as it was read: that is said.
                    say(ReadInPartLine(path, "\r\n" + std::string(ex.what())), EVENTLOG_WARNING_TYPE);
                continue;
            }
            // A load that kept what it read of a damaged file, or left an older file unconverted, without
            // raising is named too, or the operator would learn of it only from the first save's line.
            if (ListReadInPart(path)) say(NotedLine(path), EVENTLOG_WARNING_TYPE);
        }
    }
    // The box holds every line it is given (in its details when they are more than it shows).
    if (!gathered.empty())
        ReportMessageWhole(gathered, errors ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, 0, kNorvanEventId);
    if (!ListManagerMode) RunStartupChecks();
}

}  // namespace nv
