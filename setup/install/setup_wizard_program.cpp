#include "setup/install/setup_wizard_program.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace nv::setup {

std::string RunningProgramBaseName() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.filename().string();
}

bool IsSetupProgramName(const std::string& BaseName) {
  std::string upper = BaseName;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper == "SETUP" || upper == "SETUP.EXE";
}

int RunSetupWizard(int, char**) {
  std::fputs("setup: the installation wizard is not built yet\n", stderr);
  return 2;
}

}  // namespace nv::setup
