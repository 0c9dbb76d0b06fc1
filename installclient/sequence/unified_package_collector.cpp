/*
 * Turns the manifests of a list of packages into one flat list of files without duplicates, gives
 * it to the payload collector and folds each file's result back into the state of the packages
 * that need it. Start builds the list, and signals drive the rest: each checked file updates the
 * packages mapped to it and raises the count that ends the run. The destination path is the key
 * throughout, so a result must carry the same string that was listed. Finished(Success) means that
 * every file has a result, not that every package is correct. The two flags are atomic because
 * they can be set from outside the collector's thread.
 */
#include "installclient/sequence/unified_package_collector.h"

#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/sequence/package_assembly_data.h"
#include "installclient/sequence/thread_dispatch.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <list>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Whether a payload's file name, joined to the package folder, would name
// something other than a file below it: an absolute name, one that climbs
// out once cleaned, or one that names the folder itself.
bool NamesNoFileBelowFolder(const QString& name)
{
    // Cleaning resolves inner steps: "a/.." becomes "." and so names the folder itself, while
    // "a/../b.bin" becomes "b.bin", a file in it. An empty name stays empty, which the isEmpty
    // test catches.
    const QString cleaned = QDir::cleanPath(name);
    return QDir::isAbsolutePath(name) || Core::IO::ClimbsAboveBase(name) || cleaned.isEmpty() || cleaned == ".";
}

// Returns a reference into `data`, valid only as long as `data` is. Without a manifest folder of
// its own, a package has its manifest beside its payloads.
const QString& ManifestFolderOf(const PackageAssemblyData& data)
{
    return data.manifestFolder.isEmpty() ? data.payloadDirPath : data.manifestFolder;
}

} // namespace

// The files one package still waits for and those that failed. The
// required files are an ordered set with a hash, so applying all results
// stays linear in the number of files.
class UnifiedPackageCollector::UnifiedPackageFiles {
public:
    UnifiedPackageFiles(const QString& opId, const QString& objId) : opId(opId), objId(objId) {}

    void Require(const QString& path)
    {
        // A path required twice keeps one entry, because one result settles it.
        if (!required.contains(path)) {
            // List iterators stay valid while other elements come and go, so the hash can keep one
            // and the removal needs no search.
            required.insert(path, requiredOrder.insert(requiredOrder.end(), path));
        }
    }
    // A file that cannot be collected at all.
    void Fail(const QString& name) { failedFiles.append(name); }

    UnifiedPackageIntegrityStatus FileChecked(const QString& path, bool ok)
    {
        Log::LogInfo(QString("File checked '%1', status %2.").arg(path, ok ? "ok" : "invalid"));
        // A path that is not required, or already has its result, changes nothing; a repeated
        // result can neither add a second failure nor undo the first.
        if (const auto found = required.find(path); found != required.end()) {
            // The list element goes first: its iterator is stored in the hash entry that the next
            // line removes.
            requiredOrder.erase(found.value());
            required.erase(found);
            if (!ok) {
                failedFiles.append(path);
            }
        }
        return State();
    }

    UnifiedPackageIntegrityStatus State() const
    {
        // A failure outweighs files still waiting: with one of three files failed the package is
        // Incorrect at once, and it stays so because nothing is ever taken out of failedFiles.
        if (!failedFiles.isEmpty()) {
            return UnifiedPackageIntegrityStatus::Incorrect;
        }
        // A package that required nothing is Correct from the start.
        return required.isEmpty() ? UnifiedPackageIntegrityStatus::Correct : UnifiedPackageIntegrityStatus::Pending;
    }

    const QString opId;
    const QString objId;

private:
    std::list<QString> requiredOrder;
    QHash<QString, std::list<QString>::iterator> required;
    QList<QString> failedFiles;
};

UnifiedPackageCollector::UnifiedPackageCollector(Core::DownloadManager::IDownloadManager* manager)
    : payloadCollector(manager)
{
    // Registers the status under its unqualified name as well, so that queued signal arguments
    // spelled that way can be delivered.
    qRegisterMetaType<UnifiedPackageIntegrityStatus>("UnifiedPackageIntegrityStatus");
    ConnectPayloadCollector();
}

UnifiedPackageCollector::~UnifiedPackageCollector() = default;

void UnifiedPackageCollector::ConnectPayloadCollector()
{
    connect(&payloadCollector, &PayloadCollector::ChecksumVerified, this, &UnifiedPackageCollector::FileChecked);
    connect(&payloadCollector, &PayloadCollector::DownloadProgress, this, &UnifiedPackageCollector::DownloadProgress);
    connect(&payloadCollector, &PayloadCollector::FileIntegrityCheckProgress, this,
            &UnifiedPackageCollector::FileIntegrityCheckProgress);
    // This end is passed on directly, without the stop test and the file count that the slots
    // below apply.
    connect(&payloadCollector, &PayloadCollector::DownloadSuppressed, this, &UnifiedPackageCollector::Finished);
    connect(&payloadCollector, &PayloadCollector::Done, this, &UnifiedPackageCollector::PayloadCollectorDone);
    // Direct, so the flag is set in the emitting thread before the emit returns, and receivers
    // already find the collector paused.
    connect(
        &payloadCollector, &PayloadCollector::ConnectionError, this,
        [this] {
            paused = true;
            emit ConnectionError();
        },
        Qt::DirectConnection);
    connect(
        &payloadCollector, &PayloadCollector::PayloadDownloadFailed, this,
        [this](const QString& url) {
            paused = true;
            Log::LogInfo(QString("<UnifiedPackageCollector>: Payload failed file '%1'").arg(url));
            emit PayloadDownloadFailed(url);
        },
        Qt::DirectConnection);
    connect(&payloadCollector, &PayloadCollector::PayloadDownloaded, this, &IUnifiedPackageCollector::PayloadDownloaded,
            Qt::DirectConnection);
    connect(&payloadCollector, &PayloadCollector::DownloadRetryScheduled, this,
            &IUnifiedPackageCollector::DownloadRetryScheduled, Qt::DirectConnection);
    connect(&payloadCollector, &PayloadCollector::DownloadsStarted, this, &IUnifiedPackageCollector::DownloadsStarted,
            Qt::DirectConnection);
}

bool UnifiedPackageCollector::IsCancelled(const QString& text) const
{
    if (!stopped && !paused) {
        return false;
    }
    Log::LogInfo(text);
    return true;
}

void UnifiedPackageCollector::Start(const QList<PackageAssemblyData>& packages)
{
    // Only this list is emptied. The package states, the path map and the processed count would
    // carry over into a second call.
    payloads.clear();
    for (const PackageAssemblyData& data : packages) {
        auto files =
            std::make_unique<UnifiedPackageFiles>(data.id, data.manifest ? data.manifest->GetObjectId() : QString());
        // When the manifest already lies in the destination folder there is nothing to copy, so
        // neither it nor its signature is required.
        if (ManifestFolderOf(data) != data.location) {
            AppendLocalFileForProcessing(*files, data, Core::manifestFileName);
            AppendLocalFileForProcessing(*files, data, Core::Utils::Signature::GetFileName(Core::manifestFileName));
        }
        if (data.manifest) {
            ProcessPayloadsSection(*files, data);
        } else {
            // Without its manifest the package's payloads are unknown.
            Log::LogError(
                QString("<UnifiedPackageCollector>: package of operation '%1' has no manifest.").arg(data.id));
            // The name does not matter here: any entry among the failed files makes the package
            // Incorrect, which ReportListedPackages then reports.
            files->Fail(QString());
        }
        // The objects are held by pointer, so the raw pointers in packagesByFile survive both this
        // move and the growth of the vector.
        packageFiles.push_back(std::move(files));
    }
    // Counts distinct destinations: two packages of three files each that share one give 5, not 6.
    // It must be set before collection starts, since each result is compared with it.
    totalFiles = int(payloads.size());
    // After Start has returned, like every result of the payload collector.
    QMetaObject::invokeMethod(this, &UnifiedPackageCollector::ReportListedPackages, Qt::QueuedConnection);
    payloadCollector.Start(payloads);
}

void UnifiedPackageCollector::AppendForProcessing(UnifiedPackageFiles& package, const PayloadData& entry)
{
    // Must be asked before the insert below, or each destination would look known and nothing
    // would be listed for collection.
    if (!packagesByFile.contains(entry.destination)) {
        payloads.append(entry);
    }
    package.Require(entry.destination);
    // The multi-hash would store the same pair twice, and one result would then be applied to the
    // package twice.
    if (!packagesByFile.contains(entry.destination, &package)) {
        packagesByFile.insert(entry.destination, &package);
    }
    Log::LogInfo(QString("<UnifiedPackageCollector>: '%1' added for payload processing.").arg(entry.destination));
}

void UnifiedPackageCollector::AppendLocalFileForProcessing(UnifiedPackageFiles& package,
                                                           const PackageAssemblyData& data, const QString& name)
{
    // No checksum: a copy already in the cache folder is not trusted, the
    // one beside the package always replaces it.
    PayloadData entry;
    entry.localSource = Core::IO::JoinPath(ManifestFolderOf(data), name);
    entry.destination = Core::IO::JoinPath(data.location, name);
    AppendForProcessing(package, entry);
}

void UnifiedPackageCollector::ProcessPayloadsSection(UnifiedPackageFiles& package, const PackageAssemblyData& data)
{
    Log::LogInfo(QString("<UnifiedPackageCollector>: Package collecting: start payloads section processing of '%1'.")
                     .arg(package.objId));
    for (const DataModel::Payload& payload : data.manifest->GetPayloads()) {
        const QString name = payload.GetFileName();
        // A payload skipped here is not required, so its absence does not keep the package from
        // being Correct.
        if (data.forRemoval && !payload.GetCache()) {
            Log::LogInfo(
                QString("Skipping '%1', because we collect only cache data, but this payload is not cache.").arg(name));
            continue;
        }
        if (NamesNoFileBelowFolder(name)) {
            // Nothing is read or written for it: the package cannot be
            // complete.
            Log::LogError(QString("<UnifiedPackageCollector>: payload '%1' of '%2' names no file below the package "
                                  "folder; the package is incorrect.")
                              .arg(name, package.objId));
            package.Fail(name);
            // The other payloads are still listed and collected, although the package can no
            // longer become Correct.
            continue;
        }
        PayloadData entry;
        entry.url = payload.GetUrl();
        entry.size = payload.GetSize();
        entry.destination = Core::IO::JoinPath(data.location, name);
        Log::LogInfo(QString("Payload '%1' to '%2'.").arg(name, data.location));
        const QString candidate = Core::IO::JoinPath(data.payloadDirPath, name);
        // Set even when no such file exists now, whereas localSource is set only for a file that
        // is there.
        entry.localCandidate = candidate;
        if (QFileInfo::exists(candidate)) {
            entry.localSource = candidate;
            Log::LogInfo(QString("<UnifiedPackageCollector>: payload local source '%1'.").arg(candidate));
        }
        // What is collected is installed, extracted or run: without a
        // checksum from the signed manifest nothing could tell the payload
        // from another file put in its place, so the package cannot be used.
        const QList<DataModel::CheckSum> checksums = payload.GetCheckSums();
        if (checksums.isEmpty()) {
            Log::LogUserInterfaceError(QString("Failed to validate integrity of payload %1 of %2, checksum is "
                                               "incorrect or file is missing: its manifest lists no checksum.")
                                           .arg(name, package.objId));
            package.Fail(name);
            continue;
        }
        // One checksum of the list goes with the entry; the empty list was turned away above.
        const DataModel::CheckSum& chosen = Core::Utils::GetChecksumToVerify(checksums);
        entry.algorithm = chosen.GetAlgorithm();
        entry.checksum = chosen.GetValue();
        AppendForProcessing(package, entry);
    }
}

void UnifiedPackageCollector::ReportListedPackages()
{
    // A stop can arrive between Start and this queued call.
    if (stopped) {
        return;
    }
    for (const auto& package : packageFiles) {
        if (package->State() != UnifiedPackageIntegrityStatus::Pending) {
            Report(*package);
            if (stopped) {
                return;
            }
        }
    }
    // Without files no result will ever arrive to complete the count in FileChecked, so the end
    // has to be reported here.
    if (totalFiles == 0) {
        Log::LogInfo("<UnifiedPackageCollector>: no files to collect.");
        emit Finished(ExecutionStatus::Success);
    }
}

void UnifiedPackageCollector::Report(const UnifiedPackageFiles& package)
{
    // Receivers connected directly run inside this emit and may call Stop, which is why the
    // callers test the flag again afterwards.
    emit UnifiedPackageProcessed(package.opId, package.objId, package.State());
}

void UnifiedPackageCollector::FileChecked(const QString& path, bool ok)
{
    if (stopped) {
        Log::LogInfo("<UnifiedPackageCollector::FileChecked>: cancelled.");
        return;
    }
    Log::LogInfo(QString("<UnifiedPackageCollector>: '%1' is checked. Ok - %2.").arg(path, ok ? "true" : "false"));
    // Most recently added first.
    for (UnifiedPackageFiles* package : packagesByFile.values(path)) {
        // A package that is already Incorrect is reported again with each later file: if the first
        // of two files fails and the second passes, both results report Incorrect.
        if (package->FileChecked(path, ok) != UnifiedPackageIntegrityStatus::Pending) {
            Report(*package);
            // A receiver may stop collection; then nothing more is reported.
            if (stopped) {
                return;
            }
        }
    }
    // Outside the loop, so a file shared by several packages counts once, as it does in
    // totalFiles.
    ++processedFiles;
    Log::LogInfo(
        QString("<UnifiedPackageCollector>: %1 files of %2 are processed.").arg(processedFiles).arg(totalFiles));
    // Tested after the package reports, so the last package's status is sent before the end.
    if (processedFiles >= totalFiles) {
        emit Finished(ExecutionStatus::Success);
    }
}

void UnifiedPackageCollector::PayloadCollectorDone(ExecutionStatus status)
{
    // Success is counted here file by file, Cancel comes from a stop; Fail
    // means a bad cached file could not be removed for a new download.
    if (status != ExecutionStatus::Fail || stopped) {
        return;
    }
    Log::LogError("<UnifiedPackageCollector>: payload collection failed.");
    emit Finished(ExecutionStatus::Fail);
}

void UnifiedPackageCollector::Stop()
{
    Log::LogInfo("<UnifiedPackageCollector>: stop.");
    // The exchange lets exactly one caller through to end the payload collector, even when two
    // threads stop at the same moment.
    if (stopped.exchange(true)) {
        Log::LogWarning("<UnifiedPackageCollector>: can not stop, collecting is already cancelled");
    } else {
        // Also when paused: the download waiting for a resume ends too.
        payloadCollector.Stop();
    }
    // Outside the branch, so a repeated stop is answered with Cancel too. From another thread the
    // signal is queued and comes after this call may have returned.
    RunInThreadOf(this, [this] { emit Finished(ExecutionStatus::Cancel); });
}

void UnifiedPackageCollector::Resume()
{
    RunInThreadOf(this, [this] { ResumeHere(); });
}

void UnifiedPackageCollector::ResumeHere()
{
    Log::LogInfo("<UnifiedPackageCollector>: resume.");
    // A request without a preceding pause or stop is dropped, so the payload collector is not
    // resumed in the middle of its work.
    if (!paused && !stopped) {
        Log::LogWarning("<UnifiedPackageCollector>: can not resume, collecting is not stopped");
        return;
    }
    payloadCollector.Resume();
    paused = false;
}

} // namespace ZolvaInstaller::InstallClient
