#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The application's cache folder (Qt's cache location of the program) is
// the installer's to remove only when the installer made it: a folder of
// that name that was there before may be anyone's. Making it leaves a mark
// in it that later runs and the self-removing copy look for.

// Makes the folder with its mark when it does not exist yet; an existing
// folder is left as it is. True when the folder is the installer's.
bool ClaimApplicationCache(const QString& folder);

// Whether the folder carries the installer's mark.
bool IsClaimedApplicationCache(const QString& folder);

} // namespace ZolvaInstaller::InstallClient
