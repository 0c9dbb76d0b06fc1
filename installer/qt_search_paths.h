#pragma once

class QQmlEngine;

namespace ZolvaInstaller::InstallClient {

// Where Qt looks for the code it loads on its own (plugins: platforms, image
// formats, TLS back ends, ...; QML modules): Qt's own folders and those the
// environment names, never the installer's folder, which Qt searches by
// default. (Qt's configuration is the program's own, built in as
// ":/qt/etc/qt.conf": a "qt.conf" beside the program is never read.)
namespace QtSearchPaths {

// Takes the installer's folder out of the plugin folders of the
// application object just made.
void LeaveOutProgramFolder();

// The same for the import folders of a QML engine just made.
void LeaveOutProgramFolder(QQmlEngine& engine);

} // namespace QtSearchPaths

} // namespace ZolvaInstaller::InstallClient
