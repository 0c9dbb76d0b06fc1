/*
 * Keeps, under a mutex, the time a sequence was first noted in this process, and removes from a
 * folder the user's JSON files last modified before a given time.
 */
#include "installclient/operations/stale_sessions.h"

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

} // namespace

QDateTime FirstSequenceTime()
{
    const std::lock_guard lock(timeMutex);
    return firstSequence;
}

void NoteSequenceMade()
{
    const std::lock_guard lock(timeMutex);
    // The first call fixes the time; later ones leave it, so it never moves forward.
    if (!firstSequence.isValid()) {
        firstSequence = QDateTime::currentDateTimeUtc();
    }
}

QStringList RemoveStaleSessionFiles(const QString& folder, const QDateTime& before)
{
    QStringList removed;
    // Without a valid time, as before the first NoteSequenceMade, no file can be judged old.
    if (!before.isValid()) {
        return removed;
    }
    const QFileInfoList files =
        QDir(folder).entryInfoList({"*.json"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        // With `before` at 12:00:00, a file changed at 11:59:59 goes and one changed at exactly
        // 12:00:00 stays.
        if (file.isSymLink() || file.ownerId() != ::geteuid() || file.lastModified().toUTC() >= before) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            Core::Log::LogInfo(
                QString("<PrepareOperation> Removed the session file '%1' that an ended run left.").arg(file.filePath()));
            removed << file.filePath();
        }
    }
    return removed;
}

} // namespace ZolvaInstaller::InstallClient::Operations
