#pragma once
// The entry of the monitor program: the mode chosen by the command line, the start-up sequences of the
// application and of the service, the event loop and the restart after it.
#include <string>
#include <vector>

namespace nv {

// Runs the program; returns the process's exit code.
int RunNorvan(int argc, char** argv);

// Starts the program again once this process ends: under systemd by restarting its unit, otherwise by
// running its own file with the arguments this process was given, so a service comes back as a service
// and keeps its settings file.
void RestartProgram(const std::vector<std::string>& args);

}  // namespace nv
