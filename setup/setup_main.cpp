// One program installs and uninstalls: the installer copies itself into the program folder under the
// uninstaller's name, so that name makes it the uninstaller; under any other it is the installer.
#include <chrono>
#include <string>
#include <thread>

#include "setup/install/setup_wizard_program.h"
#include "setup/uninstall/uninstaller_program.h"

int main(int argc, char** argv) {
  // "Wait" lets a caller check that the program starts at all without showing anything.
  if (argc == 2 && std::string(argv[1]) == "Wait") {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
  }
  if (nv::setup::IsUninstallerProgramName(nv::setup::RunningProgramBaseName()))
    return nv::setup::RunUninstaller(argc, argv);
  return nv::setup::RunSetupWizard(argc, argv);
}
