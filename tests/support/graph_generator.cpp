/*
 * Fills a MemoryGraph with components and dependencies in a chosen shape, to get graphs of any
 * size without writing notation. Generate creates the nodes first, then asks ChildrenOf for the
 * child numbers of each node and turns them into dependencies by id. One seeded random generator
 * serves both passes, so the order of the draws is part of what a seed means.
 * GenerateDiamondLattice draws nothing and builds its layers directly.
 */
#include "tests/support/graph_generator.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ZolvaInstaller::Testing {

namespace {

using InstallClient::ComponentNode;
using InstallClient::DependencyData;

QString NodeId(int number)
{
    return number == 0 ? QString("root") : QString("c%1").arg(number);
}

// The children of node `number` in the shape.
std::vector<int> ChildrenOf(GraphShape shape, int number, int nodes, QRandomGenerator& random)
{
    std::vector<int> children;
    switch (shape) {
    case GraphShape::star:
        if (number == 0) {
            children.resize(size_t(std::max(nodes - 1, 0)));
            // Numbers the children from 1 up, so 4 nodes give 1, 2 and 3; a lone root gets none.
            std::iota(children.begin(), children.end(), 1);
        }
        break;
    case GraphShape::chain:
        if (number + 1 < nodes) {
            children.push_back(number + 1);
        }
        break;
    case GraphShape::lattice:
        if (number == 0) {
            for (int column = 0; column < latticeWidth && column + 1 < nodes; ++column) {
                children.push_back(column + 1);
            }
        } else {
            const int layer = (number - 1) / latticeWidth;
            const int column = (number - 1) % latticeWidth;
            for (int offset : {0, 1}) {
                // Node 50 at width 50 is layer 0, column 49: offset 0 gives 100, and offset 1
                // wraps to column 0 of the next layer, 51. Children past the last node are
                // dropped, so an incomplete last layer is fine.
                const int below = (layer + 1) * latticeWidth + (column + offset) % latticeWidth + 1;
                if (below < nodes) {
                    children.push_back(below);
                }
            }
        }
        break;
    case GraphShape::random: {
        const int remaining = nodes - number - 1;
        // No more children are wanted than there are higher numbers, or the search for distinct
        // ones would never end. The last node has 0 remaining and draws nothing.
        const int wanted = std::min(randomOutDegree, remaining);
        while (int(children.size()) < wanted) {
            // Drawing only from higher numbers keeps the graph free of cycles.
            const int candidate = number + 1 + int(random.bounded(quint32(remaining)));
            if (std::find(children.begin(), children.end(), candidate) == children.end()) {
                children.push_back(candidate);
            }
        }
        break;
    }
    }
    return children;
}

} // namespace

ComponentNode* Generate(MemoryGraph& graph, GraphShape shape, int nodes, quint32 seed, EdgeMix mix)
{
    QRandomGenerator random(seed);
    std::vector<ComponentNode*> created;
    created.reserve(size_t(nodes));
    for (int number = 0; number < nodes; ++number) {
        ComponentNode* node = graph.AddComponent(NodeId(number));
        if (mix == EdgeMix::mixed) {
            // These draws come before those for the edges; adding or moving one changes every
            // later draw for the same seed.
            node->GetManifest()->SetVisible(random.bounded(2) == 0);
            node->GetManifest()->SetGroup(random.bounded(8) == 0);
        }
        created.push_back(node);
    }
    // Needs at least one node, as front() of an empty vector is undefined.
    created.front()->GetManifest()->SetType(DataModel::ManifestType::product);
    for (int number = 0; number < nodes; ++number) {
        for (int child : ChildrenOf(shape, number, nodes, random)) {
            DataModel::DependencyType type = DataModel::DependencyType::required;
            int visible = DependencyData::notDeclared;
            if (mix == EdgeMix::mixed) {
                type = DataModel::DependencyType(random.bounded(3));
                visible = int(random.bounded(3));
            }
            graph.AddDependency(created[size_t(number)], NodeId(child), type, visible);
        }
    }
    return created.front();
}

ComponentNode* GenerateDiamondLattice(MemoryGraph& graph, int depth, int width)
{
    // With width 2, layer 1 and column 0 give c3, the first number after the two of layer 0.
    const auto layerNode = [width](int layer, int column) { return NodeId(layer * width + column + 1); };
    ComponentNode* root = graph.AddComponent(NodeId(0));
    root->GetManifest()->SetType(DataModel::ManifestType::product);
    for (int layer = 0; layer < depth; ++layer) {
        for (int column = 0; column < width; ++column) {
            graph.AddComponent(layerNode(layer, column));
        }
    }
    graph.AddComponent("bottom");
    // With depth 0 there is no first layer to depend on; the root is then tied to "bottom" at the
    // end.
    for (int column = 0; column < width && depth > 0; ++column) {
        graph.AddDependency(root, layerNode(0, column), DataModel::DependencyType::required);
    }
    for (int layer = 0; layer < depth; ++layer) {
        for (int column = 0; column < width; ++column) {
            ComponentNode* node = graph.Node(layerNode(layer, column));
            if (layer + 1 == depth) {
                graph.AddDependency(node, "bottom", DataModel::DependencyType::required);
                continue;
            }
            QStringList below{layerNode(layer + 1, column)};
            const QString neighbour = layerNode(layer + 1, (column + 1) % width);
            // At width 1 the right neighbour wraps to the node below itself, which must not become
            // a second dependency.
            if (!below.contains(neighbour)) {
                below.append(neighbour);
            }
            for (const QString& child : below) {
                graph.AddDependency(node, child, DataModel::DependencyType::required);
            }
        }
    }
    if (depth == 0) {
        graph.AddDependency(root, "bottom", DataModel::DependencyType::required);
    }
    return root;
}

const char* ShapeName(GraphShape shape)
{
    switch (shape) {
    case GraphShape::star:
        return "star";
    case GraphShape::chain:
        return "chain";
    case GraphShape::lattice:
        return "lattice";
    case GraphShape::random:
        return "random";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace ZolvaInstaller::Testing
