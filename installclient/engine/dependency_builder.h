#pragma once

#include "installclient/engine/component_graph.h"

namespace ZolvaInstaller::InstallClient {

// Links the dependencies below `node`: for each dependency of each reached
// manifest, in manifest order, an edge to the pool's latest node that the
// dependency's range matches, then the same below that child. Marks the
// nodes it completes `explored` and leaves the marks set.
//
// A node that an earlier build over the same pool linked completely is not
// linked again (its edges are there already). Throws:
// - Core::ArgumentException "Null argument passed to build deps." for a
//   null node;
// - Core::CoreException with the reason when a node's own manifest cannot be
//   loaded (the reason also goes to the user-interface error list);
// - Core::UnsatisfiedDependencyException for a required dependency that
//   matches no node;
// - Core::MalformedPackageException naming the path of object ids when the
//   dependencies form a cycle (also in the user-interface error list).
// A build that throws takes back the edges it added and the `unreached`
// marks it cleared.
void BuildDependenciesFrom(ComponentNode* node, NodePool& pool);

// The node form over the graph's pool; the marks are cleared on every exit.
void BuildDependenciesFrom(ComponentGraph& graph, ComponentNode* node);

} // namespace ZolvaInstaller::InstallClient
