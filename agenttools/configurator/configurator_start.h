#pragma once
// The start of oxa_cfg: "<folder>/oxa /info" run and waited for (at most 10 s), then the window until it
// closes (SIGTERM and SIGINT close it as the close box does).

namespace nv::cfg {

int RunAgentConfigurator(int argc, char** argv);

}  // namespace nv::cfg
