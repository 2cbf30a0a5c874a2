#pragma once
// An installed program folder as the installer leaves it, for tests of what comes after an installation
// (the uninstaller's among them): the fixture distribution installed by the real installer code into
// <sandbox>/opt/norvane4/ with every component of the fixture, the desktop link, the program group and
// the uninstall entry. Needs the library nvsetupinstall.
#include <string>

#include "setup/install/setup_installer.h"
#include "tests/setup/install/setup_sandbox.h"

namespace nvtest::setup {

struct InstalledTree {
    std::string Distribution;  // the fixture distribution, ending with '/'
    std::string Folder;        // the program folder, ending with '/'
    bool Result = false;       // what the installation returned
    std::vector<std::string> Log;
};

// setupProgram is the file copied as the uninstaller (the built setup program in the tests).
inline InstalledTree LayOutInstalledTree(const SetupSandbox& sandbox, const std::string& setupProgram,
                                         const std::string& script = kFixtureScript) {
    InstalledTree tree;
    tree.Distribution = sandbox.Path("dist/");
    tree.Folder = sandbox.Path("opt/norvane4/");
    LayOutFixtureDistribution(tree.Distribution, script);
    nv::setup::TSetupInstaller installer;
    installer.Source = tree.Distribution;
    installer.Destination = tree.Folder;
    installer.ProgramFile = setupProgram;
    installer.Checked.fill(true);
    installer.Checked[2] = installer.Checked[5] = false;  // the outside programs are not in the fixture
    installer.Sleep = [](int) {};
    tree.Result = installer.RunSetupScript(0);
    installer.CreateShortcuts(true, true, false);
    tree.Log = installer.Log;
    return tree;
}

}  // namespace nvtest::setup
