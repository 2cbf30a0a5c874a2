/*
 * Construction replaces process-wide state (format settings, clock, global lists, name lookups)
 * with known values, and destruction restores the saved formats and clears the rest. The ids of
 * the added records stay in public fields, so a test can match a name in the text with its id. Two
 * of the lookups hold a pointer to this object, so it has to outlive the calls made through them.
 * Write and Read pass bytes through unchanged.
 */
#pragma once
// The surroundings the text export and import look names up in: a schedule, an agent, a proxy
// profile and two action profiles (through the injected lookups), a fixed clock, fixed formats and a
// fresh program folder for the files. Everything is undone when the object goes.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/lists/global_lists.h"
#include "core/lists/agent_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/schedule_list.h"
#include "core/files/test_text_import.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class TextIoEnv {
public:
    // The clock reads 05/03/2024 14:07:09 in the formats below, so a swapped day and month or a
    // lost leading zero shows.
    TextIoEnv() : clock_(nv::EncodeDate(2024, 3, 5) + nv::EncodeTime(14, 7, 9)) {
        saved_ = *nv::FormatSettings();
        nv::TFormatSettings fs;
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.LongTimeFormat = "hh:nn:ss";
        fs.DateSeparator = '/';
        fs.TimeSeparator = ':';
        fs.DecimalSeparator = '.';
        nv::SetFormatSettings(fs);
        nv::SetClock(&clock_);
        nv::CreateGlobalLists();
        ScheduleId = nv::SchedulesList->Item(nv::SchedulesList->AddNew("Work hours"))->ID;
        nv::TOXARec agent;
        agent.Name = "Agent One";
        agent.ID = 3;
        nv::AgentsList->Add(agent, true);
        // The agent brings its own id, while those of the schedule and the proxy are read back
        // from their lists.
        AgentId = 3;
        nv::TProxyRec proxy;
        proxy.Name = "Office proxy";
        ProxyId = nv::ProxiesList->Item(nv::ProxiesList->Add(proxy, false))->ID;
        nv::SetTestNameLookups(nv::TTestNameLookups{
            [](int32_t id) {
                const nv::TSchedule* s = nv::SchedulesList ? nv::SchedulesList->FindByID(id) : nullptr;
                return s ? s->Name : std::string();
            },
            [this](int32_t id) {
                auto it = profiles_.find(id);
                return it == profiles_.end() ? std::string() : it->second;
            }});
        // Case is ignored, so "PAGE ADMINS" gives 5; a name that is not found gives -1.
        nv::SetAlertProfileIdLookup([this](const std::string& name) {
            for (const auto& [id, n] : profiles_)
                if (nv::SameNameIgnoringAsciiCase(n, name)) return id;
            return -1;
        });
    }
    ~TextIoEnv() {
        // The lookups go first, while the lists and the map they read still exist.
        nv::SetAlertProfileIdLookup({});
        nv::SetTestNameLookups({});
        nv::DestroyGlobalLists();
        nv::SetClock(nullptr);
        nv::SetFormatSettings(saved_);
    }
    // A copy would undo the shared state a second time.
    TextIoEnv(const TextIoEnv&) = delete;
    TextIoEnv& operator=(const TextIoEnv&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = home_.File(name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const TempHome& Home() const { return home_; }

    int32_t ScheduleId = 0;
    int32_t AgentId = 0;
    int32_t ProxyId = 0;
    static constexpr int32_t kPageAdmins = 5;
    static constexpr int32_t kMailOps = 6;

private:
    TempHome home_;
    nv::FixedClock clock_;
    nv::TFormatSettings saved_;
    std::map<int32_t, std::string> profiles_{{kPageAdmins, "Page admins"}, {kMailOps, "Mail ops"}};
};

}  // namespace nvtest
