#pragma once
// The installation wizard's logic apart from its widgets: the pages and their order, the buttons'
// captions and states, the package's component set, the summary and confirmation texts, and the
// choices offered after the installation.
#include <array>
#include <string>

#include "setup/install/setup_component_sizes.h"
#include "setup/install/setup_installer.h"

namespace nv::setup {

enum TWizardPage { wpMode = 0, wpDestination = 1, wpComponents = 2, wpConfirm = 3, wpProcess = 4 };

class TWizardModel {
public:
    TWizardModel(std::string source, std::string destination);

    int Page = wpMode;
    int Mode = 0;                // 0 installation, 1 upgrade or repair
    int Package = kDefaultPackage;
    std::string Destination;     // the field's text
    std::array<bool, kComponentCount> Checked{};
    TSetupInstaller Installer;
    // What each component of the distribution installs, measured when the wizard opens.
    TComponentSizes Sizes;

    bool ScriptRan = false;
    bool ScriptResult = false;
    bool Running = false;

    // The field was left: trimmed, defaulted, made full and ending with '/'.
    void LeaveDestination();

    // The page "Next >>" or "<< Back" leads to from the current one (the components page only for
    // "Custom"); Next from the confirmation page is the installation and not handled here.
    int NextPage() const;
    int PreviousPage() const;
    // Moves to the page; reaching the confirmation page applies the package's components.
    void GoTo(int page);

    bool BackEnabled() const { return Page > wpMode && Page < wpProcess; }
    bool ExitEnabled() const { return Page < wpProcess; }
    bool ForwardEnabled() const { return !Running; }
    std::string ForwardCaption() const;

    // " (2 component(s) selected. Total size: 4,678 Kb)": the checked components with the files
    // installed in any case.
    std::string SummaryText() const;
    // The size column of a component: "4,678 Kb", or "not included" when it has nothing to install.
    std::string ComponentSizeText(int component) const;
    // The label beside a package: what it installs, "13 Mb"; "____" beside "Custom".
    std::string PackageSizeText(int package) const;
    // The confirmation page's text, lines separated by CR LF.
    std::string ConfirmText() const;

    // Runs the installation with the chosen mode and components.
    bool Install();

    // The choices of the process page once the script has run.
    bool DesktopIconEnabled() const;
    bool DesktopIconChecked() const { return ScriptResult && Mode == 0; }
    // The group holds the uninstaller's link: an installation that is there gets it even when a step
    // failed (as an ordinary user the service's unit always does), so that it can be found and removed.
    bool ProgramGroupEnabled() const { return ScriptRan && Mode == 0 && Installer.UninstallerRegistered; }
    bool ProgramGroupChecked() const { return ProgramGroupEnabled(); }
    bool RunNowEnabled() const { return DesktopIconEnabled(); }
    bool RunNowChecked() const { return ScriptResult; }
};

}  // namespace nv::setup
