#pragma once

namespace ZolvaInstaller::Qml {

// True when the window's resource collection (qrc:/qml, qrc:/img,
// qrc:/fonts) is registered. Linking the library registers it before main;
// a program checks this once before the first QML file loads.
bool EnsureResources();

} // namespace ZolvaInstaller::Qml
