#include "setup/uninstall/uninstaller_program.h"

#include <cstdio>

namespace nv::setup {

int RunUninstaller(int, char**) {
  std::fputs("setup: the uninstaller is not built yet\n", stderr);
  return 2;
}

}  // namespace nv::setup
