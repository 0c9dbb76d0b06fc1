#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class CheckSum;
class ContentManifest;
} // namespace DataModel

// A content manifest together with every content manifest it includes,
// directly or through others, read from files.
class ContentManifestTree {
public:
    // Loads the content manifest at `path` with the checksum form of the
    // entry points (an empty list: the signature form), then, depth first in
    // document order, each content manifest that its `includes` name: from
    // the file named by the reference's first payload, in the folder of the
    // including file, verified with that payload's checksums (none: the
    // signature). Channel references are not followed. A file reached again
    // through another branch is not loaded twice. Returns the root first,
    // then the others in the order they were loaded.
    //
    // Includes that lead back to a manifest still being loaded (directly, in
    // a cycle, or through links to the same file) throw
    // ManifestSchemaException "Content Manifest JSON includes itself:
    // root.json -> a.json -> root.json." (the file names in the order of the
    // chain); a content reference without payloads throws
    // ManifestSchemaException "Content Manifest reference '<id>' names no
    // file.". What loading a file throws passes unchanged.
    static QList<std::shared_ptr<DataModel::ContentManifest>> Load(const QString& path,
                                                                   const QList<DataModel::CheckSum>& checksums);
};

} // namespace ZolvaInstaller
