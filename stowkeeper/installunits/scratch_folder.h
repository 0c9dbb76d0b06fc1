#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ZolvaInstaller::InstallUnits {

// Where the install units of this process keep their scratch data (backups
// of replaced files, file lists taken out of archives): a folder of the back
// end's own, beside its cache database, so that what a killed run leaves
// there is found and cleared by the next run instead of piling up in the
// system's temporary folder. Process-wide: one back-end run per process.
//
// Without a folder set (a unit used on its own), `fallback` is used, or the
// system's temporary folder when that is empty.
QString ScratchFolder(const QString& fallback = QString());

// The package (id, version, language) that the units of this run install.
// A backup of the files an installation replaces names it, so that the next
// run can tell whether the installation was registered.
void SetInstallingPackage(const QStringList& identity);
QStringList InstallingPackage();

// Whether the package of the identity is registered; it decides what happens
// to the backups of a killed installation.
using RegistrationQuery = std::function<bool(const QStringList& identity)>;

// Makes `folder` the scratch folder (created when missing, mode 0700) and
// removes everything an earlier run left in it. The files that a killed
// installation replaced are put back first when its backup is complete and
// `isRegistered` says that its package is not registered (a registered
// installation keeps what it wrote). Only the back end calls this, holding
// its one-run-at-a-time lock, so nothing in it is in use. False (the folder
// is not used then) when it cannot be created.
bool UseScratchFolder(const QString& folder, const RegistrationQuery& isRegistered = {});

} // namespace ZolvaInstaller::InstallUnits
