#pragma once

#include "manifestloader/directory_converters.h"
#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/payload_converters.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class StowkeeperManifest;
template <class T> class RoleDependentData;
} // namespace DataModel

// The back end's description of itself ("stowkeeper.json"): where it logs,
// its directories, where its cache database and unified-package cache live,
// its sizes and its payload files (the first one is its executable).
//
// The back end loads its own manifest with
// ManifestLoader::FromFileChecked<DataModel::StowkeeperManifest>(path), which
// verifies the detached signature "<path>.sig" before anything is read.
class StowkeeperManifestConverters : public virtual DirectoryConverters, public virtual PayloadConverters {
public:
    // The header with type "stowkeeper" ("Manifest type '%1' doesn't match
    // expected type 'stowkeeper'." otherwise), then, none of them required:
    // `logFolderPrefix`, `installDir`, `downloadDir`, `dataBaseLocation`
    // (spelled with a capital B), `unifiedPackagesCacheLocation`,
    // `installSize` and `payloads` (an array or one object; a repeated file
    // name keeps the first payload). No other key is read. The first bad key
    // refuses the whole manifest.
    static std::unique_ptr<DataModel::StowkeeperManifest>
    ConvertToStowkeeperManifest(const Core::Json::JsonObject& json);
    // The per-machine and per-user texts of `dataBaseLocation`.
    static DataModel::RoleDependentData<QString> JsonObjectToDatabaseLocation(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::StowkeeperManifest>
    : ManifestDocumentConverterOf<&StowkeeperManifestConverters::ConvertToStowkeeperManifest> {
};

} // namespace ZolvaInstaller
