#pragma once

#include "manifestloader/manifest_converters.h"

#include <QString>

namespace ZolvaInstaller {

namespace DataModel {
class DownloadDirectory;
class InstallationDirectory;
template <class T> class RoleDependentData;
} // namespace DataModel

// Where packages are installed and downloaded to, per operating system and
// for a per-machine and a per-user installation. Every text is stored as
// written: paths keep their meta-variables for the code that uses them.
class DirectoryConverters : public virtual ManifestConverters {
public:
    // No key required: `id`, the path pairs of `linux`, `windows` and `mac`,
    // `fixed`, then the `notAllowedSymbols` inside each system's object.
    static DataModel::InstallationDirectory JsonObjectToInstallationDirectory(const Core::Json::JsonObject& json);
    // No key required: the path pairs of `linux`, `windows` and `mac`.
    static DataModel::DownloadDirectory JsonObjectToDownloadDirectory(const Core::Json::JsonObject& json);
    // The optional `perMachine` and `perUser` texts of any location.
    static DataModel::RoleDependentData<QString> JsonObjectToRoleDependentString(const Core::Json::JsonObject& json);
    static DataModel::RoleDependentData<QString> JsonObjectToInstallationPath(const Core::Json::JsonObject& json);
    static DataModel::RoleDependentData<QString> JsonObjectToDownloadPath(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
