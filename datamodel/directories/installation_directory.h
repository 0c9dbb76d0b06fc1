#pragma once

#include "datamodel/directories/role_dependent_data.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// Where a package is installed, per operating system and install role, with
// the characters a path must not contain. Paths are templates that may hold
// meta-variables; readers resolve them. GetPath and the path restrictions
// without a system name are those of the running system (Linux) when the
// record has a Linux entry, and the macOS entry's otherwise: manifests made
// for macOS only keep installing where they did.
class InstallationDirectory {
public:
    // Directories with the same id are one directory to the installer
    // engine. Throws Core::LogicErrorException for an id CheckIdFormat
    // refuses; the old id stays.
    void SetId(const QString& id);
    void SetLinuxPath(const RoleDependentData<QString>& path)
    {
        linuxPath = path;
        hasLinuxEntry = true;
    }
    void SetMacPath(const RoleDependentData<QString>& path) { macPath = path; }
    void SetWindowsPath(const RoleDependentData<QString>& path) { windowsPath = path; }
    void SetLinuxPathRestrictions(const QString& characters) { linuxPathRestrictions = characters; }
    void SetMacPathRestrictions(const QString& characters) { macPathRestrictions = characters; }
    void SetWindowsPathRestrictions(const QString& characters) { windowsPathRestrictions = characters; }
    void SetPathRestrictions(const QString& characters)
    {
        (hasLinuxEntry ? linuxPathRestrictions : macPathRestrictions) = characters;
    }
    void SetFixed(const bool& fixed) { this->fixed = fixed; }

    QString GetId() const { return id; }
    RoleDependentData<QString> GetLinuxPath() const { return linuxPath; }
    RoleDependentData<QString> GetMacPath() const { return macPath; }
    RoleDependentData<QString> GetWindowsPath() const { return windowsPath; }
    RoleDependentData<QString> GetPath() const { return hasLinuxEntry ? linuxPath : macPath; }
    QString GetPathRestrictions() const { return hasLinuxEntry ? linuxPathRestrictions : macPathRestrictions; }
    // Whether the record names a folder for Linux, the running system.
    bool HasLinuxEntry() const { return hasLinuxEntry; }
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
    bool hasLinuxEntry = false;
};

} // namespace ZolvaInstaller::DataModel
