#pragma once
// A program folder whose every list file of the monitor's lists (all but the custom menus) is read only
// in part: each written by its list with two records, then bytes put after its last record (the
// schedules' count set to -1 instead, so that their records end the file unannounced). The operators are
// an installation's "admin" and "local".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/lists/agent_list.h"
#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "engine/actions/actions_list.h"

namespace nvtest {

// What was put after the last record of each file but the schedules.
inline const std::string kDamagedListTail("\x07\x00\x00\x00tail", 8);

struct TDamagedListFile {
    std::string name;
    std::string error;      // the start-up's text when the file's load fails (without its line break)
    std::string bytes;      // as damaged
    int32_t recordsRead;    // the records its load reads
    std::string whatWasRead;  // a piece of what the load says was read, after "Read: "
};

template <class Rec, class List>
void AddTwoNamed(List& list, const std::string& prefix) {
    for (const char* n : {"one", "two"}) {
        Rec r{};
        r.Name = prefix + n;
        list.Add(r, false);
    }
}

// Writes the files into folder (ending in '/'), in the order the start-up loads them.
inline std::vector<TDamagedListFile> WriteEveryListDamaged(const std::string& folder) {
    {
        nv::TDayList holidays;
        holidays.Add(46000.0);
        holidays.Add(46001.0);
        holidays.SaveToFile(folder + "holidays.lst");
        nv::TSchedulesList schedules;
        schedules.AddNew("one");
        schedules.AddNew("two");
        schedules.SaveToFile(folder + "schedule.lst");
        nv::TPalettesList palettes;
        AddTwoNamed<nv::TPaletteRec>(palettes, "p");
        palettes.SaveToFile(folder + "Palettes.lst");
        nv::TMailsList mails;
        AddTwoNamed<nv::TMailRec>(mails, "m");
        mails.SaveToFile(folder + "MailList.lst");
        nv::TReportsList reports;
        AddTwoNamed<nv::TReportProfile>(reports, "r");
        reports.SaveToFile(folder + "RepPList.lst");
        nv::TProxiesList proxies;
        AddTwoNamed<nv::TProxyRec>(proxies, "x");
        proxies.SaveToFile(folder + "proxies.lst");
        nv::TActionsList actions;
        actions.AddNew("one");
        actions.AddNew("two");
        actions.SaveActionsFile(folder + "actions.lst");
        // An installation's two operators, each with every right from this computer: a start with windows
        // goes on as "local" without a login.
        nv::TUsersList users;
        for (const char* name : {"admin", "local"}) {
            nv::TUserRec u;
            u.Name = name;
            u.Status = nv::usEnabled;
            u.Rights = 0x1FFF;
            u.Addresses = "127.0.0.1\r\n::1";
            u.AddressMarks = "11";
            users.Add(u, false);
        }
        users.SaveToFile(folder + "users.lst");
        nv::TUDVList variables;
        variables.SetValue("udv_one", "1");
        variables.SetValue("udv_two", "2");
        variables.SaveToFile(folder + "udvmacro.lst");
        nv::TOxaList agents;
        AddTwoNamed<nv::TOXARec>(agents, "a");
        agents.SaveToFile(folder + "agents.lst");
    }
    std::vector<TDamagedListFile> files = {
        {"holidays.lst", "Error: Cannot load list of holidays", {}, 0, {}},
        {"schedule.lst", "Error: Cannot load schedules", {}, 0, {}},
        {"Palettes.lst", "Error: Cannot load color palettes", {}, 0, {}},
        {"MailList.lst", "Error: Cannot load mail templates", {}, 0, {}},
        {"RepPList.lst", "Error: Cannot load report profiles", {}, 0, {}},
        {"proxies.lst", "Error: Cannot load proxies list", {}, 0, {}},
        {"actions.lst", "Error: Cannot load action profiles", {}, 0, {}},
        {"users.lst", "Error: Cannot load user list", {}, 0, {}},
        {"udvmacro.lst", "Error: Cannot load user defined variables", {}, 0, {}},
        {"agents.lst", "Error: Cannot load OXA list", {}, 0, {}},
    };
    for (TDamagedListFile& f : files) {
        std::string bytes = nv::ReadWholeFile(folder + f.name);
        if (f.name == "schedule.lst") {
            uint32_t sig = 0;
            std::memcpy(&sig, bytes.data(), 4);
            std::memcpy(&f.recordsRead, bytes.data() + 4 + sig + 2, 4);  // the records the file holds
            bytes.replace(4 + sig + 2, 4, std::string(4, '\xFF'));
            f.whatWasRead = std::to_string(f.recordsRead) + " records of a file whose header announces -1 records, all " +
                            std::to_string(bytes.size()) + " bytes of it.";
        } else {
            f.whatWasRead = "the first " + std::to_string(bytes.size()) + " of " +
                            std::to_string(bytes.size() + kDamagedListTail.size()) +
                            " bytes. Not read: the rest of the file";
            bytes += kDamagedListTail;
        }
        f.bytes = bytes;
        nv::WriteFileAtomic(folder + f.name, bytes);
    }
    return files;
}

}  // namespace nvtest
