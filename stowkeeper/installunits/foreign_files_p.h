#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// Before an installation writes into a folder: throws CoreException when
// something other than a folder is at one of the clean absolute `targets`
// and no registered package lists it (`owned`, the paths of every file list
// of the package cache). Such a file is the user's: overwriting it would lose
// it, and a later removal would delete it. The message names the folder, how
// many such files there are, and the first few of them.
void RefuseForeignFiles(const QString& folder, const QList<QString>& targets, const QSet<QString>& owned);

} // namespace ZolvaInstaller::InstallUnits
