/*
 * Keeps the wizard's state and decides its steps without touching a widget. The constructor
 * measures the distribution once, and the sizes shown later all come from that measurement. Page
 * moves ask NextPage or PreviousPage for a number and hand it to GoTo, which settles the ticks
 * that the confirmation text and Install then read. Install passes the choices to the installer
 * and records the outcome for the process page.
 */
#include "setup/install/setup_wizard_model.h"

#include "core/base/atomic_file.h"

namespace nv::setup {

TWizardModel::TWizardModel(std::string source, std::string destination) : Destination(std::move(destination)) {
    Installer.Source = std::move(source);
    // The parameter source has been moved from by now, so the installer's copy is read. The loop
    // below needs Included already filled.
    Sizes = MeasureDistribution(Installer.Source);
    // A component the distribution does not hold is never ticked: there is nothing to install.
    for (int i = 0; i < kComponentCount; ++i) Checked[i] = ComponentTable[i].CheckedAtFirst && Sizes.Included[i];
}

void TWizardModel::LeaveDestination() { Destination = NormalizeDestination(Destination, DefaultDestination()); }

// With a package other than Custom, page 1 gives 2, which is the components page, so 3 is
// returned.
int TWizardModel::NextPage() const {
    int next = Page + 1;
    if (next == wpComponents && Package != kCustomPackage) ++next;
    return next;
}

// The mirror of NextPage: from page 3 without Custom, 2 becomes 1. From page 0 the result is held
// at wpMode.
int TWizardModel::PreviousPage() const {
    int previous = Page - 1;
    if (previous == wpComponents && Package != kCustomPackage) --previous;
    return previous < wpMode ? wpMode : previous;
}

void TWizardModel::GoTo(int page) {
    Page = page;
    if (Page == wpConfirm && Package != kCustomPackage)
        for (int i = 0; i < kComponentCount; ++i) Checked[i] = PackageHasComponent(Package, i) && Sizes.Included[i];
}

std::string TWizardModel::ForwardCaption() const {
    if (Page < wpConfirm) return "Next >>";
    if (Page == wpConfirm) return "Install";
    return "Done";
}

std::string TWizardModel::SummaryText() const {
    int count = 0;
    // The total starts with what is installed in any case, so it need not be zero with nothing
    // ticked: 678 Kb always plus ticks of 1,500 and 2,500 Kb reads "4,678".
    long long size = Sizes.AlwaysKb;
    for (int i = 0; i < kComponentCount; ++i) {
        if (!Checked[i]) continue;
        ++count;
        size += Sizes.Kb[i];
    }
    return " (" + std::to_string(count) + " component(s) selected. Total size: " + GroupThousands(size) + " Kb)";
}

std::string TWizardModel::ComponentSizeText(int component) const {
    if (component < 0 || component >= kComponentCount || !Sizes.Included[component]) return "not included";
    return GroupThousands(Sizes.Kb[component]) + " Kb";
}

// Counts from the package's own table, not from Checked, so the label does not change with the
// ticks.
std::string TWizardModel::PackageSizeText(int package) const {
    if (package == kCustomPackage) return "____";
    long long size = Sizes.AlwaysKb;
    for (int i = 0; i < kComponentCount; ++i)
        if (PackageHasComponent(package, i) && Sizes.Included[i]) size += Sizes.Kb[i];
    return MegabytesText(size);
}

std::string TWizardModel::ConfirmText() const {
    std::string text = "Mode: " + std::string(Mode == 0 ? "Installation" : "Uprading/Repairing") + "\r\n";
    text += "Destination path: " + Destination + "\r\n";
    text += "The following components will be installed:";
    for (int i = 0; i < kComponentCount; ++i)
        if (Checked[i]) text += "\r\n - " + std::string(ComponentTable[i].Name);
    text += "\r\n - Help files";
    return text;
}

bool TWizardModel::Install() {
    // Normalizes once more, so that the installer gets a full path even if the caller has not left
    // the field first.
    LeaveDestination();
    Installer.Destination = Destination;
    Installer.Checked = Checked;
    Running = true;
    ScriptResult = Installer.RunSetupScript(Mode);
    Running = false;
    ScriptRan = true;
    return ScriptResult;
}

// Asks the disk rather than ScriptResult: a run that reported failure may still have put the main
// program in place.
bool TWizardModel::DesktopIconEnabled() const { return ScriptRan && FileExists(Installer.MainProgram()); }

}  // namespace nv::setup
