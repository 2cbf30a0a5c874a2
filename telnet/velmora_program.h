#pragma once
// Start-up of the relay program: "velmora /service" runs the telnet server as the service NVVelmora,
// without a window; otherwise the window runs it, or, without a display, the controller alone until
// SIGTERM or SIGINT. Without a window, a server that is meant to run and cannot listen ends the
// program with exit status 1.
#include <QCoreApplication>
#include <functional>
#include <memory>

#include "telnet/velmora_controller.h"

namespace nv {

// The service class: the service framework's object. The work is the controller's; its handlers have
// nothing of their own to do.
struct TNVVelmora {
    static constexpr const char* Name = "NVVelmora";
    static constexpr const char* DisplayName = "Norvane's Telnet Service";
    static constexpr int WaitHint = 10000;
};

// How the program draws, given by the program's main file so that the headless part needs no widgets.
struct TVelmoraWindowFace {
    // The application object of the window program.
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> CreateApplication;
    // Whether there is a display for the window; none: the controller runs alone.
    std::function<bool()> DisplayPresent;
    // Shows the window over the controller; the returned object keeps it alive.
    std::function<std::shared_ptr<void>(TVelmoraController& controller)> OpenWindow;
};

// True when "/service" is the first argument, exactly.
bool VelmoraServiceModeOf(int argc, char** argv);

int RunVelmora(int argc, char** argv, const TVelmoraWindowFace& face);

}  // namespace nv
