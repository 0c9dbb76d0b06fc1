#pragma once

#include "installclient/package/manifest_integrity_data.h"

#include <QString>

#include <memory>
#include <type_traits>

namespace ZolvaInstaller::DataModel {
class ChannelManifest;
class ContentManifest;
class DownloadConfigurationManifest;
class PackageManifest;
class StateManifest;
class UnifiedPackageManifest;
}  // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::InstallClient {

class IFileReceiver;

// How many documents the holders of the calling thread have read from disk
// (each a parse and, for the verified holders, a check), by kind. Scaling
// checks compare them before and after; nothing else reads them.
struct ManifestReadCounters {
    qint64 contentManifests = 0;
    qint64 unifiedPackageManifests = 0;
    qint64 otherManifests = 0;
};
ManifestReadCounters& ThreadManifestReadCounters();

// A manifest file and the document read from it on first use and kept from
// then on: later calls touch no file and repeat no check. No integrity check:
// only for the files the installer writes itself (state and download
// configuration manifests). Failures are a Core::CoreException carrying the
// loader's reason, after one "<ManifestWrapper>: Can not load manifest ..."
// warning; the holder then stays empty and the next call tries again.
template <class T>
class UnsafeManifestWrapper {
public:
    // No file is touched; the file may not exist yet.
    explicit UnsafeManifestWrapper(const QString& path);
    ~UnsafeManifestWrapper();
    UnsafeManifestWrapper(const UnsafeManifestWrapper&) = delete;
    UnsafeManifestWrapper& operator=(const UnsafeManifestWrapper&) = delete;

    // The document; never null (throws instead).
    T* GetManifest();

    // Absolute path of the file the document is read from, and of the folder
    // it belongs to. The two differ only for a file that a verified holder
    // had to fetch into a folder of its file receiver's own: the folder
    // stays the package's, where the payloads beside the manifest lie.
    const QString& GetFilePath() const { return filePath; }
    const QString& GetDirectory() const { return directory; }
    bool IsLoaded() const { return document != nullptr; }

protected:
    // From now on the document is read from `path` (made absolute).
    void ReadFrom(const QString& path);

    // Runs `load` unless a document is held, keeps what it returns and turns
    // its core exceptions into the holder's.
    template <class Load>
    T* LoadOnce(Load&& load);

private:
    QString filePath;
    QString directory;
    std::unique_ptr<T> document;
};

// A holder that hands out only verified documents: the file must match one
// of the listed checksums or, when none is listed, carry a valid detached
// signature ("<file>.sig"). With a file receiver, a missing or damaged
// signature file and manifest file are fetched first (the signature first),
// into the folder the receiver gives for the file's folder
// (IFileReceiver::FetchFolderFor); when that is not the file's own folder,
// the copies there that pass are taken along and the document is read from
// that folder from then on.
template <class T>
class ManifestWrapper : public UnsafeManifestWrapper<T> {
public:
    explicit ManifestWrapper(const ManifestIntegrityData& integrity);

    // Hides the unverified form.
    T* GetManifest();
    // The local copy verified by its detached signature alone; nothing is
    // fetched, no checksum is asked. Only for unified-package manifests.
    T* GetOfflineManifest()
        requires std::is_same_v<T, DataModel::UnifiedPackageManifest>;

    // Not owned; used from the next load on.
    void SetFileReceiver(IFileReceiver* receiver) { fileReceiver = receiver; }
    IFileReceiver* GetFileReceiver() const { return fileReceiver; }
    const ManifestIntegrityData& GetIntegrityData() const { return integrity; }

private:
    void FetchFiles();

    ManifestIntegrityData integrity;
    IFileReceiver* fileReceiver = nullptr;
};

extern template class UnsafeManifestWrapper<DataModel::StateManifest>;
extern template class UnsafeManifestWrapper<DataModel::DownloadConfigurationManifest>;
extern template class UnsafeManifestWrapper<DataModel::UnifiedPackageManifest>;
extern template class UnsafeManifestWrapper<DataModel::ContentManifest>;
extern template class UnsafeManifestWrapper<DataModel::PackageManifest>;
extern template class UnsafeManifestWrapper<DataModel::ChannelManifest>;
extern template class ManifestWrapper<DataModel::UnifiedPackageManifest>;
extern template class ManifestWrapper<DataModel::ContentManifest>;
extern template class ManifestWrapper<DataModel::PackageManifest>;
extern template class ManifestWrapper<DataModel::ChannelManifest>;

}  // namespace ZolvaInstaller::InstallClient
