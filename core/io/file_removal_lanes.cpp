#include "core/io/file_removal_lanes_p.h"

#include "core/log/log.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace ZolvaInstaller::Core::IO {

namespace {

// Below this many entries a lane more costs about what it saves.
constexpr qsizetype entriesPerLane = 128;
// Beyond this the system's locks of the file system, not the lanes, decide.
constexpr int mostLanes = 4;

FileRemovalLanes::Outcome RemoveOne(FolderWalk& walk, const QString& absolute, const QString& shown)
{
    using Outcome = FileRemovalLanes::Outcome;
    // A file or link is simply unlinked; what is not there, or is a folder,
    // says so by the failure.
    if (walk.Remove(absolute, false)) {
        Log::LogInfo(QString("<RemoveFile>: file '%1' is removed.").arg(absolute));
        return Outcome::Removed;
    }
    const int error = errno;
    const EntryKind kind = walk.KindOf(absolute);
    const int reachError = errno;
    if (kind == EntryKind::Missing) {
        Log::LogWarning(QString("%1 does not exist. Nothing to remove.").arg(shown));
        return Outcome::Missing;
    }
    if (kind == EntryKind::Directory) {
        return Outcome::Directory;
    }
    // An entry the walk cannot reach may still be there: it is no more
    // removed than one that refused.
    if (kind == EntryKind::Unreachable && reachError == EXDEV) {
        Log::LogError(QString("Unable to remove '%1': something is mounted on a folder on its way.").arg(absolute));
        return Outcome::Left;
    }
    Log::LogError(QString("Unable to remove '%1', reason: '%2'.")
                      .arg(absolute, QString::fromLocal8Bit(
                                         std::strerror(kind == EntryKind::Unreachable ? reachError : error))));
    return Outcome::Left;
}

} // namespace

int FileRemovalLanes::LaneCount(qsizetype entries, qsizetype folders)
{
    const qsizetype processors = std::max(1u, std::thread::hardware_concurrency());
    return int(std::max<qsizetype>(1, std::min({qsizetype(mostLanes), folders, processors, entries / entriesPerLane})));
}

std::vector<FileRemovalLanes::Outcome> FileRemovalLanes::Remove(const QString& base, const QList<QString>& entries,
                                                                const QList<QString>& shown, int lanes,
                                                                FolderWalk::Mounts mounts)
{
    // The entries folder by folder, the folders in the order they first come.
    QHash<QStringView, qsizetype> folderIndex;
    std::vector<std::vector<qsizetype>> folders;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QString& entry = entries[index];
        const QStringView folder = QStringView(entry).left(entry.lastIndexOf('/'));
        auto place = folderIndex.constFind(folder);
        if (place == folderIndex.cend()) {
            place = folderIndex.insert(folder, qsizetype(folders.size()));
            folders.emplace_back();
        }
        folders[size_t(place.value())].push_back(index);
    }

    std::vector<Outcome> outcomes(size_t(entries.size()), Outcome::Left);
    std::atomic<size_t> nextFolder{0};
    const auto lane = [&] {
        FolderWalk walk(base, mounts);
        for (size_t folder = nextFolder++; folder < folders.size(); folder = nextFolder++) {
            for (const qsizetype index : folders[folder]) {
                outcomes[size_t(index)] =
                    RemoveOne(walk, entries[index], shown.isEmpty() ? entries[index] : shown[index]);
            }
        }
    };
    const int wanted = lanes > 0 ? lanes : LaneCount(entries.size(), qsizetype(folders.size()));
    const int count = std::clamp(wanted, 1, int(std::max<size_t>(1, folders.size())));
    if (count == 1) {
        lane();
        return outcomes;
    }
    // Each lane writes to the log the calling thread writes to.
    const std::shared_ptr<Logger> logger = Log::GetLogger(false);
    std::vector<std::thread> threads;
    threads.reserve(size_t(count - 1));
    for (int started = 1; started < count; ++started) {
        threads.emplace_back([&] {
            Log::SetThreadLogger(logger);
            lane();
            Log::SetThreadLogger(nullptr);
        });
    }
    lane();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return outcomes;
}

} // namespace ZolvaInstaller::Core::IO
