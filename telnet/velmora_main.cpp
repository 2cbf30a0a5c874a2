// The telnet relay into the monitor's remote control: a window with a tray icon, or the service
// NVVelmora with "/service".
#include <QApplication>

#include "core/base/prompt.h"
#include "widgets/box_prompt.h"
#include "widgets/guarded_application.h"
#include "widgets/display_check.h"
#include "telnet/ui/velmora_window.h"
#include "telnet/velmora_program.h"

int main(int argc, char** argv) {
    nv::TVelmoraWindowFace face;
    face.CreateApplication = [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<nv::TGuardedApplication>(c, v);
        static nv::ui::TBoxPrompt prompt(nv::kVelmoraTitle);
        nv::SetPrompt(&prompt);
        return app;
    };
    face.DisplayPresent = &nv::DisplayPresent;
    face.OpenWindow = [](nv::TVelmoraController& controller) -> std::shared_ptr<void> {
        auto window = std::make_shared<nv::ui::TForm1>(controller);
        window->show();
        return window;
    };
    return nv::RunVelmora(argc, argv, face);
}
