#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// Unit parameter keys.
inline constexpr char installDirParameter[] = "INSTALLDIR";
inline constexpr char fileListCacheParameter[] = "FILE_LIST_CACHE";

// An object that puts one kind of package payload on disk and takes it off
// again. Each operation takes the unit parameters (keys above; a unit ignores
// the keys it does not use) and reports a failure only by throwing
// Core::CoreException or a subclass.
//
// An Uninstall on the unit that ran the Install undoes that installation:
// what it created is deleted and what it replaced is put back. Any other
// Uninstall removes what the package lists.
class IInstallUnit {
public:
    virtual void Install(const QMap<QString, QString>& parameters) = 0;
    virtual void Repair(const QMap<QString, QString>& parameters) = 0;
    virtual void Uninstall(const QMap<QString, QString>& parameters) = 0;
    virtual ~IInstallUnit() = default;
};

} // namespace ZolvaInstaller::InstallUnits
