/*
 * Builds the monitor's objects so that each finds what it rests on, and takes them down again.
 */
#include "front/monitor_program.h"

#include "core/lists/global_lists.h"
#include "front/list_files.h"
#include "front/program_lookups.h"

namespace nv {

TMonitorProgram::TMonitorProgram(const std::vector<std::string>& args) {
    CreateGlobalLists();
    CreateActionsList();
    form = std::make_unique<TMainForm>(folders, tests, args);
    form->CreateMonitor();
    SetMainForm(form.get());
    InstallProgramLookups(*form);
}

TMonitorProgram::~TMonitorProgram() {
    RemoveProgramLookups(*form);
    SetMainForm(nullptr);
    // Reset by hand, since the member itself would go only after this body, when the lists are
    // already cleared.
    form.reset();
    tests.Clear(true);
    folders.Clear(true);
    DestroyActionsList();
    DestroyGlobalLists();
}

}  // namespace nv
