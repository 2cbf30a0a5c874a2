#pragma once
// The installer's side of the setup program.
#include <string>

namespace nv::setup {

// The base name of the running program's file (/proc/self/exe), as the system sees it.
std::string RunningProgramBaseName();
// True for the uninstaller's names, compared upper-cased: "UNINSTAL" (the copy the installer leaves in
// the program folder) and "UNINSTAL.EXE". Under any other name the program is the installer: a copy
// saved as "norvane-setup-4.0" must never take the folder it sits in for an installation.
bool IsUninstallerProgramName(const std::string& BaseName);
// The distribution folder: the folder of the running program, ending with '/'.
std::string SourceFolder();
// Shows the splash and the installation wizard; the program's exit code.
int RunSetupWizard(int argc, char** argv);

}  // namespace nv::setup
