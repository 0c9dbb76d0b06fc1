#pragma once

#include "prerequisites/prerequisite_result.h"

namespace ZolvaInstaller::InstallClient {
// Stands in for the engine's node: results only hold pointers to nodes.
template <class T> class GraphNode {
};
class ComponentData {};
} // namespace ZolvaInstaller::InstallClient
