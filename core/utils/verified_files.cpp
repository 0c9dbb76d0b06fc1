#include "core/utils/verified_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <ctime>
#include <mutex>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

struct Remembered {
    VerifiedFiles::Snapshot file;
};

// The fine margin where the file system does not vouch for its times.
constexpr qint64 kOtherFileSystemsMargin = 20'000'000;
// A fine margin that the file system decides.
constexpr qint64 kMarginByFileSystem = -1;

struct VerifiedState {
    std::atomic<bool> enabled{false};
    std::atomic<qint64> fineMargin{kMarginByFileSystem};
    std::atomic<qint64> coarseMargin{std::chrono::nanoseconds(std::chrono::seconds(3)).count()};
    std::mutex lock;
    QHash<QString, Remembered> files;
};

VerifiedState& State()
{
    static VerifiedState state;
    return state;
}

qint64 Nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + qint64(time.tv_nsec);
}

// Local file systems that stamp a file's times from this machine's coarse
// clock, kept to the nanosecond (an ext file system without room for them
// keeps whole seconds, which the whole-second margin covers).
bool StampsFromTheClock(long type)
{
    switch (type) {
    case TMPFS_MAGIC:
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case long(BTRFS_SUPER_MAGIC):
        return true;
    default:
        return false;
    }
}

// How far the coarse clock, which stamps the times, may lag the fine one:
// a write after the fine clock has passed a file's times by two of its
// ticks gets a later time.
qint64 TwoClockTicks()
{
    static const qint64 ticks = [] {
        timespec resolution{};
        if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0 || Nanoseconds(resolution) <= 0) {
            return kOtherFileSystemsMargin;
        }
        return 2 * Nanoseconds(resolution);
    }();
    return ticks;
}

qint64 FineMargin(long fileSystemType)
{
    const qint64 chosen = State().fineMargin;
    if (chosen != kMarginByFileSystem) {
        return chosen;
    }
    return StampsFromTheClock(fileSystemType) ? std::min(TwoClockTicks(), kOtherFileSystemsMargin)
                                              : kOtherFileSystemsMargin;
}

long FileSystemType(const QString& path)
{
    struct statfs volume;
    return ::statfs(QFile::encodeName(path).constData(), &volume) == 0 ? long(volume.f_type) : 0;
}

bool SameFile(const VerifiedFiles::Snapshot& a, const VerifiedFiles::Snapshot& b)
{
    return a.usable && b.usable && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

} // namespace

QString VerifiedFiles::Key(const QString& path, ChecksumAlgorithm algorithm, const QString& expected)
{
    return QString::number(int(algorithm)) + ':' + expected.toLower() + ':' +
           QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void VerifiedFiles::Enable(bool on, std::optional<std::chrono::nanoseconds> fineMargin,
                           std::chrono::nanoseconds coarseMargin)
{
    State().fineMargin = fineMargin ? qint64(fineMargin->count()) : kMarginByFileSystem;
    State().coarseMargin = qint64(coarseMargin.count());
    State().enabled = on;
    if (!on) {
        Forget();
    }
}

VerifiedFiles::Snapshot VerifiedFiles::Take(const QString& path)
{
    struct stat status;
    if (!State().enabled || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return Snapshot();
    }
    return Describe(status, FileSystemType(path));
}

VerifiedFiles::Snapshot VerifiedFiles::Describe(int descriptor, const struct stat& status)
{
    struct statfs volume;
    return Describe(status, ::fstatfs(descriptor, &volume) == 0 ? long(volume.f_type) : 0);
}

VerifiedFiles::Snapshot VerifiedFiles::Describe(const struct stat& status, long fileSystemType)
{
    Snapshot snapshot;
    if (!S_ISREG(status.st_mode)) {
        return snapshot;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    snapshot.device = status.st_dev;
    snapshot.inode = status.st_ino;
    snapshot.size = qint64(status.st_size);
    snapshot.modified = Nanoseconds(status.st_mtim);
    snapshot.changed = Nanoseconds(status.st_ctim);
    const qint64 latest = std::max(snapshot.modified, snapshot.changed);
    const bool wholeSeconds = status.st_mtim.tv_nsec == 0 && status.st_ctim.tv_nsec == 0;
    const qint64 margin = wholeSeconds ? State().coarseMargin.load() : FineMargin(fileSystemType);
    // Only a file nobody else can change is remembered: one of this
    // process's user, without write access for the group or others, with
    // one name (a second name would be a way in for its other owner). A
    // write through a shared mapping may leave the times as they were, so
    // times alone never stand for unchanged content.
    const bool ownedAlone = status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                            status.st_nlink == 1;
    snapshot.usable = ownedAlone && Nanoseconds(now) - latest >= margin;
    return snapshot;
}

// Only compares: safe in a child between fork and exec.
bool VerifiedFiles::Describes(const Snapshot& snapshot, const struct stat& status)
{
    return S_ISREG(status.st_mode) && snapshot.device == status.st_dev && snapshot.inode == status.st_ino &&
           snapshot.size == qint64(status.st_size) && snapshot.modified == Nanoseconds(status.st_mtim) &&
           snapshot.changed == Nanoseconds(status.st_ctim);
}

bool VerifiedFiles::IsKnownGood(const QString& path, ChecksumAlgorithm algorithm, const QString& expected)
{
    VerifiedState& state = State();
    if (!state.enabled) {
        return false;
    }
    const Snapshot now = Take(path);
    const std::lock_guard guard(state.lock);
    const auto found = state.files.constFind(Key(path, algorithm, expected));
    return found != state.files.cend() && SameFile(found->file, now);
}

bool VerifiedFiles::IsKnownGood(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                                int descriptor, const struct stat& opened)
{
    VerifiedState& state = State();
    if (!state.enabled) {
        return false;
    }
    const Snapshot now = Describe(descriptor, opened);
    const std::lock_guard guard(state.lock);
    const auto found = state.files.constFind(Key(path, algorithm, expected));
    return found != state.files.cend() && SameFile(found->file, now);
}

void VerifiedFiles::Remember(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                             const Snapshot& before)
{
    VerifiedState& state = State();
    if (!state.enabled || !before.usable || !SameFile(before, Take(path))) {
        return;
    }
    const std::lock_guard guard(state.lock);
    state.files.insert(Key(path, algorithm, expected), {before});
}

void VerifiedFiles::Forget()
{
    VerifiedState& state = State();
    const std::lock_guard guard(state.lock);
    state.files.clear();
}

} // namespace ZolvaInstaller::Core::Utils
