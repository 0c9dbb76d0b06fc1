#pragma once

#include "installclient/engine/component_graph.h"
#include "prerequisites/prerequisite_processor.h"

namespace ZolvaInstaller::InstallClient {

// Whether a component takes part in a prerequisite run of this mode and
// sequence: after loading every component does; after the selection and
// before installing, those whose installation changes (install, modify) or
// the installed ones (repair, remove); for install conditions the selected,
// installed and condition-disabled ones (the installed ones for remove).
bool IsConcernedByPreRequisites(const ComponentNode& node, Core::InstallMode mode,
                                DataModel::PreRequisiteSequence sequence);

// Adds a node's results to the results gathered so far: an id seen first is
// taken over; a failure replaces an earlier pass of the same id. A failure
// lists the node; a pass adds no node to an earlier failure.
void MergeNodeResults(PreRequisiteManager::ExecutedPrerequisites& into,
                      PreRequisiteManager::ExecutedPrerequisites&& nodeResults, ComponentNode* node);

// Evaluates the prerequisites (the install conditions for that sequence) of
// every concerned component at or below `node`, children before parents,
// each node once, each in its own variables (their updatable values are
// cleared first). The results gathered so far are the processor's cache, so
// an id shared by many components is evaluated once and lists them all. A
// manifest that cannot be loaded ends the walk with an error line and the
// results gathered until then. The walk marks are cleared on every exit.
PreRequisiteManager::ExecutedPrerequisites
ExecutePreRequisites(ComponentGraph* graph, ComponentNode* node, Core::InstallMode mode,
                     DataModel::PreRequisiteSequence sequence,
                     const PreRequisiteManager::PreRequisiteEnvironment& environment = {});

} // namespace ZolvaInstaller::InstallClient
