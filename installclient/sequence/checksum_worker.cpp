#include "installclient/sequence/checksum_worker.h"

#include "core/core_exception.h"
#include "core/io/durable_writes.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/shared_file_copy.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "downloadmanager/download_failure_text.h"
#include "installclient/package/payload_copies_ahead.h"
#include "installclient/sequence/payload_data.h"

#include <QFileInfo>
#include <QThread>

#include <exception>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

bool InterruptionRequested(const char* check)
{
    if (!QThread::currentThread()->isInterruptionRequested()) {
        return false;
    }
    Log::LogInfo(QString("<ChecksumWorker::%1>: interruption is requested. Skipping check.").arg(check));
    return true;
}

// Whether the file matches the entry's checksum; a file that cannot be
// hashed does not.
bool MatchesChecksum(const QString& path, const PayloadData& payload)
{
    QString reason;
    try {
        return Core::Utils::VerifyFileChecksum(path, payload.algorithm, payload.checksum);
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
    } catch (const std::exception& exception) {
        reason = QString::fromLocal8Bit(exception.what());
    }
    Log::LogError(
        QString("<ChecksumWorker>: exception occured during verifying of checksum of '%1': '%2'").arg(path, reason));
    return false;
}

void RecordIntegrityError(const QString& path)
{
    Log::LogUserInterfaceError(QString("Integrity check failed.\nChecksum of file %1 is not correct.").arg(path));
}

// Where a downloaded file that does not match came from and how much of it
// arrived: the server sent other bytes than the package was signed with.
void RecordDownloadedMismatch(const PayloadData& payload)
{
    Log::LogUserInterfaceError(Core::DownloadManager::OtherBytesArrivedText(
        QFileInfo(payload.destination).fileName(), payload.url, QFileInfo(payload.destination).size(), payload.size));
}

// Takes the destination from its local copy; false when the copy fails,
// with the reason in `reason`. The copy is noted in `durable`, for the
// caller to sync once the result is out: the download folder's files are
// checked before each use.
bool CopyLocalSource(const PayloadData& payload, Core::IO::DurableWrites& durable, QString& reason)
{
    Log::LogInfo(QString("<ChecksumWorker>: Correct local source file is found: '%1'. Copying it to '%2'.")
                     .arg(payload.localSource, payload.destination));
    // A local copy that is the destination itself (the package's files
    // already lie in its cache folder) is not copied over itself.
    if (Core::IO::IsSameFile(payload.localSource, payload.destination)) {
        Log::LogInfo(
            QString("<ChecksumWorker>: '%1' is its own local source; nothing to copy.").arg(payload.destination));
        return true;
    }
    // The copy made while the free disk space was counted, when the file
    // it was made of is still the one verified just now.
    if (PayloadCopiesAhead::OfThisRun().Place(payload.localSource, payload.destination, durable)) {
        return true;
    }
    try {
        // The local copy was verified just now; when the system can give the
        // destination the same content without copying it, it does.
        Core::IO::PlaceSharedCopy(payload.localSource, payload.destination, durable);
        return true;
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
    } catch (const std::exception& exception) {
        reason = QString::fromLocal8Bit(exception.what());
    }
    if (reason.isEmpty()) {
        reason = QStringLiteral("the copy failed");
    }
    Log::LogError(QString("File copy error. '%1'.").arg(reason));
    return false;
}

// Deletes a downloaded file that failed its check. The file is reported
// false either way; a file that stays is named in an error line.
void RemoveIncorrectFile(const QString& path)
{
    Log::LogInfo(QString("Removing incorrect file %1").arg(path));
    QString reason;
    try {
        Core::IO::RemoveFile(path);
        return;
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
    } catch (const std::exception& exception) {
        reason = QString::fromLocal8Bit(exception.what());
    }
    Log::LogError(QString("<ChecksumWorker>: incorrect file '%1' cannot be removed: '%2'").arg(path, reason));
}

} // namespace

ChecksumWorker::ChecksumWorker()
{
    RegisterPayloadDataMetaType();
}

void ChecksumWorker::VerifyExisting(const PayloadData& payload)
{
    if (InterruptionRequested("VerifyExisting")) {
        return;
    }
    bool ok = false;
    Core::IO::DurableWrites copied;
    // Why the verified local copy could not be copied, when it could not.
    QString copyFailure;
    if (QFileInfo::exists(payload.destination)) {
        Log::LogInfo(QString("<ChecksumWorker>: Verifying checksum of '%1'.").arg(payload.destination));
        // An existing destination without checksum is not trusted.
        ok = !payload.checksum.isEmpty() && MatchesChecksum(payload.destination, payload);
    }
    if (!ok) {
        Log::LogInfo(
            QString(
                "<ChecksumWorker>: Destination '%1' does not exist or checksum is incorrect. Check local source '%2'.")
                .arg(payload.destination, payload.localSource));
        if (QFileInfo::exists(payload.localSource)) {
            Log::LogInfo(QString("<ChecksumWorker>: local source is found '%1', expected checksum '%2'.")
                             .arg(payload.localSource, payload.checksum));
            if (payload.checksum.isEmpty() || MatchesChecksum(payload.localSource, payload)) {
                ok = CopyLocalSource(payload, copied, copyFailure);
            }
        }
    }
    Log::LogInfo(QString("<ChecksumWorker>: checksum of '%1' is verified. Correct: %2.")
                     .arg(payload.destination, ok ? "yes" : "no"));
    if (!ok && !copyFailure.isEmpty()) {
        // The local copy was right; writing its copy failed (a full volume,
        // say): no checksum is to blame.
        Log::LogUserInterfaceError(CopyFailedError(payload, copyFailure));
    } else if (!ok && !QFileInfo::exists(payload.destination) &&
               (payload.localSource.isEmpty() || !QFileInfo::exists(payload.localSource))) {
        // Found nowhere: missing, which no checksum can be blamed for.
        Log::LogUserInterfaceError(MissingPayloadError(payload));
    } else if (!ok) {
        // The file that was there and did not match: the local copy when
        // the destination was not there.
        RecordIntegrityError(QFileInfo::exists(payload.destination) || payload.localSource.isEmpty()
                                 ? payload.destination
                                 : payload.localSource);
    }
    emit ExistingFileVerificationCompleted(payload.url, payload.destination, ok);
    // The copy is in place and its result is out: the back end can start
    // on it while its data goes to the disk. A copy without a checksum (a
    // manifest or its signature) is made again by every run, as above, and
    // checked by its signature wherever it is read: a power cut that takes
    // it costs nothing, so it is not waited for.
    if (!payload.checksum.isEmpty()) {
        copied.Commit();
    }
}

void ChecksumWorker::VerifyDownloaded(const PayloadData& payload)
{
    if (InterruptionRequested("VerifyDownloaded")) {
        return;
    }
    if (!QFileInfo::exists(payload.destination)) {
        emit ChecksumVerified(payload.destination, false);
        return;
    }
    Log::LogInfo(QString("<ChecksumWorker>: verifying checksum of '%1'.").arg(payload.destination));
    // A download hashed as it arrived is judged by that digest, without
    // reading the file again.
    const bool arrivedHashed =
        payload.algorithm == Core::ChecksumAlgorithm::Sha256 && !payload.downloadedSha256.isEmpty();
    const bool ok = payload.checksum.isEmpty() ||
                    (arrivedHashed ? Core::Utils::VerifyArrivedDigest(payload.destination, payload.downloadedSha256,
                                                                      payload.checksum)
                                   : MatchesChecksum(payload.destination, payload));
    if (!ok) {
        RecordIntegrityError(payload.destination);
        if (!payload.url.isEmpty()) {
            RecordDownloadedMismatch(payload);
        }
        RemoveIncorrectFile(payload.destination);
    }
    emit ChecksumVerified(payload.destination, ok);
    Log::LogInfo(QString("<ChecksumWorker>: verifying checksum - done. Result: %1.").arg(ok ? "correct" : "incorrect"));
}

} // namespace ZolvaInstaller::InstallClient
