// The installer program's window side: the window module whose image is
// built into this executable, loaded from memory the first time a run
// needs a window or a display. A silent run, a listing, the help and the
// self-removal never load it, nor Qt Gui, Qt Quick, Qt Widgets and what they
// need. The image is part of the executable that was checked before it was
// started; nothing is read from a path anyone could change.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/platform/memory_module.h"
#include "installer/window_mode.h"

#include <QByteArray>

extern "C" const char zolva_installer_window_image_begin[];
extern "C" const char zolva_installer_window_image_end[];

namespace ZolvaInstaller::InstallClient {

namespace {

using EntryFunction = IWindowMode* (*)();

struct LoadedWindowSide {
    LoadedWindowSide()
        : module(QByteArray::fromRawData(zolva_installer_window_image_begin,
                                         qsizetype(zolva_installer_window_image_end - zolva_installer_window_image_begin)))
    {
        const auto entry = reinterpret_cast<EntryFunction>(module.Symbol("ZolvaInstallerWindowSide"));
        side = entry ? entry() : nullptr;
        if (!side) {
            error = QString("The installer window cannot be loaded: %1").arg(module.GetErrorText());
            Core::Log::LogError(error);
        }
    }

    Core::Platform::MemoryModule module;
    IWindowMode* side = nullptr;
    QString error;
};

} // namespace

IWindowMode& WindowMode()
{
    static LoadedWindowSide loaded;
    if (!loaded.side) {
        throw Core::CoreException(loaded.error);
    }
    return *loaded.side;
}

} // namespace ZolvaInstaller::InstallClient
