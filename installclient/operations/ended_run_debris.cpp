#include "installclient/operations/ended_run_debris.h"

#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient::Operations {

namespace {

std::mutex timeMutex;
QDateTime firstSequence;

// The file system stamps files from a clock that may lag the wall clock by
// a few ticks: a file this run wrote just after its first sequence can carry
// a time a little before it. Only files older by more than this are taken as
// left by a run that ended.
constexpr qint64 fileClockLagMs = 2000;

// Removes the regular files of this user in `folder` that match `pattern`
// and were last written well before `before`.
QStringList RemoveOlderFiles(const QString& folder, const QString& pattern, const QDateTime& after)
{
    QStringList removed;
    if (!after.isValid()) {
        return removed;
    }
    const QDateTime before = after.addMSecs(-fileClockLagMs);
    const QFileInfoList files =
        QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || file.ownerId() != ::geteuid() || file.lastModified().toUTC() >= before) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            Core::Log::LogInfo(QString("<PrepareOperation> Removed '%1', left by a run that ended.").arg(file.filePath()));
            removed << file.filePath();
        }
    }
    return removed;
}

} // namespace

QDateTime FirstSequenceTime()
{
    const std::lock_guard lock(timeMutex);
    return firstSequence;
}

void NoteSequenceMade()
{
    const std::lock_guard lock(timeMutex);
    if (!firstSequence.isValid()) {
        firstSequence = QDateTime::currentDateTimeUtc();
    }
}

QStringList RemoveStaleSessionFiles(const QString& folder, const QDateTime& before)
{
    return RemoveOlderFiles(folder, "*.json", before);
}

QStringList RemoveStalePartialFiles(const QString& downloadCache, const QDateTime& before)
{
    QStringList removed;
    if (downloadCache.isEmpty()) {
        return removed;
    }
    const QFileInfoList packages =
        QDir(downloadCache).entryInfoList({"*,v=*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& package : packages) {
        if (!package.isSymLink()) {
            removed << RemoveOlderFiles(package.filePath(), "*.part", before);
        }
    }
    return removed;
}


} // namespace ZolvaInstaller::InstallClient::Operations
