#pragma once

namespace ZolvaInstaller::InstallClient {

// Whether the graphical run draws with the Qt Quick software renderer:
// always when QT_QUICK_BACKEND is "software"; otherwise when the scene graph
// would draw through OpenGL, which the window does not fully support (the
// user logs then say that software drawing is used). Asked before the
// graphical application exists.
bool SoftwareRenderingIsChosen();

} // namespace ZolvaInstaller::InstallClient
