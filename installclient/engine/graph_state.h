#pragma once

#include "installclient/engine/component_graph.h"

#include <QString>
#include <QTextStream>

namespace ZolvaInstaller::InstallClient {

// Returns every node of the graph's pool (reached from this root or not) to
// the state of a freshly built node: enabled with empty reasons, not
// installed, not selected, directory not locked; every edge enabled and not
// ignored; both graph sizes 0; marks cleared. Manifests, variables, edges,
// installed-version lists, upgrade records and mutually exclusive peers stay.
// Does nothing for a null graph, root or pool.
void ResetGraphState(ComponentGraph* graph);

// Writes the graph's edges as a Graphviz file "<root object id><suffix>.dot"
// in the main log's folder, every edge reached from the root once, grouped by
// parent in depth-first pre-order. Path separators and control characters of
// the name become "_". With no main log open it logs a warning and writes
// nothing. Clears the marks.
void DumpGraphAsDot(ComponentGraph* graph, const QString& suffix);
// The edge lines of the node and of everything below it not yet explored.
void DumpNodeAsDot(ComponentNode* node, QTextStream& stream);

// Logs "Graph State Dump." with one line per node reached from the root
// (object id, Enabled/Disabled, Selected/Not Selected, Installed/Not
// Installed) as one entry: into the user log first when `toUserLog`, then
// into the main log. Clears the marks.
void DumpGraphState(ComponentGraph* graph, bool toUserLog);
// The state lines of the node and of everything below it not yet explored.
void DumpNodeState(ComponentNode* node, QTextStream& stream);

} // namespace ZolvaInstaller::InstallClient
