#pragma once
// The start of the agent manager program oxa_mgr: the application object, the prompt of a program with
// windows, the agents list of the program folder and the main window, until the window closes (or the
// program is told to end by SIGTERM or SIGINT, which closes the window as the close box does).

namespace nv::mgr {

int RunAgentManager(int argc, char** argv);

}  // namespace nv::mgr
