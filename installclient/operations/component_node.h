#pragma once

namespace ZolvaInstaller::InstallClient {

template <class T>
class GraphNode;
class ComponentData;

namespace Operations {
// A node of the component graph, as the operations' actions hold it.
using ComponentNode = GraphNode<ComponentData>;
} // namespace Operations

} // namespace ZolvaInstaller::InstallClient
