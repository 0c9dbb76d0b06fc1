#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Why a program of an application bundle must not be started: a folder of
// its bundle (from the program's own folder up to the "<name>.app" folder;
// without a bundle, the program's folder) that group or others may write
// lets any user put files beside the program or swap the ones there while it
// runs with the rights of root or of the user. (The folders' owner is the
// one who unpacked the bundle and may start it elevated.) Empty when the
// folders are sound, and for a program that does not exist (its checksum
// check refuses it). The program's path is resolved first, links included.
QString ProgramFoldersRefusal(const QString& programPath);

}  // namespace ZolvaInstaller::Core::Utils
