#pragma once

#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/base_filter.h"
#include "prerequisites/prerequisite_processor.h"

namespace ZolvaInstaller::InstallClient {

// Evaluates the prerequisites of the components and of the product (the
// common block) for one install mode and sequence, and deselects and
// disables the components that fail a critical check, with the failure's
// texts as the reason. For the install-condition sequence it evaluates the
// components' install conditions instead, disables those that fail and gives
// back those disabled by an earlier run whose condition passes now: they are
// enabled, and selected again (with the ancestors their failure deselected)
// when a parent is selected.
//
// A failing check never plans a removal: an installed component stays
// selected, and a deselection stops at installed components. A product in
// downgrade prevention gets the one downgrade result and its components are
// not evaluated.
class PreRequisitesFilter final : public BaseFilter {
public:
    // `resultsTable` (may be null, not owned) gets the results on every exit
    // after the components were evaluated.
    PreRequisitesFilter(ComponentGraph* graph, MetaVariables::MetaVariablesManager* metaVariables,
                        Core::InstallMode mode, DataModel::PreRequisiteSequence sequence,
                        const DataModel::PreRequisites& prerequisites,
                        PreRequisiteManager::ExecutedPrerequisites* resultsTable,
                        const PreRequisiteManager::PreRequisiteEnvironment& environment = {});
    ~PreRequisitesFilter() override;

    void Execute() override;

private:
    PreRequisiteManager::ExecutedPrerequisites ComponentResults(ComponentGraph& target) const;
    void ExecuteCommonPreRequisites(ComponentGraph& target);
    void DisableOnCriticalFailures(ComponentGraph& target, QList<ComponentNode*>& previouslyDisabled);
    void DisableFailingNode(ComponentNode* node, const PreRequisiteManager::PreRequisiteResult& failure) const;
    void GiveBackPassingNodes(ComponentGraph& target, const QList<ComponentNode*>& previouslyDisabled);

    Core::InstallMode mode;
    DataModel::PreRequisiteSequence sequence;
    PreRequisiteManager::ExecutedPrerequisites results;
    PreRequisiteManager::ExecutedPrerequisites* resultsTable;
    DataModel::PreRequisites prerequisites;
    MetaVariables::MetaVariablesManager* metaVariables;
    PreRequisiteManager::PreRequisiteEnvironment environment;
};

} // namespace ZolvaInstaller::InstallClient
