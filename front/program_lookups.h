#pragma once
// The look-ups and hooks that core and engine leave open for the running program (names of the lists
// they cannot see, the macro environment, where log errors are shown). They are listed in one table, so
// a slot added later is installed and removed with the others by the program's start-up.
#include <string>
#include <vector>

namespace nv {

class TMainForm;

struct TProgramLookupSlot {
    const char* name;
    void (*install)(TMainForm& form);
    void (*remove)(TMainForm& form);
};

// Every slot, in installation order.
const std::vector<TProgramLookupSlot>& ProgramLookupSlots();

// Installs every slot over the program's lists (created before) and its controller: schedule, agent and
// action-profile names, profile ids on import, legacy schedule and profile names, the macro environment
// over the controller's folders and tests, the monitor's expander of dependency expressions, and the
// log status handler (the window's status bar in
// application mode, the system log in service mode).
void InstallProgramLookups(TMainForm& form);
// Puts every slot back to its empty default (before the lists and the controller go).
void RemoveProgramLookups(TMainForm& form);

}  // namespace nv
