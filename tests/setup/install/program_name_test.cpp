// Which side of the setup program runs depends on the name it was started under.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "setup/install/setup_wizard_program.h"

namespace {

// The whole name must match: "uninstal.exe" passes whatever its case, but "UnInstall" with its
// second l, "UnInstal (1)" and an empty name all fall to the setup side.
TEST(SetupProgramName, OnlyTheUninstallerNamesInAnyCaseStartTheUninstaller) {
  struct Case {
    const char* name;
    bool uninstaller;
  } cases[] = {{"UnInstal", true},           {"UNINSTAL", true},  {"uninstal.exe", true}, {"UnInstal.exe", true},
               {"setup", false},             {"SETUP.EXE", false}, {"setup2", false},      {"setup.sh", false},
               {"norvane-setup-4.0", false}, {"UnInstal (1)", false}, {"UnInstall", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(nv::setup::IsUninstallerProgramName(c.name), c.uninstaller) << c.name;
}

TEST(SetupProgramName, WaitEndsAtOnceUnderEitherName) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  auto dir = fs::temp_directory_path() / ("nv_setup_wait_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* name : {"setup", "UnInstal"}) {
    // The program is copied under each name, so the name it is started by really differs.
    fs::copy_file(NV_SETUP_PROGRAM, dir / name, fs::copy_options::overwrite_existing);
    std::string cmd = (dir / name).string() + " Wait";
    // system() waits for the command and gives its wait status, so 0 means a normal exit with code
    // 0. A failed EXPECT still lets the loop reach the clean-up below.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
