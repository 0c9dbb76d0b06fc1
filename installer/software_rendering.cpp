/*
 * Answers, before any graphical application is made, whether Qt Quick should draw in software.
 */
#include "installer/software_rendering.h"

#include "core/log/log.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace ZolvaInstaller::InstallClient {

bool SoftwareRenderingIsChosen()
{
    if (qgetenv("QT_QUICK_BACKEND") == "software") {
        return true;
    }
    // With the variable unset or naming another backend, the scene graph's own choice decides.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL) {
        Core::Log::LogUserCommonInfo("Hardware acceleration is not fully supported, going with software acceleration");
        return true;
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
