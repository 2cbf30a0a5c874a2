/*
 * Connects the hooks of core and engine to the program's lists, controller and log. Small
 * functions translate between ids and names, and a table pairs the installing of each hook with
 * its removal. Installing walks the table forwards and removing walks it backwards. Some hooks
 * keep a pointer to the form, so removal has to run while the form still exists.
 */
#include "front/program_lookups.h"

#include <memory>

#include "core/base/strings.h"
#include "core/files/test_list_file.h"
#include "core/files/test_text_import.h"
#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/custom_test.h"
#include "core/text/macro_environment.h"
#include "core/text/message_macros.h"
#include "engine/cycle/monitor.h"
#include "engine/actions/actions_list.h"
#include "engine/logging/logging.h"
#include "front/app_state.h"
#include "front/main_form/main_form.h"

namespace nv {
namespace {

// The lists can be absent while the program closes; the look-ups then find nothing.
std::string ScheduleNameOf(int32_t id) {
    const TSchedule* s = SchedulesList ? SchedulesList->FindByID(id) : nullptr;
    return s ? s->Name : std::string();
}

int32_t ScheduleIdOf(const std::string& name) {
    const TSchedule* s = SchedulesList ? SchedulesList->FindByName(name) : nullptr;
    return s ? s->ID : -1;
}

std::string ProfileNameOf(int32_t id) {
    // An absent list gives -1 just as an unknown id does, so the one test below covers both.
    const int i = ActionsList ? ActionsList->IndexOfID(id) : -1;
    return i >= 0 ? ActionsList->Item(i)->Name : std::string();
}

int32_t ProfileIdOf(const std::string& name) {
    const int i = ActionsList ? ActionsList->IndexOfName(name) : -1;
    return i >= 0 ? ActionsList->Item(i)->Id : -1;
}

std::string AgentNameOf(int32_t id) {
    const TOXARec* a = AgentsList ? AgentsList->FindByID(id) : nullptr;
    return a ? a->Name : std::string();
}

// Log errors in service mode go to the system log. A failure of the system log itself must not come
// back here for ever, so a nested report is dropped.
void StatusToSystemLog(const std::string& text) {
    // One flag per thread: an error reported by another thread at the same moment is still
    // written, and only a report nested in this thread's own WriteLog is dropped.
    thread_local bool inside = false;
    if (inside) return;
    inside = true;
    // An exception that escaped here would leave the flag set and silence this thread's later
    // reports.
    try {
        WriteLog(text);
    } catch (...) {
    }
    inside = false;
}

const std::vector<TProgramLookupSlot> kSlots = {
    {"test schedule and action-profile names",
     [](TMainForm&) { SetTestNameLookups({ScheduleNameOf, ProfileNameOf}); }, [](TMainForm&) { SetTestNameLookups({}); }},
    {"test agent names", [](TMainForm&) { SetTestAgentNameLookup(AgentNameOf); },
     [](TMainForm&) { SetTestAgentNameLookup({}); }},
    {"action-profile ids on import", [](TMainForm&) { SetAlertProfileIdLookup(ProfileIdOf); },
     [](TMainForm&) { SetAlertProfileIdLookup({}); }},
    {"legacy schedule and action-profile names",
     [](TMainForm&) { SetLegacyNameLookups({ScheduleIdOf, ProfileIdOf}); }, [](TMainForm&) { SetLegacyNameLookups({}); }},
    {"macro environment",
     [](TMainForm& form) {
         // The lambda outlives this call and asks the form each time, so macros see the current
         // monitoring state, not the one at installation.
         TMainForm* f = &form;
         SetMacroEnvironment(std::make_shared<TListsMacroEnvironment>(form.Folders(), form.Tests(),
                                                                      [f] { return f->IsMonitoring(); }));
     },
     [](TMainForm&) { SetMacroEnvironment(nullptr); }},
    {"monitor macro expander",
     [](TMainForm& form) {
         if (form.Monitor())
             form.Monitor()->SetMacroExpander(
                 [](const std::string& text, TCustomTest& test) { return ExpandMessageMacros(text, nullptr, &test); });
     },
     [](TMainForm& form) {
         // The expander sits in the monitor itself, so without a monitor there is nothing to undo.
         if (form.Monitor()) form.Monitor()->SetMacroExpander(nullptr);
     }},
    {"log status handler",
     [](TMainForm& form) {
         // The choice is made once, at installation; a later change of ServiceMode does not move
         // the handler.
         if (ServiceMode) {
             SetLogStatusHandler(StatusToSystemLog);
         } else {
             TMainForm* f = &form;
             SetLogStatusHandler([f](const std::string& text) { f->ShowStatusText(text); });
         }
     },
     [](TMainForm&) { SetLogStatusHandler(nullptr); }},
};

}  // namespace

const std::vector<TProgramLookupSlot>& ProgramLookupSlots() { return kSlots; }

void InstallProgramLookups(TMainForm& form) {
    for (const TProgramLookupSlot& s : kSlots) s.install(form);
}

void RemoveProgramLookups(TMainForm& form) {
    // The last slot, the log status handler, goes first, so errors logged during the rest of the
    // removal no longer reach the form.
    for (auto it = kSlots.rbegin(); it != kSlots.rend(); ++it) it->remove(form);
}

}  // namespace nv
