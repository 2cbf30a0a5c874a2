#pragma once
// The installer's side of the setup program.
#include <string>

namespace nv::setup {

// The base name of the running program's file (/proc/self/exe), as the system sees it.
std::string RunningProgramBaseName();
// True for the installer's own names, compared upper-cased: "SETUP" and "SETUP.EXE".
bool IsSetupProgramName(const std::string& BaseName);
// The distribution folder: the folder of the running program, ending with '/'.
std::string SourceFolder();
// Shows the splash and the installation wizard; the program's exit code.
int RunSetupWizard(int argc, char** argv);

}  // namespace nv::setup
