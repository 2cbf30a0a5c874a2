#pragma once
// Runs an outside program for the external program test and takes its exit code.
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/system_helpers.h"

namespace nv {

struct ExternalProgramResult {
    bool started = false;   // false: errorText says why
    bool finished = false;  // it ended and its exit code is known
    bool killed = false;    // it ran past the kill time and its process group was killed
    uint32_t exitCode = 0;  // the exit status, or 128 + the signal that ended it
    std::string errorText;
};

// Starts the command line split into arguments (no shell) in folder, in a process group of its own, as
// user when given. Waits killMs milliseconds (0: without limit); past that the whole group is killed.
// stop is polled while waiting: when it says so the wait ends without a result; the program is then
// killed when a kill time was set, else left to run and reaped in the background.
ExternalProgramResult RunExternalProgram(const std::string& commandLine, const std::string& folder, int killMs,
                                         const UserToken* user, const std::function<bool()>& stop);

}  // namespace nv
