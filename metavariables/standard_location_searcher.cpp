/*
 * Answers folder names from a table of Qt locations filled at construction, and two further names
 * through branches in Execute. The table's keys are also what gets registered, so a new row is
 * both announced and answered, while a name outside the table needs an append in the constructor
 * and a branch in Execute. The effective home comes from a free function that falls back between
 * the password database and HOME.
 */
#include "metavariables/standard_location_searcher.h"

#include "core/core_constants.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "core/platform/user_home.h"

#include <QDir>

namespace ZolvaInstaller::MetaVariables {

StandardLocationSearcher::StandardLocationSearcher(MetaVariablesManager* manager)
    : ISearcher(manager, QStringLiteral("StandardLocationSearcher"))
{
    locations.insert(Core::userHomeVariableName, QStandardPaths::HomeLocation);
    locations.insert(Core::localApplicationDataVariableName, QStandardPaths::GenericDataLocation);
    locations.insert(Core::applicationCacheVariableName, QStandardPaths::CacheLocation);
    locations.insert(Core::userDesktopVariableName, QStandardPaths::DesktopLocation);
    locations.insert(Core::userDocumentsVariableName, QStandardPaths::DocumentsLocation);
    locations.insert(Core::userDownloadsVariableName, QStandardPaths::DownloadLocation);

    QList<QString> names = locations.keys();
    names.append(Core::tempFolderVariableName);
    names.append(Core::effectiveUserHomeVariableName);
    AddSupportedVariables(names, false);
}

QHash<QString, QVariant> StandardLocationSearcher::Execute(const QString& name)
{
    LogCalled(name);
    if (const auto location = locations.constFind(name); location != locations.cend()) {
        // Qt gives an empty text when it cannot determine a location; the name then still gets an
        // entry, holding that empty text.
        return {{name, QDir::toNativeSeparators(QStandardPaths::writableLocation(*location))}};
    }
    if (name == Core::tempFolderVariableName) {
        return {{name, Core::IO::GetTempLocation()}};
    }
    if (name == Core::effectiveUserHomeVariableName) {
        return {{name, GetEffectiveUserHomeDir()}};
    }
    return {};
}

QString GetEffectiveUserHomeDir()
{
    // Only the presence of SUDO_USER counts, its text is not read. If the lookup gives "/root"
    // while HOME is "/home/a", the result is "/root"; without SUDO_USER it is "/home/a".
    if (qEnvironmentVariableIsSet("SUDO_USER")) {
        const QString home = Core::Platform::RealUserHomeFolder();
        if (!home.isEmpty()) {
            return home;
        }
        Core::Log::LogWarning(
            "<MetaVariablesManager> SUDO_USER is set, but the password database has no home folder for the "
            "user the program runs as; HOME is used.");
    }
    if (qEnvironmentVariableIsSet("HOME")) {
        return QString::fromUtf8(qgetenv("HOME"));
    }
    // With SUDO_USER set this repeats the lookup that came back empty above, and this time the
    // answer is returned even if it is empty.
    const QString home = Core::Platform::RealUserHomeFolder();
    Core::Log::LogWarning(
        QString("<MetaVariablesManager> HOME is not set; the password database's home folder '%1' is used.").arg(home));
    return home;
}

} // namespace ZolvaInstaller::MetaVariables
