// The second half of the update checker: downloading, verifying and
// unpacking a recorded update's bootstrapper, and starting it.
#include "installclient/update/product_update_checker.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/commandline/command_line_option_names.h"
#include "core/commandline/credential_mask.h"
#include "core/commandline/handed_over_options.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/checked_payload.h"
#include "core/utils/platform_info.h"
#include "core/utils/signature_check.h"
#include "core/utils/single_instance.h"
#include "core/utils/verified_program.h"
#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "downloadmanager/reply_request_file.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"
#include "manifestloader/manifest_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::DownloadManager::Job;
using Core::DownloadManager::NetResponse;
using Core::DownloadManager::ReplyJobsDownload;
using Core::DownloadManager::ReplyRequestFile;

namespace {

// What a bootstrapper archive may weigh beyond its listed size, at least.
constexpr qint64 archiveSizeMargin = 64 * 1024;
// The limit for an archive whose size is not listed.
constexpr qint64 unlistedArchiveLimit = 512ll * 1024 * 1024;

// How long the bootstrapper's archive may be: its listed size and an eighth
// more (at least the margin), so that a server cannot fill the disk with
// what the checksum would refuse only at the end.
qint64 ArchiveLimit(qint64 listedSize)
{
    return listedSize > 0 ? listedSize + std::max(listedSize / 8, archiveSizeMargin) : unlistedArchiveLimit;
}

// Something (a dangling link included) is at the path.
bool PathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first link below `folder` (links are not followed) whose target is
// not inside the folder, or leads nowhere; empty when there is none. What is
// written into the unpacked bundle (the package manifest) and what is
// started from it must stay in the private folder.
QString LinkLeavingFolder(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo entry(path);
        if (!entry.isSymLink()) {
            continue;
        }
        const QString target = entry.canonicalFilePath();
        if (root.isEmpty() || target.isEmpty() || !(target == root || target.startsWith(root + '/'))) {
            return path;
        }
    }
    return QString();
}

constexpr const char* archiveNotReceivedText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[UpdateArchiveNotReceived|File[%1]|Address[%2]]");
constexpr const char* archiveUnusableText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[UpdateArchiveUnusable|File[%1]|Address[%2]|Reason[%3]]");

// The archive's address as it was asked for (replacements applied).
QString AskedAddress(const ManifestData& archive)
{
    return Core::DownloadManager::UrlForLog(Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(archive.url));
}

// The archive handler's reason without the call and its return code that
// precede it ("extract::archive_read_open_filename failed with: -30;
// Unrecognized archive format" gives "Unrecognized archive format").
QString HandlerReason(const QString& message)
{
    static const QRegularExpression call(R"(^\S+ failed with: -?\d+; (.+)$)");
    const QRegularExpressionMatch match = call.match(message);
    if (match.hasMatch()) {
        return match.captured(1);
    }
    return message.isEmpty() ? QString("the archive handler gives no reason") : message;
}

void TellArchiveUnusable(const ManifestData& archive, const QString& reason)
{
    Log::LogUserInterfaceError(Core::UserVisibleStringsBase::Translate(archiveUnusableText)
                                   .arg(QFileInfo(archive.ManifestFile()).fileName(), AskedAddress(archive), reason));
}

void RemoveArchive(const QString& archiveFile, const char* warning)
{
    try {
        Core::IO::RemoveFile(archiveFile);
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString(warning).arg(exception.GetReason()));
    }
}

// The executable the signed bootstrapper manifest lists under its file name,
// opened and checked once: what starts is the file that was checked, never
// what the path names by then. Null, logged, when it is not listed or does
// not match.
std::shared_ptr<const Core::Utils::VerifiedProgram> ListedExecutable(const DataModel::BootstrapperManifest& manifest,
                                                                     const QString& executable)
{
    const QFileInfo info(executable);
    if (info.isSymLink() || !info.isFile()) {
        Log::LogError(QString("<ProductUpdateChecker::InstallUpdate> '%1' is not a regular file.").arg(executable));
        return nullptr;
    }
    for (const DataModel::Payload& payload : manifest.GetPayloads()) {
        if (payload.GetFileName() != info.fileName()) {
            continue;
        }
        if (payload.GetCheckSums().isEmpty()) {
            Log::LogError(QString("<ProductUpdateChecker::InstallUpdate> the bootstrapper manifest lists no checksum "
                                  "for '%1'.")
                              .arg(info.fileName()));
            return nullptr;
        }
        return Core::Utils::VerifiedProgram::Open(executable, payload.GetCheckSums());
    }
    Log::LogError(QString("<ProductUpdateChecker::InstallUpdate> the bootstrapper manifest has no payload '%1'.")
                      .arg(info.fileName()));
    return nullptr;
}

} // namespace

void ProductUpdateChecker::FailUpdateDownload()
{
    emit ProductUpdateDownloadFinished(ExecutionStatus::Fail);
}

void ProductUpdateChecker::DownloadUpdate(Index index)
{
    if (cancelRequested) {
        Log::LogInfo("<ProductUpdateChecker::DownloadUpdate> cancellation requested.");
        return;
    }
    if (Core::Utils::IsInternetSuppressed()) {
        const QString text("<ProductUpdateChecker> Update download has been cancelled due to Internet connection is "
                           "suppressed");
        Log::Instance().Message(Log::info, true, text);
        Log::Instance().Message(Log::info, false, text);
        FailUpdateDownload();
        return;
    }
    if (updateLaunched) {
        Log::LogWarning("<ProductUpdateChecker::DownloadUpdate> product update is already launched.");
        return;
    }
    updateLaunched = true;
    updatingProduct = index;

    const auto& [id, version, language] = index;
    Product* product = products ? products->FindObject(id, version, language) : nullptr;
    if (!product) {
        Log::LogWarning("<ProductUpdateChecker::DownloadUpdate> Requested an update for non-existing product.");
        FailUpdateDownload();
        return;
    }
    const QString productId = product->GetProductManifest()->GetObjectId();
    const auto recorded = productUpdates.constFind(index);
    if (recorded == productUpdates.cend()) {
        Log::LogWarning(
            QString("<ProductUpdateChecker::DownloadUpdate> Requested an update for product '%1', but there is no one.")
                .arg(productId));
        FailUpdateDownload();
        return;
    }
    Log::LogInfo(QString("<ProductUpdateChecker::DownloadUpdate> Starting update for product '%1'").arg(productId));
    const Index update = recorded->first;
    const ManifestData archive = recorded->second;
    const QString archiveFile = archive.ManifestFile();
    // Whatever the archive holds is started later: an archive that nothing
    // can verify is not fetched at all.
    if (archive.checkSums.isEmpty()) {
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> bootstrapper's archive '%1' has no checksum to "
                              "verify it, not downloading it.")
                          .arg(archive.url));
        FailUpdateDownload();
        return;
    }

    if (!PrepareUpdateDirectory()) {
        FailUpdateDownload();
        return;
    }

    // Told before the download can end.
    emit FetchStarted(archive.url);
    updateDownload = downloadManager->GetFileAsync(Job{archive.url, archiveFile}, true);
    if (!updateDownload) {
        emit FetchEnded(archive.url);
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> download failed with response code '%1'.")
                          .arg(int(Core::DownloadManager::RC_ERROR)));
        FailUpdateDownload();
        return;
    }
    ReplyRequestFile* handle = updateDownload.data();
    const qint64 limit = ArchiveLimit(archive.size);
    Log::LogInfo(QString("<ProductUpdateChecker::DownloadUpdate> the archive may have up to %1 bytes and must gain %2 "
                         "bytes every %3 ms")
                     .arg(limit)
                     .arg(updatePaceBytes)
                     .arg(updatePaceWindowMs));
    handle->SetBounds({limit, updatePaceBytes, updatePaceWindowMs});
    updateProgressConnection =
        connect(handle, &ReplyRequestFile::progress, this,
                [this](qulonglong received, qulonglong total) { emit DownloadProgress(received, total, 0); });
    updateFinishedConnection = connect(
        handle, &ReplyRequestFile::finished, handle,
        [this, update, archive, archiveFile](NetResponse response) {
            UpdateDownloadFinished(update, archive, archiveFile, response);
        },
        Qt::DirectConnection);
    connect(handle, &ReplyRequestFile::finished, handle, &QObject::deleteLater);
}

void ProductUpdateChecker::SetUpdateDownloadPace(qint64 minimumBytes, int windowMs)
{
    updatePaceBytes = minimumBytes;
    updatePaceWindowMs = windowMs;
}

bool ProductUpdateChecker::PrepareUpdateDirectory()
{
    // The bootstrapper is started from here: a folder of this run's own,
    // made anew (only this user may write in it) and held until it goes, so
    // that nothing already there is touched and a later run removes it if
    // this one is killed. One this run made for an earlier try goes first.
    RemoveUpdateDirectory();
    updateDirectory = folders.NewFolder(UpdateFolders::updatePrefix);
    if (updateDirectory.isEmpty()) {
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> No folder for the update can be made in '%1'.")
                          .arg(folders.Base()));
        return false;
    }
    Log::LogInfo(QString("<ProductUpdateChecker::DownloadUpdate> The update is unpacked into '%1'.").arg(updateDirectory));
    return true;
}

void ProductUpdateChecker::RemoveUpdateDirectory()
{
    if (updateDirectory.isEmpty()) {
        return;
    }
    folders.Remove(updateDirectory);
    if (!PathTaken(updateDirectory)) {
        Log::LogInfo(QString("<ProductUpdateChecker::InstallUpdate> Removed the unpacked update '%1'.")
                         .arg(updateDirectory));
    } else {
        Log::LogWarning(QString("<ProductUpdateChecker::InstallUpdate> The unpacked update '%1' could not be removed.")
                            .arg(updateDirectory));
    }
    updateDirectory.clear();
}

void ProductUpdateChecker::UpdateDownloadFinished(const Index& update, const ManifestData& archive,
                                                  const QString& archiveFile, const NetResponse& response)
{
    disconnect(updateFinishedConnection);
    disconnect(updateProgressConnection);
    emit FetchEnded(archive.url);
    if (cancelRequested) {
        Log::LogInfo("<ProductUpdateChecker::DownloadUpdate>: cancellation requested.");
        return;
    }
    if (response.code == Core::DownloadManager::RC_CONNECTION_SETUP_ERROR) {
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> download failed with response code '%1'.")
                          .arg(int(response.code)));
        FailUpdateDownload();
        emit ConnectionError();
        return;
    }
    // Cut off by its bounds or refused by the server: there is nothing to
    // verify.
    if (response.code != Core::DownloadManager::RC_OK) {
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> bootstrapper's archive was not downloaded: "
                              "'%1' (%2).")
                          .arg(archive.url, Core::DownloadManager::ResponseCodeName(response.code)));
        // The download told why; this names what could not be had.
        Log::LogUserInterfaceError(Core::UserVisibleStringsBase::Translate(archiveNotReceivedText)
                                       .arg(QFileInfo(archiveFile).fileName(), AskedAddress(archive)));
        if (PathTaken(archiveFile)) {
            RemoveArchive(archiveFile, "<ProductUpdateChecker::InstallUpdate> exception occured during removal of "
                                       "bootstrapper archive: '%1'");
        }
        FailUpdateDownload();
        return;
    }
    // Unpacked are the bytes that passed, whatever is put at the archive's
    // name afterwards.
    const std::unique_ptr<Core::Utils::CheckedPayload> checked =
        QFileInfo::exists(archiveFile) ? Core::Utils::CheckedPayload::Open(archiveFile, archive.checkSums) : nullptr;
    if (!checked) {
        Log::LogError(
            QString("<ProductUpdateChecker::DownloadUpdate> bootstrapper's archive checksum is invalid: '%1'.")
                .arg(archiveFile));
        Log::LogUserInterfaceError(Core::DownloadManager::OtherBytesArrivedText(
            QFileInfo(archiveFile).fileName(), archive.url, QFileInfo(archiveFile).size(), archive.size));
        RemoveArchive(archiveFile, "<ProductUpdateChecker::InstallUpdate> exception occured during removal of "
                                   "bootstrapper archive: '%1'");
        FailUpdateDownload();
        return;
    }
    if (!UnpackUpdate(update, archive, *checked)) {
        FailUpdateDownload();
        return;
    }
    RemoveArchive(archiveFile, "<ProductUpdateChecker::DownloadUpdate> exception occured during removal of "
                               "bootstrapper archive: '%1'");
    Log::LogInfo("<ProductUpdateChecker::DownloadUpdate> download finished successfully, ready for installation.");
    emit ProductUpdateDownloadFinished(ExecutionStatus::Success);
}

bool ProductUpdateChecker::UnpackUpdate(const Index& update, const ManifestData& archive,
                                        const Core::Utils::CheckedPayload& checked)
{
    const QString archiveFile = archive.ManifestFile();
    QString failure;
    // What the user reads: why, in the archive handler's words or ours.
    QString reason;
    try {
        const std::unique_ptr<Core::Archive::IArchive> handler =
            Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
        handler->Extract(checked.ReadPath(), updateDirectory);
        if (handler->GetStatus() != Core::ReturnCode::Success) {
            reason = HandlerReason(handler->GetErrorMessage());
            failure = QString("<ProductUpdateChecker::DownloadUpdate> extraction of bootstrapper archive failed: '%1'")
                          .arg(handler->GetErrorMessage());
        } else if (const QString link = LinkLeavingFolder(updateDirectory); !link.isEmpty()) {
            reason = QString("'%1' is a link that leads outside the update's folder")
                         .arg(QDir(updateDirectory).relativeFilePath(link));
            failure = QString("<ProductUpdateChecker::DownloadUpdate> extraction of bootstrapper archive failed: '%1' "
                              "is a link that leads outside the update folder")
                          .arg(QDir::toNativeSeparators(link));
        }
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
        failure = QString("<ProductUpdateChecker::DownloadUpdate> exception occured during extraction of bootstrapper "
                          "archive: '%1'")
                      .arg(exception.GetReason());
    }
    if (!failure.isEmpty()) {
        // A half-unpacked bootstrapper must never be started, and an archive
        // that cannot be unpacked is of no further use.
        Log::LogError(failure);
        TellArchiveUnusable(archive, reason);
        RemoveUpdateDirectory();
        RemoveArchive(archiveFile, "<ProductUpdateChecker::DownloadUpdate> exception occured during removal of "
                                   "bootstrapper archive: '%1'");
        return false;
    }

    const QString source = updatePackageManifests.value(update);
    const QString destination =
        Core::IO::JoinPath(updateDirectory, Core::packagesDirName, Core::packageManifestFileName);
    Log::LogInfo(QString("<ProductUpdateChecker::DownloadUpdate> copying package manifest from '%1' to '%2'")
                     .arg(source, destination));
    try {
        Core::IO::CopyFiles(
            {{source, destination},
             {Core::Utils::Signature::GetFileName(source), Core::Utils::Signature::GetFileName(destination)}},
            false, true);
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("<ProductUpdateChecker::DownloadUpdate> exception occured during copying of package "
                              "manifest files: '%1'")
                          .arg(exception.GetReason()));
        return false;
    }
    return true;
}

std::pair<QString, QStringList> ProductUpdateChecker::GetUpdateArguments(const QList<QString>& arguments) const
{
    const Index update = productUpdates.value(updatingProduct).first;
    const auto& [id, version, language] = update;
    QStringList result = arguments;
    result << "--" + Core::CommandLine::ProductId << id << "--" + Core::CommandLine::ProductVersion
           << version.ToString();
    if (!std::get<2>(updatingProduct).isEmpty()) {
        result << "--" + Core::CommandLine::ProductLanguage << language;
    }
    return {Core::IO::JoinPath(updateDirectory, Core::bootstrapperExecutableLocationInPackage), result};
}

ExecutionStatus ProductUpdateChecker::InstallUpdate(QStringList arguments, bool syncMode)
{
    if (cancelRequested) {
        Log::LogInfo("<ProductUpdateChecker::InstallUpdate> cancellation requested.");
        return ExecutionStatus::Cancel;
    }
    std::unique_ptr<DataModel::BootstrapperManifest> manifest;
    try {
        // Without an accepted download a relative path would name a file in
        // the current folder.
        if (updateDirectory.isEmpty()) {
            throw Core::CoreException("No product update has been downloaded.");
        }
        manifest = ManifestLoader::FromFileChecked<DataModel::BootstrapperManifest>(
            Core::IO::JoinPath(updateDirectory, Core::bootstrapperManifestLocationInPackage));
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("<ProductUpdateChecker::InstallUpdate> failed to load bootstrapper manifest: %1")
                          .arg(exception.GetReason()));
        RemoveUpdateDirectory();
        updateLaunched = false;
        return ExecutionStatus::Fail;
    }
    Log::LogInfo("<ProductUpdateChecker::InstallUpdate> Install update");
    auto [executable, commandLine] = GetUpdateArguments(arguments);
    executable = QFileInfo(executable).absoluteFilePath();
    // The bootstrapper's command line can be read by every local user: the
    // proxy, with its password, goes in a private file instead.
    const Core::CommandLine::HandedOverOptions handed = Core::CommandLine::HandedOverOptions::TakeFrom(commandLine);
    Log::LogInfo(QString("<ProductUpdateChecker::InstallUpdate> launching '%1' with arguments '%2' in %3 mode")
                     .arg(executable, Core::CommandLine::MaskedArgumentLine(commandLine), syncMode ? "sync" : "async"));

    ExecutionStatus result = ExecutionStatus::Fail;
    const std::shared_ptr<const Core::Utils::VerifiedProgram> program = ListedExecutable(*manifest, executable);
    if (!program) {
        Log::LogError(
            QString("<ProductUpdateChecker::InstallUpdate> bootstrapper's executable checksum is invalid: '%1'.")
                .arg(executable));
    } else {
        result = RunBootstrapper(*program, executable, commandLine, handed, syncMode);
    }
    // Started or refused, the update has no further use of what was
    // unpacked: another try downloads it again.
    RemoveUpdateDirectory();
    updateLaunched = false;
    return result;
}

ExecutionStatus ProductUpdateChecker::RunBootstrapper(const Core::Utils::VerifiedProgram& program,
                                                      const QString& executable, QStringList arguments,
                                                      const Core::CommandLine::HandedOverOptions& handed,
                                                      bool syncMode)
{
    using Separation = Core::Utils::VerifiedProgram::Separation;
    using Core::CommandLine::HandedOverOptions;
    QString handover;
    if (!handed.IsEmpty()) {
        handover = handed.Write();
        if (handover.isEmpty()) {
            Log::LogError("<ProductUpdateChecker::InstallUpdate> the options of the update cannot be handed over: "
                          "it is not started.");
            return ExecutionStatus::Fail;
        }
        arguments << "--" + Core::CommandLine::UpdateHandoverOption + "=" + handover;
        Log::LogInfo(QString("<ProductUpdateChecker::InstallUpdate> %1 options are handed over in '%2'.")
                         .arg(handed.arguments.size())
                         .arg(handover));
    }
    // It keeps this process's standard streams, as a program started from
    // a terminal does.
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // The bootstrapper, and the installer it starts, take the lock: lent
    // while it runs in sync mode, handed over for good to a detached one,
    // whose installer may start before this process has ended (this process
    // does nothing that needs the lock once the update runs).
    const bool lent = singleInstance && singleInstance->IsHeld();
    if (lent) {
        singleInstance->Release();
    }
    const std::unique_ptr<Core::Utils::VerifiedProgram::Launch> launch =
        program.RunIn(process, syncMode ? Separation::None : Separation::Detached);
    process.start(QIODevice::ReadWrite);
    const QString failure = launch->Failure();
    // The bootstrapper runs from the descriptor that was checked, never from
    // its folder: once it runs (or could not), the folder can go, and goes
    // even if this process is ended while the update runs.
    RemoveUpdateDirectory();
    const bool finished = process.waitForFinished(-1);
    const int exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A detached bootstrapper that came to run takes the handover itself
    // (it outlives this process); otherwise nothing will read it any more.
    const bool detachedAndRunning = !syncMode && failure.isEmpty() && exitCode == 0;
    if (!detachedAndRunning) {
        HandedOverOptions::Remove(handover);
    }
    // Back from a bootstrapper waited for, or from one that never came to
    // run, this process goes on as before.
    if (lent && !detachedAndRunning) {
        singleInstance->EnsureSingle();
    }
    if (!failure.isEmpty() || process.error() == QProcess::FailedToStart) {
        Log::LogError(QString("<ProductUpdateChecker::InstallUpdate> failed to launch: %1")
                          .arg(failure.isEmpty() ? process.errorString() : failure));
        return ExecutionStatus::Fail;
    }
    if (syncMode) {
        Log::LogInfo(QString("<ProductUpdateChecker::InstallUpdate> finished with the result %1").arg(exitCode));
        return exitCode == 0 ? ExecutionStatus::Success : ExecutionStatus::Fail;
    }
    if (exitCode == 0) {
        Log::LogInfo("<ProductUpdateChecker::InstallUpdate> successfully launched, now we should exit");
        return ExecutionStatus::Success;
    }
    Log::LogError("<ProductUpdateChecker::InstallUpdate> failed to launch");
    return ExecutionStatus::Fail;
}

void ProductUpdateChecker::Resume()
{
    updateLaunched = false;
}

} // namespace ZolvaInstaller::InstallClient
