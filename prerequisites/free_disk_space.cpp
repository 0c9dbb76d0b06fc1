/*
 * Decides whether the planned bytes fit, one file system at a time. Execute has GroupByFileSystem
 * add up the target directories, then runs CheckVolume on each sum above zero, which compares the
 * free figure first and only then tries the file-size limit or a test file through ReserveSpace.
 * Lack of room comes back as false, while a volume that cannot be examined throws a CoreException
 * that Execute catches for that volume alone. Both add a line to one shared list, which becomes
 * the description of a single entry.
 */
#include "prerequisites/free_disk_space.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/platform/file_size_limit.h"
#include "core/platform/volumes.h"
#include "core/utils/conversion.h"
#include "core/utils/saturating_add.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;

namespace {

// How many names a test file tries before the check gives up.
constexpr int testFileNameAttempts = 100;

QString SizeText(qint64 bytes)
{
    return Core::Utils::Conversion::SizeToString(double(bytes));
}

// The volume that holds the nearest existing folder of `path`; throws when
// there is none or it is not usable.
Core::Platform::VolumeInfo UsableVolume(const Core::Platform::IVolumes& volumes, const QString& path)
{
    // A target need not exist yet, so the nearest folder above it stands for the volume it will be
    // created on.
    const QString existing = Core::IO::GetExistingDir(path);
    if (existing.isEmpty()) {
        throw Core::CoreException(
            QString("Cannot get free space: failed to get last existing directory in the path '%1'.").arg(path));
    }
    const Core::Platform::VolumeInfo volume = volumes.VolumeOf(existing);
    if (!volume.usable) {
        throw Core::CoreException(
            QString("Cannot get free space: volume containing '%1' folder is not valid or not ready to work with.")
                .arg(existing));
    }
    return volume;
}

} // namespace

// The sum for one file system. Its key in the map is a mount point, or a plain path when no usable
// volume was found; CheckVolume looks that key up again.
struct PreRequisiteFreeDiskSpace::Volume {
    qint64 required = 0;
    // May be larger than `required`, so CheckVolume clamps it before subtracting.
    qint64 held = 0; // of `required`, already taken on the volume
    QStringList directories; // existing directories in collection order
};

PreRequisiteFreeDiskSpace::PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages,
                                                     const QHash<QString, qint64>& sizes)
    : PreRequisiteFreeDiskSpace(messages, sizes, Core::Platform::SystemVolumes())
{
}

PreRequisiteFreeDiskSpace::PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages,
                                                     const QHash<QString, qint64>& sizes,
                                                     const Core::Platform::IVolumes& volumes)
    : PreRequisiteFreeDiskSpace(messages, sizes, {}, volumes)
{
}

PreRequisiteFreeDiskSpace::PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages,
                                                     const QHash<QString, qint64>& sizes,
                                                     const QHash<QString, qint64>& held,
                                                     const Core::Platform::IVolumes& volumes)
    : IPreRequisite(messages), sizes(sizes), held(held), volumes(volumes),
      testFileName([] { return "tmp." + QString::number(QDateTime::currentMSecsSinceEpoch()); })
{
    // Replaces the default afterComponentSelection; the install modes stay as the base class sets
    // them, all four.
    sequences = {PreRequisiteSequence::beforeInstall, PreRequisiteSequence::afterLoading};
    type = PreRequisiteType::criticalRetry;
}

QSet<QString> PreRequisiteFreeDiskSpace::GetPreRequisiteIds(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    // Without sizes there is nothing to measure, and Execute returns no entry under the same
    // condition.
    return IsAdmitted(mode, sequence) && !sizes.isEmpty() ? QSet<QString>{Id} : QSet<QString>{};
}

bool PreRequisiteFreeDiskSpace::ReserveSpace(const QString& directory, qint64 bytes, QString& reason) const
{
    // Asked for once, so that all attempts share one stem even when the source gives a new name on
    // each call.
    const QString base = testFileName();
    for (int attempt = 0; attempt < testFileNameAttempts; ++attempt) {
        // With the base "tmp.5" the names tried are "tmp.5", "tmp.5.1" and so on up to "tmp.5.99",
        // 100 in all.
        const QString name = attempt == 0 ? base : QString("%1.%2").arg(base).arg(attempt);
        const QString path = Core::IO::JoinPath(directory, name);
        switch (Core::IO::ReserveDiskSpace(path, quint64(bytes), reason)) {
        case Core::IO::SpaceReservation::NameTaken:
            // Goes on with the for loop, not the switch: a taken name says nothing about space, so
            // the next one is tried.
            continue;
        case Core::IO::SpaceReservation::Failed:
            return false;
        case Core::IO::SpaceReservation::Reserved:
            return true;
        }
    }
    // Running out of names does not show that space is short, so this throws instead of returning
    // false, and Execute reports a check that could not be done.
    throw Core::CoreException(QString("Cannot create a test file in '%1': every name tried is taken.")
                                  .arg(QDir::toNativeSeparators(directory)));
}

bool PreRequisiteFreeDiskSpace::WithinFileSizeLimit(qint64 bytes, QString& reason)
{
    const std::optional<quint64> limit = Core::Platform::FileSizeLimit();
    // No limit passes, and so does a size equal to the limit. The cast needs `bytes` not to be
    // negative, since a negative value would turn into a huge one; Execute lets only sums above
    // zero get this far.
    if (limit && quint64(bytes) > *limit) {
        // No system call has failed here, so the text is taken from the error code that writing
        // too large a file would give.
        reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        return false;
    }
    return true;
}

bool PreRequisiteFreeDiskSpace::CheckVolume(const QString& key, const Volume& volume, const QString& requiredText,
                                            MetaVariables::MetaVariablesManager& metaVariables,
                                            QStringList& lines) const
{
    // The volume is asked again instead of being kept from the grouping, so the free figure is
    // read just before it is compared. A key without a usable volume, which the grouping let
    // through, throws here.
    const Core::Platform::VolumeInfo info = UsableVolume(volumes, key);
    // What this run holds already is missing from the free figure; the
    // blocks it takes count at least its bytes.
    const qint64 toTake = volume.required - std::clamp<qint64>(volume.held, 0, volume.required);
    if (volume.held > 0) {
        Log::LogInfo(QString("%1 of the %2 required on %3 are held already by copies made during the count.")
                         .arg(SizeText(volume.held), requiredText, key));
    }
    // Exactly enough passes: 70 available for 70 to take is no shortfall. When it is short, the
    // method returns before any test file is tried.
    if (info.bytesAvailable < toTake) {
        const QString drive = info.rootPath;
        // A shortfall of a few bytes must not read "10 MB available, 10 MB
        // required".
        const auto [freeText, neededText] = Core::Utils::Conversion::SizesToCompare(info.bytesAvailable, toTake);
        Log::LogWarning(QString("Drive %1 has %2 available. %3 is required").arg(drive, freeText, neededText));
        lines.append(UserText(Texts::NotEnoughSpaceLine, metaVariables)
                         .arg(QDir::toNativeSeparators(drive), freeText, neededText));
        return false;
    }
    // One directory is enough, because all of them lie on the same file system: the first that
    // exists and is writable is tried and the loop ends. When none qualifies, the free figure
    // alone has decided.
    for (const QString& directory : volume.directories) {
        if (directory.isEmpty() || !QFileInfo(directory).isWritable()) {
            continue;
        }
        QString reason;
        if (info.freeSpaceIsExact) {
            Log::LogInfo(QString("The free space of %1 is exact: the file-size limit is checked, no test file is "
                                 "written.")
                             .arg(key));
        }
        // The two branches use different amounts. With 100 required and 30 held, the file-size
        // limit is compared with 100, but the test file takes 70. When everything is held already,
        // no test file is needed and the volume passes.
        if (!(info.freeSpaceIsExact ? WithinFileSizeLimit(volume.required, reason)
                                    : toTake <= 0 || ReserveSpace(directory, toTake, reason))) {
            Log::LogWarning(QString("Cannot reserve %1 in %2 during free space check.").arg(requiredText, key));
            Log::LogInfo(QString(info.freeSpaceIsExact ? "A file of that size may not be written in '%1': %2"
                                                       : "The test file in '%1' could not be allocated: %2")
                             .arg(directory, reason));
            lines.append(UserText(Texts::NotEnoughSpaceQuotaLine, metaVariables).arg(key, requiredText));
            return false;
        }
        break;
    }
    return true;
}

// Works in two passes, because the name of a file system is settled only when all targets have
// been seen. If device 7 is mounted at "/data" and "/mnt/d", with 10 and 20 bytes below them, the
// first pass settles on "/data" and the second makes one entry with 30 required. Checked
// separately, each part could fit while the sum does not.
QMap<QString, PreRequisiteFreeDiskSpace::Volume> PreRequisiteFreeDiskSpace::GroupByFileSystem() const
{
    struct Target {
        QString existing;
        QString key;
        quint64 device = 0;
        qint64 bytes = 0;
    };
    QList<Target> targets;
    // A file system mounted at several places (bind mounts) is one volume,
    // named by the first of its mount points in key order.
    QHash<quint64, QString> keyOfDevice;
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size) {
        // Starts with the target path itself as the key. It stays so when no existing folder is
        // found, and the problem then surfaces in CheckVolume, where it becomes a line for the
        // user.
        Target target{Core::IO::GetExistingDir(size.key()), size.key(), 0, size.value()};
        if (!target.existing.isEmpty()) {
            const Core::Platform::VolumeInfo volume = volumes.VolumeOf(target.existing);
            target.key = volume.usable ? volume.rootPath : target.existing;
            // A device number of 0 cannot identify a file system, so such targets are grouped by
            // their root path instead.
            if (volume.usable && volume.device != 0) {
                target.device = volume.device;
                auto known = keyOfDevice.find(volume.device);
                if (known == keyOfDevice.end()) {
                    keyOfDevice.insert(volume.device, target.key);
                } else if (target.key < *known) {
                    *known = target.key;
                }
            }
        }
        targets.append(target);
    }
    QMap<QString, Volume> byVolume;
    for (const Target& target : std::as_const(targets)) {
        Volume& volume = byVolume[target.device != 0 ? keyOfDevice.value(target.device) : target.key];
        // The sum stops at the bound instead of overflowing; a sum that wrapped to a negative
        // value would be skipped by Execute as needing nothing. Indexing the map above has created
        // the entry with zeros if it was new.
        volume.required = Core::Utils::SaturatingAdd(volume.required, target.bytes);
        // May add an empty string, for a target without an existing folder; CheckVolume skips
        // those.
        volume.directories.append(target.existing);
    }
    // Held bytes count only on a volume something is required on.
    for (auto bytes = held.cbegin(); bytes != held.cend(); ++bytes) {
        const QString existing = Core::IO::GetExistingDir(bytes.key());
        const Core::Platform::VolumeInfo volume =
            existing.isEmpty() ? Core::Platform::VolumeInfo() : volumes.VolumeOf(existing);
        // Held bytes that cannot be assigned to a volume are left out, which makes the check
        // stricter: the full amount then counts as still to be taken.
        if (!volume.usable) {
            continue;
        }
        // Uses the same key rule as the targets, so bytes held below "/mnt/d" are found under
        // "/data" when both are one device.
        const auto found = byVolume.find(volume.device != 0 ? keyOfDevice.value(volume.device) : volume.rootPath);
        if (found != byVolume.end()) {
            found->held = Core::Utils::SaturatingAdd(found->held, bytes.value());
        }
    }
    return byVolume;
}

ExecutedPrerequisites PreRequisiteFreeDiskSpace::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                         Core::InstallMode mode, PreRequisiteSequence sequence,
                                                         const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    // Cleared before the early return, so that Passed() does not repeat the answer of an earlier
    // run when this one checks nothing.
    lastPassed = false;
    if (!IsAdmitted(mode, sequence) || sizes.isEmpty() || knownIds.contains(Id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for free disk space begin [PreRequisiteFreeDiskSpace]");

    const QMap<QString, Volume> byVolume = GroupByFileSystem();

    bool passed = true;
    bool checkFailed = false;
    QStringList lines;
    for (auto volume = byVolume.cbegin(); volume != byVolume.cend(); ++volume) {
        // Nothing is to be written there, so even an unusable volume does not matter. CheckVolume
        // relies on a sum above zero.
        if (volume->required <= 0) {
            continue;
        }
        const QString requiredText = SizeText(volume->required);
        try {
            // CheckVolume has to stand left of `&&`: the other way round, the first failure would
            // keep the remaining volumes from being checked, and the user would learn of only one
            // problem per run.
            passed = CheckVolume(volume.key(), volume.value(), requiredText, metaVariables, lines) && passed;
        } catch (const Core::CoreException& error) {
            type = PreRequisiteType::warning;
            Log::LogWarning(
                QString("%1\nPlease make sure that your target directory has at least %2 available for installation.")
                    .arg(error.GetReason(), requiredText));
            // The line joins those of volumes that are merely too full, and the loop goes on with
            // the next volume.
            lines.append(UserText(Texts::FailedSpaceCheckLine, metaVariables).arg(error.GetReason(), requiredText));
            checkFailed = true;
            passed = false;
        }
    }

    lastPassed = passed;
    if (passed) {
        StorePass(results, Id, "PreRequisite for free disk space passed");
    } else {
        // One entry covers all volumes. If even one could not be checked, the title speaks of a
        // failed check, although other lines may report a real shortage.
        StoreFailure(results, DataModel::PreRequisiteId(Id, type), "PreRequisite for free disk space failed",
                     UserText(checkFailed ? Texts::FailedSpaceCheckTitle : Texts::NotEnoughSpaceTitle, metaVariables),
                     lines.join('\n'));
    }
    Log::LogInfo("PreRequisite for free disk space end [PreRequisiteFreeDiskSpace]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
