#pragma once

#include "core/version.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/documents/session/action_remove.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Eclipse;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::Core::Utils {
class EclipseInstance;
}
namespace ZolvaInstaller::StowkeeperCommon {
class Session;
}

namespace ZolvaInstaller::IntegrationTools {

// What one package asks of an Eclipse installation: plug-ins to remove
// (first) and plug-ins to install.
struct EclipseWork {
    QList<DataModel::ActionRemove> removals;
    QList<DataModel::ActionInstall> installations;
};

// Installs a package's Eclipse plug-ins into an Eclipse installation and
// removes them again, through the installation's p2 director. Results are
// 0 (success) or 1 (failure); nothing throws.
class EclipseIntegration {
public:
    // Integrates the block into the Eclipse executable at `path`. With a
    // session nothing is started: the path and the work are stored in the
    // session for the run that completes it, and the result is 0.
    static int IntegrateInEclipse(const DataModel::Eclipse& eclipse, const QString& path,
                                  const std::shared_ptr<StowkeeperCommon::Session>& session,
                                  MetaVariables::MetaVariablesManager& variables);
    // Takes the block's plug-ins away again; with a session only the path
    // and the removals are stored.
    static int UnintegrateFromEclipse(const DataModel::Eclipse& eclipse, const QString& path,
                                      const std::shared_ptr<StowkeeperCommon::Session>& session,
                                      MetaVariables::MetaVariablesManager& variables);

    // The work to integrate the block: for every plug-in whose installation
    // condition holds, removals of its deprecated plug-ins and of any
    // version of itself, then its installation when its file name resolves.
    static EclipseWork PrepareIntegration(const DataModel::Eclipse& eclipse,
                                          MetaVariables::MetaVariablesManager& variables);
    // The work to take the block away: the removal of any version of every
    // plug-in whose removal condition holds.
    static EclipseWork PrepareUnintegration(const DataModel::Eclipse& eclipse,
                                            MetaVariables::MetaVariablesManager& variables);

    // Carries the work out against the Eclipse executable at `path`:
    // removals first; installations in dependency order. An empty or
    // unusable Eclipse is logged and gives 0.
    static int MakeEclipseIntegration(const QString& path, const QList<DataModel::ActionRemove>& removals,
                                      const QList<DataModel::ActionInstall>& installations);

    static int ProcessEclipseRemoveActions(const Core::Utils::EclipseInstance& instance,
                                           const QList<DataModel::ActionRemove>& removals);
    static int ProcessEclipseInstallActions(const Core::Utils::EclipseInstance& instance,
                                            const QList<DataModel::ActionInstall>& installations);
};

// A version text as a version; an Eclipse plug-in version when it is not a
// plain one; 0.0.0.0 (with an error line) when it is neither.
Core::Version buildVersion(const QString& text);

// The p2 repository address of a plug-in file: "file://" and the file, in
// "jar:" ... "!/" when it ends with ".zip" (case-sensitive).
QString RepositoryOf(const QString& file);

} // namespace ZolvaInstaller::IntegrationTools
