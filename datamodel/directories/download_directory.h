#pragma once

#include "datamodel/directories/role_dependent_data.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// Where a package's payloads are downloaded to, per operating system and
// install role; GetPath is the running system's (Linux) when the record has a
// Linux entry, and the macOS entry's otherwise, as for the installation
// folder.
class DownloadDirectory {
public:
    void SetLinuxPath(const RoleDependentData<QString>& path)
    {
        linuxPath = path;
        hasLinuxEntry = true;
    }
    void SetMacPath(const RoleDependentData<QString>& path) { macPath = path; }
    void SetWindowsPath(const RoleDependentData<QString>& path) { windowsPath = path; }

    RoleDependentData<QString> GetLinuxPath() const { return linuxPath; }
    RoleDependentData<QString> GetMacPath() const { return macPath; }
    RoleDependentData<QString> GetWindowsPath() const { return windowsPath; }
    RoleDependentData<QString> GetPath() const { return hasLinuxEntry ? linuxPath : macPath; }
    bool HasLinuxEntry() const { return hasLinuxEntry; }

private:
    RoleDependentData<QString> linuxPath;
    RoleDependentData<QString> macPath;
    RoleDependentData<QString> windowsPath;
    bool hasLinuxEntry = false;
};

} // namespace ZolvaInstaller::DataModel
