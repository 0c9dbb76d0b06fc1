/*
 * Evaluates prerequisites or install conditions over a part of the component graph and gathers the
 * outcomes in one map keyed by id. ExecutePreRequisites walks from the given node, and for each
 * node reached IsConcernedByPreRequisites decides from mode, sequence and node state whether it
 * takes part. The processor evaluates the node's manifest entries against the node's variables,
 * with the map gathered so far as its cache. MergeNodeResults then folds the node's outcomes into
 * that map, so what one node found is there for the nodes visited after it.
 */
#include "installclient/engine/graph_prerequisites.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/engine/graph_walk.h"
#include "metavariables/meta_variables_manager.h"

#include <memory>

namespace ZolvaInstaller::InstallClient {

using Core::InstallMode;
using Core::Log;
using DataModel::PreRequisiteSequence;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteProcessor;
using PreRequisiteManager::PreRequisiteResult;

bool IsConcernedByPreRequisites(const ComponentNode& node, InstallMode mode, PreRequisiteSequence sequence)
{
    const bool installed = node.IsInstalled();
    const bool selected = node.IsSelected();
    // A component disabled by its install condition may be neither selected nor installed; this
    // flag still lets it into a condition run, so that its condition is evaluated again.
    const bool conditionDisabled = node.disableState == DisableState::disabledByInstallCondition;
    switch (sequence) {
    case PreRequisiteSequence::afterLoading:
        return true;
    case PreRequisiteSequence::afterComponentSelection:
    case PreRequisiteSequence::beforeInstall:
        if (mode == InstallMode::Install || mode == InstallMode::Modify) {
            // Selected but not installed means it will be installed, installed but not selected
            // means it will be removed; when both agree nothing changes and the component is
            // skipped.
            return selected != installed;
        }
        // Repair and remove look at the installed state alone; the selection plays no part.
        return (mode == InstallMode::Repair || mode == InstallMode::Remove) && installed;
    case PreRequisiteSequence::installCondition:
        if (mode == InstallMode::Install || mode == InstallMode::Modify || mode == InstallMode::Repair) {
            return selected || installed || conditionDisabled;
        }
        return mode == InstallMode::Remove && installed;
    }
    // Each case above returns, so only a sequence value without a case gets here, and it concerns
    // no component.
    return false;
}

// An empty result stands for a pass. Suppose an id passes for A, then fails for B and C, then
// passes for D: A's pass is stored, B's failure replaces it and lists B, C is appended to B's
// entry, and D changes nothing. `nodeResults` is drained on the way.
void MergeNodeResults(ExecutedPrerequisites& into, ExecutedPrerequisites&& nodeResults, ComponentNode* node)
{
    while (!nodeResults.isEmpty()) {
        const auto first = nodeResults.begin();
        // The key is copied because erasing the entry below invalidates the iterator.
        const QString key = first.key();
        // Taken out of the node's map so that the held entry's node list is
        // not shared with a copy while the node is appended.
        PreRequisiteResult mine = std::move(first.value());
        nodeResults.erase(first);
        // Must be read before `mine` is moved from, since the append at the end of the loop still
        // depends on it.
        const bool failed = !mine.IsEmpty();
        auto held = into.find(key);
        if (held == into.end()) {
            held = into.insert(key, std::move(mine));
        } else if (held->IsEmpty() && failed) {
            *held = std::move(mine);
        } else {
            // The earlier entry stands, so this node's copy is dropped now, before the append, to
            // release anything the two share.
            mine = PreRequisiteResult();
        }
        if (failed) {
            held->PushBackComponentNode(node);
        }
    }
}

ExecutedPrerequisites ExecutePreRequisites(ComponentGraph* graph, ComponentNode* node, InstallMode mode,
                                           PreRequisiteSequence sequence,
                                           const PreRequisiteManager::PreRequisiteEnvironment& environment)
{
    ExecutedPrerequisites results;
    const auto evaluate = [&](ComponentNode* visited) {
        // The manifest is fetched before the concern test, so a load failure ends the walk even at
        // a component that would have been skipped.
        DataModel::UnifiedPackageManifest* manifest = visited ? visited->GetManifest() : nullptr;
        if (!manifest || !IsConcernedByPreRequisites(*visited, mode, sequence) || !visited->metaVariables) {
            return;
        }
        visited->metaVariables->ClearUpdatableValues();
        // Payloads fetched elsewhere than the package's folder are the
        // checks' "Payload"; the component's own variables keep the package's.
        std::shared_ptr<MetaVariables::MetaVariablesManager> fetched;
        if (!visited->preDownloadFolder.isEmpty()) {
            fetched = std::make_shared<MetaVariables::MetaVariablesManager>(visited->metaVariables);
            fetched->SetVariable(Core::payloadVariableName, visited->preDownloadFolder);
        }
        // `fetched` is declared outside the branch so that it lives as long as this reference to
        // it.
        MetaVariables::MetaVariablesManager& variables = fetched ? *fetched : *visited->metaVariables;
        ExecutedPrerequisites nodeResults =
            sequence == PreRequisiteSequence::installCondition
                ? PreRequisiteProcessor::ExecutePreRequisites(manifest->GetInstallationCondition(), variables, mode,
                                                              results, environment)
                : PreRequisiteProcessor::ExecutePreRequisites(manifest->GetPreRequisites(), manifest->GetPayloads(),
                                                              variables, mode, sequence, results, environment);
        MergeNodeResults(results, std::move(nodeResults), visited);
    };
    // The marks guard sits inside the try block, so on an exception it is destroyed before the
    // handler runs. Exceptions other than CoreException go on to the caller, with the marks reset
    // as well.
    try {
        const MarksReset marksReset(graph ? graph->pool : nullptr);
        DFS(node, evaluate);
    } catch (const Core::CoreException& exception) {
        Log::LogError(
            QString("Exception occured during execution of prerequisites: '%1'").arg(exception.GetReason()));
    }
    return results;
}

} // namespace ZolvaInstaller::InstallClient
