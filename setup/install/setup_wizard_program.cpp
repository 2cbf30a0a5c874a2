/*
 * Runs the setup program's window side and answers two questions about the running file: its name
 * and its folder. RunSetupWizard checks for a display before creating the application, then
 * installs the message prompt, builds the model from the source folder and shows the splash. The
 * splash opens the wizard by itself, and its Finished signal ends the event loop.
 */
#include "setup/install/setup_wizard_program.h"

#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/base/prompt.h"
#include "widgets/box_prompt.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "setup/install/setup_installer.h"
#include "setup/install/setup_wizard_model.h"
#include "setup/install/splash_form.h"
#include "platform/stop_signal.h"

namespace nv::setup {

std::string RunningProgramBaseName() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.filename().string();
}

bool IsUninstallerProgramName(const std::string& BaseName) {
    std::string upper = BaseName;
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char may hold for non-ASCII bytes.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper == "UNINSTAL" || upper == "UNINSTAL.EXE";
}

std::string SourceFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current folder stands in for the program's own.
    std::string folder = ec ? std::filesystem::current_path().string() : self.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

int RunSetupWizard(int argc, char** argv) {
    if (!DisplayForWindows("setup")) return kNoDisplayStatus;
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName("Norvane Setup");
    ui::TBoxPrompt prompt("Norvane Setup");
    SetPrompt(&prompt);
    int code = 0;
    {
        // SIGTERM (the end of the desktop session) or SIGINT closes a message open and ends the program.
        const StopSignal stop;
        // Declared before the splash, which keeps a reference to it, and so destroyed after it.
        TWizardModel model(SourceFolder(), InitialDestination());
        TForm1 splash(model);
        // Queued, so quit runs from the event loop after the splash's timer handler has returned.
        QObject::connect(&splash, &TForm1::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        splash.show();
        code = QApplication::exec();
    }
    // The prompt is a local object: it is unregistered before it is destroyed.
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::setup
