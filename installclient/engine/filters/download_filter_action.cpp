/*
 * Assembles the filters of a download run and hands them to RunFilterPipeline, which locks the
 * graph, has the lambda fill the sequence and executes it. The filters share nothing but the
 * graph, so the order of the AddStep calls is what lets a later filter build on an earlier one's
 * result. The action itself keeps only the folders and the manifest pointer that the size filter
 * needs.
 */
#include "installclient/engine/filters/download_filter_action.h"

#include "core/sequence/execution_sequence.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/filter_pipeline_run.h"
#include "installclient/engine/filters/reset_filter.h"
#include "installclient/engine/filters/searcher_filter.h"
#include "installclient/engine/filters/size_filter.h"

#include <memory>

namespace ZolvaInstaller::InstallClient {

// The two folders are copied, but packageManifest stays a raw pointer and must remain valid until
// Execute has returned.
DownloadFilterAction::DownloadFilterAction(ComponentGraph* graph, const QString& unifiedPackagesCacheFolder,
                                           const QString& downloadFolder, DataModel::PackageManifest* packageManifest)
    : BaseFilterAction(graph), unifiedPackagesCacheFolder(unifiedPackagesCacheFolder), downloadFolder(downloadFolder),
      packageManifest(packageManifest)
{
}

void DownloadFilterAction::Execute()
{
    RunFilterPipeline(graph, Core::InstallMode::Download, [&](Core::Sequence::ExecutionSequence& sequence) {
        sequence.AddStep(std::make_unique<ResetFilter>(graph));
        sequence.AddStep(std::make_unique<SearcherFilter>(graph, nullptr));
        sequence.AddStep(std::make_unique<DefaultSelectionFilter>(graph));
        sequence.AddStep(std::make_unique<SizeFilter>(graph, Core::InstallMode::Download, QString(),
                                                      unifiedPackagesCacheFolder, downloadFolder, QString(),
                                                      QList<QString>(), packageManifest));
    });
}

} // namespace ZolvaInstaller::InstallClient
