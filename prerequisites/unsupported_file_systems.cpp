/*
 * Decides whether the volume that holds the installation directory has a file system type on a
 * list of refused ones. Execute goes from the path to an existing folder, asks the volumes object
 * about it, brings the system's type name into the table's spelling with NameOf and looks the type
 * up in the list. The results stay empty when the check does not apply; otherwise they hold one
 * entry under the composed id, default-constructed for a pass and carrying title and description
 * for a refusal.
 */
#include "prerequisites/unsupported_file_systems.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/platform/volumes.h"
#include "datamodel/enum_texts.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QRegularExpression>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

namespace {

// The two differ for FAT: vfat is shown to the user as fat32 but looked up as fat.
struct FileSystemName {
    QString display;
    QString lookup;
};

// The system's type name as the table knows it: letters only (ext4 is ext),
// the system's names of FAT and of NTFS through FUSE mapped.
FileSystemName NameOf(const QString& systemType)
{
    // Case is kept, so the comparisons below match lower-case names only.
    static const QRegularExpression notLetters("[^A-Za-z]");
    const QString letters = QString(systemType).remove(notLetters);
    if (letters == QLatin1String("vfat") || letters == QLatin1String("msdos")) {
        return {"fat32", "fat"};
    }
    if (letters == QLatin1String("fuseblk")) {
        return {"ntfs", "ntfs"};
    }
    return {letters, letters};
}

} // namespace

PreRequisiteUnsupportedFileSystems::PreRequisiteUnsupportedFileSystems(
    const PreRequisiteMessages& messages, const QString& path, const QList<DataModel::FileSystemType>& fileSystems)
    : PreRequisiteUnsupportedFileSystems(messages, path, fileSystems, Core::Platform::SystemVolumes())
{
}

PreRequisiteUnsupportedFileSystems::PreRequisiteUnsupportedFileSystems(
    const PreRequisiteMessages& messages, const QString& path, const QList<DataModel::FileSystemType>& fileSystems,
    const Core::Platform::IVolumes& volumes)
    : IPreRequisite(messages), path(path), fileSystems(fileSystems), volumes(volumes)
{
    installModes = {Core::InstallMode::Install, Core::InstallMode::Modify};
    sequences = {PreRequisiteSequence::beforeInstall};
    type = DataModel::PreRequisiteType::criticalRetry;
}

QString PreRequisiteUnsupportedFileSystems::ComposePreRequisiteId() const
{
    QString id = "unsupported-file-systems";
    // The id follows the order of the list, so the same types listed in another order make a
    // different id.
    for (const DataModel::FileSystemType fileSystem : fileSystems) {
        id += ' ' + DataModel::FileSystemTypeMapper::ToString(fileSystem);
    }
    return id;
}

QSet<QString> PreRequisiteUnsupportedFileSystems::GetPreRequisiteIds(Core::InstallMode mode,
                                                                     PreRequisiteSequence sequence) const
{
    // Uses the same gate as Execute, so an id is announced just for the runs in which Execute can
    // report it.
    return IsAdmitted(mode, sequence) ? QSet<QString>{ComposePreRequisiteId()} : QSet<QString>{};
}

QString PreRequisiteUnsupportedFileSystems::ResolvedInputs(MetaVariables::MetaVariablesManager&) const
{
    // Empty when no existing folder is found. Execute takes the same two steps, so both look at
    // the same volume.
    const QString existing = Core::IO::GetExistingDir(path);
    return existing.isEmpty() ? QString() : volumes.VolumeOf(existing).rootPath;
}

ExecutedPrerequisites PreRequisiteUnsupportedFileSystems::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                                  Core::InstallMode mode, PreRequisiteSequence sequence,
                                                                  const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    const QString id = ComposePreRequisiteId();
    // An id already in knownIds gives no entry at all, unlike a pass, which inserts an empty
    // result.
    if (!IsAdmitted(mode, sequence) || knownIds.contains(id)) {
        return results;
    }
    const QString existing = Core::IO::GetExistingDir(path);
    const Core::Platform::VolumeInfo volume =
        existing.isEmpty() ? Core::Platform::VolumeInfo() : volumes.VolumeOf(existing);
    // An unusable volume is treated as having no type name, whatever its other fields hold.
    const QString systemType = volume.usable ? volume.fileSystemType : QString();
    Log::LogInfo(QString("File system: %1 ").arg(systemType));

    const FileSystemName name = NameOf(systemType);
    DataModel::FileSystemType fileSystem{};
    try {
        fileSystem = DataModel::FileSystemTypeMapper::FromString(name.lookup);
    } catch (const Core::CoreException&) {
        // Nothing the manifest can list: it cannot be refused.
        Log::LogInfo(QString("File system '%1' of '%2' is none the check knows; it passes.")
                         .arg(systemType.isEmpty() ? QStringLiteral("unknown") : systemType, path));
        results.insert(id, PreRequisiteResult());
        return results;
    }
    // From here the type is a known one, so it is refused only if the list names it.
    if (!fileSystems.contains(fileSystem)) {
        results.insert(id, PreRequisiteResult());
        return results;
    }
    Log::LogWarning(QString("%1 is not allowed").arg(name.display));
    const QString title = UserText(Texts::UnsupportedFileSystemTitle, metaVariables).arg(name.display);
    const QString description = UserText(Texts::UnsupportedFileSystemDescription, metaVariables).arg(name.display);
    results.insert(id, PreRequisiteResult(DataModel::PreRequisiteId(id, type), title, description));
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
