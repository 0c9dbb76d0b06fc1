// The window side as a module of its own, for the installer program, which
// loads it from an image built into its executable only when a run needs a
// window or a display (see window_mode.h). Only this function is looked up.
#include "installer/window_side.h"

extern "C" __attribute__((visibility("default"))) ZolvaInstaller::InstallClient::IWindowMode* ZolvaInstallerWindowSide()
{
    static ZolvaInstaller::InstallClient::WindowSide side;
    return &side;
}
