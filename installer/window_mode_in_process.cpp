// The window side linked into the program that uses it (the tests): see
// window_mode.h. The installer program loads it from memory instead
// (installer/program/loaded_window_mode.cpp).
#include "installer/window_mode.h"
#include "installer/window_side.h"

namespace ZolvaInstaller::InstallClient {

IWindowMode& WindowMode()
{
    static WindowSide side;
    return side;
}

} // namespace ZolvaInstaller::InstallClient
