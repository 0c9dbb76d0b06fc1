/*
 * Loads a manifest file on first use and keeps the parsed document, so later calls return the same
 * pointer. Plain and verified loads alike go through LoadOnce, which counts successes per thread,
 * logs core exceptions and rethrows them as one type. The verified holder puts a fetch step before
 * the read: FetchFiles accepts the files lying in the package or gets them through the file
 * receiver, and may change the path that the read then uses.
 */
#include "installclient/package/manifest_wrapper.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/channel_manifest.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/i_file_receiver.h"
#include "manifestloader/manifest_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

ManifestReadCounters& ThreadManifestReadCounters()
{
    thread_local ManifestReadCounters counters;
    return counters;
}

namespace {

template <class T>
void CountRead()
{
    ManifestReadCounters& counters = ThreadManifestReadCounters();
    if constexpr (std::is_same_v<T, DataModel::ContentManifest>) {
        ++counters.contentManifests;
    } else if constexpr (std::is_same_v<T, DataModel::UnifiedPackageManifest>) {
        ++counters.unifiedPackageManifests;
    } else {
        ++counters.otherManifests;
    }
}

} // namespace

template <class T>
UnsafeManifestWrapper<T>::UnsafeManifestWrapper(const QString& path)
    : filePath(QFileInfo(path).absoluteFilePath()), directory(QFileInfo(path).absolutePath())
{
}

// Defined here, where T is a complete type: the unique_ptr member needs that to delete the
// document, and the header only forward-declares the manifests.
template <class T>
UnsafeManifestWrapper<T>::~UnsafeManifestWrapper() = default;

template <class T>
template <class Load>
T* UnsafeManifestWrapper<T>::LoadOnce(Load&& load)
{
    if (document) {
        return document.get();
    }
    try {
        // Assigned only after load returns, so a load that throws leaves the holder empty and is
        // not counted.
        document = load();
        CountRead<T>();
    } catch (const Core::CoreException& exception) {
        Core::Log::LogWarning(QString("<ManifestWrapper>: Can not load manifest '%1', with error: '%2'")
                                  .arg(filePath, exception.GetReason()));
        // One plain type for every failure: callers tell them apart by the text.
        throw Core::CoreException(exception.GetReason());
    }
    return document.get();
}

template <class T>
T* UnsafeManifestWrapper<T>::GetManifest()
{
    return LoadOnce([this] { return ManifestLoader::FromFile<T>(filePath); });
}

template <class T>
ManifestWrapper<T>::ManifestWrapper(const ManifestIntegrityData& integrity)
    : UnsafeManifestWrapper<T>(integrity.manifestPath), integrity(integrity)
{
}

template <class T>
void UnsafeManifestWrapper<T>::ReadFrom(const QString& path)
{
    // The directory is left as it was, because FetchFiles hands it to the receiver as the
    // package's folder.
    filePath = QFileInfo(path).absoluteFilePath();
}

namespace {

bool IsPresentAndAccepted(const QString& path, const QList<DataModel::CheckSum>& checkSums)
{
    return QFileInfo(path).isFile() && Core::Utils::VerifyFileChecksum(path, checkSums);
}

// A file of the package that passes is taken into the fetch folder as it
// is; one that does not is fetched there.
void TakeAlong(const QString& inPackage, const QString& copy, const QList<DataModel::CheckSum>& checkSums)
{
    // QFile::copy does not overwrite, and a copy already lying there is kept without a look at its
    // content. When nothing is copied no error is raised; the ReceiveFile calls that follow deal
    // with the file.
    if (!QFileInfo::exists(copy) && IsPresentAndAccepted(inPackage, checkSums) && QFile::copy(inPackage, copy)) {
        Core::Log::LogInfo(QString("'%1' is taken along to '%2'.").arg(inPackage, copy));
    }
}

} // namespace

template <class T>
void ManifestWrapper<T>::FetchFiles()
{
    const QString inPackage = this->GetFilePath();
    const bool signatureListed = !integrity.signatureUrl.isEmpty() && !integrity.signatureCheckSums.isEmpty();
    const QString signatureInPackage = Core::Utils::Signature::GetFileName(inPackage);
    if (IsPresentAndAccepted(inPackage, integrity.manifestCheckSums) &&
        (!signatureListed || IsPresentAndAccepted(signatureInPackage, integrity.signatureCheckSums))) {
        return;
    }
    // After a failed load the file path may already point into the fetch folder while the
    // directory is still the package's. If /p/m.json was directed to /f, the next run asks for /p
    // again; given /f once more, path equals inPackage and nothing is taken along.
    const QString folder = fileReceiver->FetchFolderFor(this->GetDirectory());
    if (folder.isEmpty()) {
        throw Core::CoreException(
            QString("Failed to load manifest file.\nUnable to obtain manifest file %1.").arg(inPackage));
    }
    const QString path = QDir(folder).filePath(QFileInfo(inPackage).fileName());
    if (path != inPackage) {
        TakeAlong(signatureInPackage, Core::Utils::Signature::GetFileName(path), integrity.signatureCheckSums);
        TakeAlong(inPackage, path, integrity.manifestCheckSums);
        // Switched before anything is received, so a failure below is logged by LoadOnce with the
        // path in the fetch folder.
        this->ReadFrom(path);
    }
    if (!integrity.signatureUrl.isEmpty() && !integrity.signatureCheckSums.isEmpty() &&
        !fileReceiver->ReceiveFile(Core::Utils::Signature::GetFileName(path), integrity.signatureUrl,
                                   integrity.signatureCheckSums, integrity.signatureSize)) {
        throw Core::CoreException(
            QString("Signature verification failed.\nUnable to obtain signature file for manifest %1.").arg(path));
    }
    if (!fileReceiver->ReceiveFile(path, integrity.manifestUrl, integrity.manifestCheckSums, integrity.manifestSize)) {
        throw Core::CoreException(QString("Failed to load manifest file.\nUnable to obtain manifest file %1.").arg(path));
    }
}

template <class T>
T* ManifestWrapper<T>::GetManifest()
{
    // Fetching runs inside the load, so its failures get the same warning and exception type, and
    // a held document skips it. The path is read after FetchFiles, which may have changed it.
    return this->LoadOnce([this] {
        if (fileReceiver) {
            FetchFiles();
        }
        return ManifestLoader::FromFileChecked<T>(this->GetFilePath(), integrity.manifestCheckSums);
    });
}

template <class T>
T* ManifestWrapper<T>::GetOfflineManifest()
    requires std::is_same_v<T, DataModel::UnifiedPackageManifest>
{
    // Leaves the receiver unused even if one is set. The document is shared with GetManifest, so
    // whichever of the two loads first settles what both return.
    return this->LoadOnce([this] { return ManifestLoader::FromFileChecked<T>(this->GetFilePath()); });
}

// The template bodies are visible only here, so a type used elsewhere needs its line in this list
// as well as the extern one in the header, or linking fails. GetOfflineManifest is instantiated
// only where its constraint holds.
template class UnsafeManifestWrapper<DataModel::StateManifest>;
template class UnsafeManifestWrapper<DataModel::DownloadConfigurationManifest>;
template class UnsafeManifestWrapper<DataModel::UnifiedPackageManifest>;
template class UnsafeManifestWrapper<DataModel::ContentManifest>;
template class UnsafeManifestWrapper<DataModel::PackageManifest>;
template class UnsafeManifestWrapper<DataModel::ChannelManifest>;
template class ManifestWrapper<DataModel::UnifiedPackageManifest>;
template class ManifestWrapper<DataModel::ContentManifest>;
template class ManifestWrapper<DataModel::PackageManifest>;
template class ManifestWrapper<DataModel::ChannelManifest>;

}  // namespace ZolvaInstaller::InstallClient
