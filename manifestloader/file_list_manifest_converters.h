#pragma once

#include "manifestloader/manifest_converters.h"
#include "manifestloader/manifest_file_loading.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class FileListManifest;
}

// The file list of a unified-package archive ("filelist.json"): every file
// with its checksums, and the folder mapping.
//
// Loaded with ManifestLoader::FromFileChecked<DataModel::FileListManifest>(path)
// (the detached signature "<path>.sig" verified first) or, unverified, with
// FromFile. File names are stored as written; the code that joins them to a
// folder checks that they stay inside it.
class FileListManifestConverters : public virtual ManifestConverters {
public:
    // The header with type "filelistmanifest", then `files`, read only when
    // it is an array: each element must be an object; one without
    // `fileName` is skipped whole, silently; the others become files in
    // document order (repeats kept) with the checksums under `sha256`,
    // `sha384` and `sha512`, in that order. Then `folderMapping`, read only
    // when it is an object: each member whose name and text value are both
    // non-empty becomes a mapping (a repeated name keeps its first value,
    // with a warning). Values of the wrong JSON type and malformed checksums
    // refuse the whole manifest.
    static std::unique_ptr<DataModel::FileListManifest> ConvertToFileListManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::FileListManifest>
    : ManifestDocumentConverterOf<&FileListManifestConverters::ConvertToFileListManifest> {
};

} // namespace ZolvaInstaller
