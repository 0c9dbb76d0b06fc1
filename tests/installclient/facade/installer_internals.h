#pragma once

#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/facade/installer.h"
#include "installclient/installerstate/base_strategy.h"
#include "installclient/package/component_selector.h"
#include "installclient/package/ide_integration_setter.h"
#include "installclient/package/installation_directory_setter.h"
#include "installclient/package/package.h"
#include "installclient/package/prerequisites_checker.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "installclient/update/product_update_checker.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <memory>

namespace ZolvaInstaller::InstallClient {

// What the facade keeps to itself and the tests look at: its workers and
// their thread.
struct InstallerInternals {
    static QList<QObject*> Workers(const Installer& installer)
    {
        return {installer.componentSelector, installer.installationDirectorySetter, installer.preRequisitesChecker,
                installer.ideIntegrationSetter, installer.productUpdateChecker};
    }
    static const QThread& WorkerThread(const Installer& installer) { return installer.workerThread; }
    static bool WorkerRequestPending(const Installer& installer) { return installer.workerRequestPending.load(); }
    static ProductsPool& Products(const Installer& installer) { return *installer.productsPool; }
    static UnifiedObjectsPool<Package>& Packages(const Installer& installer) { return *installer.packagesPool; }

    // Product update.
    static ProductUpdateChecker* UpdateChecker(const Installer& installer) { return installer.productUpdateChecker; }
    // As after a change of the consent status, so that its saving at the end
    // of a run leaves a line.
    static void MarkConsentModified(Installer& installer) { installer.yopaConsentStatusModified = true; }

    // Prerequisite results and IDE integration.
    static void SetInstallMode(Installer& installer, Core::InstallMode mode) { installer.installMode = mode; }
    // As a removal's start finds it in the product's note.
    static void SetInstallDirMadeByInstall(Installer& installer, const QString& folder)
    {
        installer.installDirMadeByInstall = folder;
    }
    static void ProcessPreRequisitesResultsSync(Installer& installer,
                                                const PreRequisiteManager::ExecutedPrerequisites& results,
                                                DataModel::PreRequisiteSequence sequence)
    {
        installer.ProcessPreRequisitesResultsSync(results, sequence);
    }
    static QList<PreRequisiteManager::PreRequisiteResult> PostponedComponentsPrerequisites(const Installer& installer)
    {
        return installer.GetPostponedComponentsPrerequisites();
    }
    static void FetchLatestEclipsePath(Installer& installer) { installer.FetchLatestEclipsePath(); }

    // Selection and sizes.
    static const SizeFilter* SizeFilterOf(const Installer& installer) { return installer.sizeFilter.get(); }
    static QString DatabaseFile(const Installer& installer)
    {
        return installer.stowkeeperHandle ? installer.stowkeeperHandle->GetDatabaseFilePath() : QString();
    }
    static void MarkGraphLoading(Installer& installer, Product* product) { installer.SetProductGraphLoading(product); }

    // Run control: the strategy a test gives the facade in place of the
    // install mode's own.
    static void SetStrategy(Installer& installer, std::unique_ptr<InstallerState::BaseStrategy> strategy)
    {
        installer.strategy = std::move(strategy);
    }
};

} // namespace ZolvaInstaller::InstallClient
