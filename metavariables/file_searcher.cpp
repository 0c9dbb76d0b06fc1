/*
 * Turns a path pattern into a joined list of existing paths. Execute resolves the references
 * first, then splits the text into folder and name filter, lists the folder and passes each entry
 * through IsTaken. A reference must be resolved before the split, because its value may itself
 * contain folder separators.
 */
#include "metavariables/file_searcher.h"

#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "datamodel/any_version_range.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::MetaVariables {

FileSearcher::FileSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& fileName,
                           const Core::VersionRange& fileVersion)
    : ISearcher(manager, QStringLiteral("FileSearcher")), fileName(fileName), fileVersion(fileVersion)
{
    AddSupportedVariables(ids, false);
}

QHash<QString, QVariant> FileSearcher::Execute(const QString& name)
{
    LogCalled(name);
    MetaVariablesManager* manager = GetManager();
    if (!manager) {
        return {};
    }
    bool resolved = false;
    const QString pattern = manager->ResolveAllNames(fileName, resolved);
    // On failure ResolveAllNames hands back its input unexpanded, and a leftover [Name] would then
    // be matched as a wildcard character set.
    if (!resolved) {
        return {};
    }
    // Splits text only: C:/Data/app*.exe gives the folder C:/Data and the filter app*.exe.
    const QFileInfo split(pattern);
    // Files and folders without "." and "..", hidden and system entries.
    const QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot;
    // One filter, the whole last component: a name with blanks or ";" is not
    // split into several filters.
    QDir folder(split.path());
    folder.setNameFilters({split.fileName()});
    folder.setFilter(filters);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList entries = folder.entryInfoList();
    QList<QString> paths;
    for (const QFileInfo& entry : entries) {
        if (IsTaken(entry)) {
            paths.append(QDir::toNativeSeparators(entry.absoluteFilePath()));
        }
    }
    // An empty result leaves the name without a value, so the next read searches again and can
    // find a file created in the meantime.
    if (paths.isEmpty()) {
        return {};
    }
    return {{name, paths.join(';')}};
}

bool FileSearcher::IsTaken(const QFileInfo& entry) const
{
    if (!entry.exists()) {
        Core::Log::LogInfo(QString("<MetaVariablesManager> file '%1' does not exist").arg(fileName));
        return false;
    }
    if (entry.isDir()) {
        return true;
    }
    if (!entry.isFile()) {
        Core::Log::LogInfo(QString("<MetaVariablesManager> file '%1' is neither a file nor a directory").arg(fileName));
        return false;
    }
    // This exit must come before the version is read: the last line rejects a file without version
    // information, even when the range accepts any version.
    if (fileVersion == DataModel::AnyVersionRange()) {
        return true;
    }
    const Core::Utils::FileVersion version(entry.absoluteFilePath());
    return version.HasVersionInfo() && fileVersion.MatchRange(version.GetVersion());
}

} // namespace ZolvaInstaller::MetaVariables
