/*
 * Works out, from the signed manifests, the folders and databases that belong to the installer and
 * its back end. The constructor does all the reading, in two independent steps, the installer's
 * own folders first and the back end's second, and turns a CoreException from either into the
 * error text. The queries afterwards only compare paths with the stored defaults and touch no
 * manifest again.
 */
#include "installer/signed_state_locations.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/id_format.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace ZolvaInstaller::InstallClient {

SignedStateLocations::SignedStateLocations(const DataModel::InstallerManifest& installer,
                                                 MetaVariables::MetaVariablesManager& variables)
{
    const QList<std::shared_ptr<DataModel::Manifest>> packages = installer.GetPackages();
    // The first package is taken to be the back end's manifest. The cast is not checked at run
    // time, so the installer's manifest has to keep the back end in first place.
    const auto configured =
        packages.isEmpty() ? nullptr : std::static_pointer_cast<DataModel::StowkeeperManifest>(packages.first());
    if (!configured) {
        error = QStringLiteral("the installer's manifest names no back end");
        return;
    }
    // Makes a path absolute and cleaned before it is stored, so that others can compare it as
    // text. When both roles give the same folder it is stored once, and an empty path is dropped.
    const auto add = [](QStringList& list, const QString& path) {
        const QString cleaned = path.isEmpty() ? QString() : QDir::cleanPath(Core::IO::GetAbsolutePath(path));
        if (!cleaned.isEmpty() && !list.contains(cleaned)) {
            list << cleaned;
        }
    };
    try {
        // The first pass takes the path of the role this process runs in, the second the
        // per-machine one.
        for (const bool perMachine : {false, true}) {
            const DataModel::RoleDependentData<QString> caches = installer.GetInstallerCacheLocation();
            const QString cacheRoot =
                MetaVariables::Render(perMachine ? caches.GetPerMachine() : caches.GetCurrent(), variables);
            if (!cacheRoot.isEmpty()) {
                add(installerCaches, Core::IO::JoinPath(cacheRoot, installer.GetId()));
                add(instancesFolders, Core::IO::JoinPath(cacheRoot, Core::installerInstancesFolderName));
            }
            const DataModel::RoleDependentData<QString> downloads = installer.GetDownloadCacheLocation();
            add(runFolders, MetaVariables::Render(perMachine ? downloads.GetPerMachine() : downloads.GetCurrent(),
                                                  variables));
        }
    } catch (const Core::CoreException& exception) {
        // The failure may come in the second pass, when the first has already added its folders.
        // Clearing the lists leaves no half-filled answer behind.
        installerCaches.clear();
        instancesFolders.clear();
        runFolders.clear();
        error = QStringLiteral("the installer's cache location cannot be resolved: %1").arg(exception.GetReason());
    }
    // Runs even when the step above failed, and its failure leaves the installer's cache and
    // instances folders in place. If both fail, the later message replaces the earlier one in
    // error.
    try {
        for (const bool perMachine : {false, true}) {
            const DataModel::RoleDependentData<QString> folders = configured->GetInstallationDirectory().GetPath();
            const QString folder =
                MetaVariables::Render(perMachine ? folders.GetPerMachine() : folders.GetCurrent(), variables);
            add(backEndFolders, folder);
            // The folder is added before its manifest is read, so a manifest that fails to load
            // has to take the folder out again; the handler below does so by clearing the list for
            // both roles.
            const auto backEnd = ManifestLoader::FromFileChecked<DataModel::StowkeeperManifest>(
                Core::IO::JoinPath(folder, Core::stowkeeperManifestFileName));
            const DataModel::RoleDependentData<QString> databases = backEnd->GetDatabaseLocation();
            add(defaults,
                MetaVariables::Render(perMachine ? databases.GetPerMachine() : databases.GetCurrent(), variables));
            const DataModel::RoleDependentData<QString> packages = backEnd->GetUnifiedPackagesCacheLocation();
            add(runFolders,
                MetaVariables::Render(perMachine ? packages.GetPerMachine() : packages.GetCurrent(), variables));
        }
    } catch (const Core::CoreException& exception) {
        defaults.clear();
        backEndFolders.clear();
        error = QStringLiteral("the back end's signed manifest cannot be read: %1").arg(exception.GetReason());
    }
}

// With a default of "/s/c.db", both "/s/c.db" and "/s/instances/<id>/c.db" give "/s".
// "/s/instances/c.db" gives an empty string, because the folder above its own is "/s" and not
// "/s/instances".
QString SignedStateLocations::StateFolderOf(const QString& database) const
{
    if (database.isEmpty() || !QDir::isAbsolutePath(database)) {
        return QString();
    }
    const QString cleaned = QDir::cleanPath(database);
    for (const QString& known : defaults) {
        const QString folder = QFileInfo(known).absolutePath();
        if (cleaned == known) {
            return folder;
        }
        // "<folder>/instances/<id>/<name>" with an id as instances are named.
        const QFileInfo file(cleaned);
        const QString instanceFolder = file.absolutePath();
        const QString id = QFileInfo(instanceFolder).fileName();
        if (file.fileName() == QFileInfo(known).fileName() &&
            QFileInfo(instanceFolder).absolutePath() == Core::IO::JoinPath(folder, Core::installerInstancesFolderName)) {
            try {
                // Reports a badly formed id by throwing. The path has the right shape but cannot
                // be an instance's, so the search ends with an empty answer.
                DataModel::CheckInstanceIdFormat(id);
                return folder;
            } catch (const Core::CoreException&) {
                return QString();
            }
        }
    }
    return QString();
}

// The first default lying directly in the folder gives the name; the result is empty when none
// does. The argument is cleaned here, so a trailing slash does no harm.
QString SignedStateLocations::DatabaseNameIn(const QString& stateFolder) const
{
    for (const QString& known : defaults) {
        if (QFileInfo(known).absolutePath() == QDir::cleanPath(stateFolder)) {
            return QFileInfo(known).fileName();
        }
    }
    return QString();
}

} // namespace ZolvaInstaller::InstallClient
