#pragma once

#include "datamodel/directories/role_dependent_data.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// Where a package is installed, per operating system and install role, with
// the characters a path must not contain. Paths are templates that may hold
// meta-variables; readers resolve them. The running system is macOS, so
// GetPath and the path restrictions without a system name are macOS's.
class InstallationDirectory {
public:
    // Directories with the same id are one directory to the installer
    // engine. Throws Core::LogicErrorException for an id CheckIdFormat
    // refuses; the old id stays.
    void SetId(const QString& id);
    void SetLinuxPath(const RoleDependentData<QString>& path) { linuxPath = path; }
    void SetMacPath(const RoleDependentData<QString>& path) { macPath = path; }
    void SetWindowsPath(const RoleDependentData<QString>& path) { windowsPath = path; }
    void SetLinuxPathRestrictions(const QString& characters) { linuxPathRestrictions = characters; }
    void SetMacPathRestrictions(const QString& characters) { macPathRestrictions = characters; }
    void SetWindowsPathRestrictions(const QString& characters) { windowsPathRestrictions = characters; }
    void SetPathRestrictions(const QString& characters) { macPathRestrictions = characters; }
    void SetFixed(const bool& fixed) { this->fixed = fixed; }

    QString GetId() const { return id; }
    RoleDependentData<QString> GetLinuxPath() const { return linuxPath; }
    RoleDependentData<QString> GetMacPath() const { return macPath; }
    RoleDependentData<QString> GetWindowsPath() const { return windowsPath; }
    RoleDependentData<QString> GetPath() const { return macPath; }
    QString GetPathRestrictions() const { return macPathRestrictions; }
    QString GetLinuxPathRestrictions() const { return linuxPathRestrictions; }
    QString GetMacPathRestrictions() const { return macPathRestrictions; }
    QString GetWindowsPathRestrictions() const { return windowsPathRestrictions; }
    bool GetFixed() const { return fixed; }

private:
    QString id;
    RoleDependentData<QString> linuxPath;
    RoleDependentData<QString> macPath;
    RoleDependentData<QString> windowsPath;
    QString linuxPathRestrictions;
    QString macPathRestrictions;
    QString windowsPathRestrictions;
    bool fixed = false;
};

} // namespace ZolvaInstaller::DataModel
