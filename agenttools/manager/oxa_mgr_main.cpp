// oxa_mgr: the agent manager.
#include "agenttools/manager/ui/manager_start.h"

int main(int argc, char** argv) { return nv::mgr::RunAgentManager(argc, argv); }
