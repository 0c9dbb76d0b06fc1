#pragma once

#include "installer/install_executor.h"

#include <QString>

#include <memory>

class QCoreApplication;

namespace ZolvaInstaller::InstallClient {

// The installer's window side: the window mode's executor and the display
// checks, the only code of the installer that needs Qt Gui, Qt Quick and Qt
// Widgets. The installer program carries it as a module built into its
// executable and loads it from memory the first time a run needs it
// (installer/program/loaded_window_mode.cpp), so that a silent run, a
// listing, the help and the self-removal load none of those libraries;
// tests link it in (window_mode_in_process.cpp).
class IWindowMode {
public:
    virtual ~IWindowMode() = default;

    // The window mode's executor on the parsed command line, with the Qt
    // Quick software renderer when hardware acceleration is not to be used.
    virtual std::unique_ptr<InstallExecutor> CreateExecutor(std::unique_ptr<InstallExecutor::Parser> parser,
                                                            int argc, char** argv) = 0;
    // A widgets application object on the program's arguments.
    virtual std::unique_ptr<QCoreApplication> CreateWidgetsApplication(int& argc, char** argv) = 0;
    // Whether the widgets application made last has a screen to show on.
    virtual bool HasScreen() = 0;
    // Loads the test window of the hardware acceleration check; false, with
    // the reason logged, when it cannot be shown.
    virtual bool LoadTestWindow() = 0;
};

// The process's window side; throws Core::CoreException naming the reason
// when it cannot be loaded.
IWindowMode& WindowMode();

} // namespace ZolvaInstaller::InstallClient
