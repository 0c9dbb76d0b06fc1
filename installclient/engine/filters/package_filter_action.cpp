/*
 * Assembles the filter sequence for one install mode and runs it over the graph. The steps
 * communicate through the graph's nodes, so their order is the contract: each later filter reads
 * the folders, locks, selections and disables that earlier ones left behind. Install runs eleven
 * steps, modify and repair ten (no default selection), and remove eight (no coexistence rules or
 * install conditions either).
 */
#include "installclient/engine/filters/package_filter_action.h"

#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "database/db/installed_component_folders.h"
#include "installclient/engine/filters/coexistence_filter.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/filter_pipeline_run.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"
#include "installclient/engine/filters/installation_directory_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/filters/lock_installation_directory_filter.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/filters/reset_filter.h"
#include "installclient/engine/filters/searcher_filter.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/i_filter_package.h"

#include <memory>
#include <optional>

namespace ZolvaInstaller::InstallClient {

using DataModel::PreRequisiteSequence;

// The folders and the prerequisites are copied into the action, while everything passed by pointer
// has to outlive the run.
PackageFilterAction::PackageFilterAction(ComponentGraph* graph, IFilterPackage* package,
                                         StowkeeperCommon::DB::CacheDatabase* database,
                                         const QString& installerCacheFolder, const QString& unifiedPackagesCacheFolder,
                                         const QString& downloadCacheFolder,
                                         const DataModel::PreRequisites& prerequisites,
                                         PreRequisiteManager::ExecutedPrerequisites* results,
                                         MetaVariables::MetaVariablesManager* manager)
    : BaseFilterAction(graph), package(package), database(database), installerCacheFolder(installerCacheFolder),
      unifiedPackagesCacheFolder(unifiedPackagesCacheFolder), downloadCacheFolder(downloadCacheFolder),
      prerequisites(prerequisites), results(results), manager(manager)
{
}

// Shared by the four mode actions, which differ only in the mode they pass. The database view is a
// local of this method, not of the callback, because the searcher step keeps a pointer to it after
// the callback has returned.
void PackageFilterAction::Run(Core::InstallMode mode)
{
    // The searchers' view of the database lives as long as the sequence.
    std::optional<StowkeeperCommon::DB::InstalledComponentFolders> installedFolders;
    if (database) {
        installedFolders.emplace(*database);
    }
    const bool remove = mode == Core::InstallMode::Remove;
    RunFilterPipeline(graph, mode, [&](Core::Sequence::ExecutionSequence& sequence) {
        // Every pipeline starts from the built state: a graph that ran a
        // pipeline before (another mode, or a re-activated product) keeps
        // no disables or selections of that run.
        sequence.AddStep(std::make_unique<ResetFilter>(graph));
        sequence.AddStep(std::make_unique<SearcherFilter>(graph, installedFolders ? &*installedFolders : nullptr));
        if (mode == Core::InstallMode::Install) {
            sequence.AddStep(std::make_unique<DefaultSelectionFilter>(graph));
        }
        sequence.AddStep(std::make_unique<InstallationDirectoryFilter>(graph));
        sequence.AddStep(std::make_unique<InstalledFilter>(graph, mode, database));
        // Has to follow the installed filter: folders set there are kept, and only components
        // still without one get a recorded or default folder.
        sequence.AddStep(std::make_unique<LockInstallationDirectoryFilter>(graph, database, manager));
        if (!remove) {
            sequence.AddStep(std::make_unique<CoexistenceFilter>(graph, database));
        }
        // Comes after the folder steps because the product's prerequisites see the root's
        // "InstallDir", which this filter copies into `manager` before it executes them.
        sequence.AddStep(std::make_unique<PreRequisitesFilter>(graph, manager, mode, PreRequisiteSequence::afterLoading,
                                                               prerequisites, results));
        sequence.AddStep(std::make_unique<IDEIntegrationDataFilter>(
            graph, mode, package, QList<DataModel::IDEType>{DataModel::IDEType::Eclipse, DataModel::IDEType::Xcode}));
        if (!remove) {
            // The same filter class in its other role. It gets an empty prerequisite list because
            // product-wide prerequisites are not executed for install conditions, and no table, so
            // its results are not handed to the caller.
            sequence.AddStep(std::make_unique<PreRequisitesFilter>(
                graph, manager, mode, PreRequisiteSequence::installCondition, DataModel::PreRequisites(), nullptr));
        }
        // Without a package the location is empty and the list of loaded manifests has no entries.
        sequence.AddStep(std::make_unique<SizeFilter>(graph, mode, installerCacheFolder, unifiedPackagesCacheFolder,
                                                      downloadCacheFolder, package ? package->GetLocation() : QString(),
                                                      package ? package->GetLoadedContentManifests() : QList<QString>(),
                                                      nullptr));
    });
}

} // namespace ZolvaInstaller::InstallClient
