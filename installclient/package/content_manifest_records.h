#pragma once

#include "installclient/engine/object_index.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/manifest_integrity_data.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class ContentManifest;
class ManifestReference;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::InstallClient {

// A content manifest as an including manifest names it: where it lies, where
// it can be fetched, the checksums it must match (none: its signature
// decides) and its listed size.
struct ContentInclude {
    QString path;
    QString url;
    QList<DataModel::CheckSum> checkSums;
    quint64 size = 0;
};

// One unified package entry of a content manifest, as its node is made.
struct ContentEntry {
    ObjectIndex index;
    QString objectId;
    ManifestIntegrityData integrity;
    SignedFileSize sizes;
};

// What a content manifest gives the package: its includes and its entries.
struct ContentRecord {
    QString path;
    // Where its bytes were read: `path`, or the copy fetched for it into a
    // folder of the file receiver's own.
    QString source;
    // The checksums they were checked against (none: the signature decided).
    QList<DataModel::CheckSum> checkSums;
    QString objectId;
    QString folder;
    QList<ContentInclude> includes;
    QList<ContentEntry> entries;
};

// What tells a file apart from a changed one: its size, its modification
// time and its status-change time (which no one can set back by hand).
struct FileState {
    qint64 size = -1;
    QDateTime modified;
    QDateTime statusChanged;

    static FileState Of(const QString& path);
    friend bool operator==(const FileState&, const FileState&) = default;
};

// A record together with the state its file had just before it was read and
// the checksums it was checked against.
struct VerifiedContentRecord {
    ContentRecord record;
    FileState file;
    QList<DataModel::CheckSum> checkSums;

    // True when the file is still in that state and expected with the same
    // checksums.
    bool StillMatches(const ContentInclude& include) const;
};

// The content-manifest includes among `references`, in order (other types
// are skipped), each payload one include with its name joined to `folder`.
// A name that would leave the folder throws Core::MalformedPackageException
// naming the reference.
QList<ContentInclude> ContentIncludesOf(const QList<std::shared_ptr<DataModel::ManifestReference>>& references,
                                        const QString& folder);

// The record of a loaded content manifest lying at `path`. An entry whose
// payloads name no component manifest throws Core::InvalidOperationException
// "<LoadContent>: Missing manifest.json in package payloads in content
// manifest."; a manifest or signature name that would leave the folder
// throws Core::MalformedPackageException naming the entry.
ContentRecord ContentRecordOf(const DataModel::ContentManifest& manifest, const QString& path);

// The file's identity: links resolved where the file exists, else its
// cleaned absolute path.
QString FileIdentity(const QString& path);

} // namespace ZolvaInstaller::InstallClient
