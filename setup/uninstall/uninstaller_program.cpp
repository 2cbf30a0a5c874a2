#include "setup/uninstall/uninstaller_program.h"

#include <QApplication>
#include <filesystem>
#include <memory>

#include "core/base/prompt.h"
#include "platform/stop_signal.h"
#include "widgets/box_prompt.h"
#include "widgets/guarded_application.h"
#include "platform/unit_service_control.h"
#include "setup/uninstall/uninstall_dialog.h"
#include "widgets/display_check.h"

namespace nv::setup {

int RunUninstaller(int argc, char** argv) {
    if (!DisplayForWindows("The uninstaller")) return kNoDisplayStatus;
    TGuardedApplication app(argc, argv);
    // The boxes of the program's exception handler.
    ui::TBoxPrompt prompt("UnInstall");
    SetPrompt(&prompt);
    // The program folder is the one the uninstaller was started from, whatever the working folder is.
    const std::string self = ProgramFilePath();
    const std::string folder = std::filesystem::path(self).parent_path().string();
    // SIGTERM (the end of the desktop session) or SIGINT closes a message open and ends the program.
    const StopSignal stop;
    TUninstDlg dlg(std::make_unique<TUninstallModel>(folder, self));
    dlg.show();
    const int code = dlg.exec() >= 0 ? 0 : 1;
    SetPrompt(nullptr);
    return code;
}

}  // namespace nv::setup
