// oxa_cfg: the configurator of the agent installed in the same folder.
#include "agenttools/configurator/configurator_start.h"

int main(int argc, char** argv) { return nv::cfg::RunAgentConfigurator(argc, argv); }
