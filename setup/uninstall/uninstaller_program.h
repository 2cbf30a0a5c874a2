#pragma once
// The uninstaller's side of the setup program.

namespace nv::setup {

// Shows the uninstaller window; the program's exit code.
int RunUninstaller(int argc, char** argv);

}  // namespace nv::setup
