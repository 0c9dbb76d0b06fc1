#pragma once

#include "prerequisites/i_prerequisite.h"

#include <QHash>
#include <QMap>

#include <functional>

namespace ZolvaInstaller::Core::Platform {
class IVolumes;
}

namespace ZolvaInstaller::PreRequisiteManager {

// Checks, before files are written, that every volume has room for what
// goes onto it: the bytes of all target directories on one volume are added
// up and compared with its free space, and on a volume that seems large
// enough a test file of the whole size is allocated (and removed again) to
// prove the space can be taken. Where the volume's free figure is exact
// (VolumeInfo::freeSpaceIsExact: a tmpfs without quotas, whose test file
// would only write every page of the size to learn what the figure said)
// the file-size limit is compared instead, which is the one thing besides
// the free figure that would refuse such a file there. Not declared in
// manifests.
//
// The test file never touches anything that exists: it is created as a new
// file under a name nothing has yet, and only a file this check created is
// removed.
class PreRequisiteFreeDiskSpace : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("free-disk-space");

    // `sizes`: target directory (need not exist) -> bytes to be written
    // below it. `volumes` must outlive the object.
    PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages, const QHash<QString, qint64>& sizes);
    PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages, const QHash<QString, qint64>& sizes,
                              const Core::Platform::IVolumes& volumes);
    // `held`: folder -> bytes of `sizes` that this run holds already, in
    // files without names on the folder's volume: they are missing from its
    // free figure and its test file need not take them again. What goes onto
    // a volume in all is still what the file-size limit is compared with.
    PreRequisiteFreeDiskSpace(const PreRequisiteMessages& messages, const QHash<QString, qint64>& sizes,
                              const QHash<QString, qint64>& held, const Core::Platform::IVolumes& volumes);

    // The first name tried for a test file ("tmp." and the time in
    // milliseconds unless changed); when something has that name, ".1",
    // ".2", ... are appended.
    void SetTestFileNameSource(std::function<QString()> source) { testFileName = std::move(source); }

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Free Disk Space"); }
    // Whether the last Execute checked every volume and found room.
    bool Passed() const { return lastPassed; }

private:
    struct Volume;
    // The bytes and existing folders of the sizes per file system (one
    // entry for a file system mounted twice), the sums held at their bounds.
    QMap<QString, Volume> GroupByFileSystem() const;
    // Measures one volume; adds a description line and returns false for
    // each problem. Throws Core::CoreException when it cannot be checked.
    bool CheckVolume(const QString& key, const Volume& volume, const QString& requiredText,
                     MetaVariables::MetaVariablesManager& metaVariables, QStringList& lines) const;
    // Takes the space in `directory` and frees it again, leaving no test
    // file behind even when the process is killed; false when the space
    // cannot be taken. Throws when no file could be tried at all.
    bool ReserveSpace(const QString& directory, qint64 bytes, QString& reason) const;
    // Whether this process may write a file of `bytes`; the reason when not.
    static bool WithinFileSizeLimit(qint64 bytes, QString& reason);

    QHash<QString, qint64> sizes;
    QHash<QString, qint64> held;
    const Core::Platform::IVolumes& volumes;
    bool lastPassed = false;
    std::function<QString()> testFileName;
};

} // namespace ZolvaInstaller::PreRequisiteManager
