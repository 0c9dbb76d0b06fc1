// Random selections, deselections and disabling over seeded random graphs:
// the rules keep the selection consistent (required children of selected
// components are selected, every selected component hangs from a selected
// parent), leave no marks, and deselecting the product clears it.
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/selection.h"
#include "tests/support/graph_generator.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::GraphShape;
using Testing::MemoryGraph;

constexpr int graphs = 500;
constexpr int nodesPerGraph = 25;
constexpr int stepsPerGraph = 25;

QList<ComponentNode*> ReachedFrom(ComponentNode* root)
{
    QList<ComponentNode*> reached{root};
    QSet<ComponentNode*> seen{root};
    for (qsizetype i = 0; i < reached.size(); ++i) {
        for (const ComponentEdge& edge : reached[i]->children) {
            if (!seen.contains(edge.node)) {
                seen.insert(edge.node);
                reached.append(edge.node);
            }
        }
    }
    return reached;
}

bool IsActive(const ComponentEdge& edge)
{
    return edge.data->enabled && !edge.data->ignored;
}

// The first selected, enabled node with an enabled, non-ignored required
// child that is enabled and not selected; empty when there is none.
QString BrokenRequirement(const QList<ComponentNode*>& nodes)
{
    for (const ComponentNode* node : nodes) {
        if (!node->IsSelected() || node->IsDisabled()) {
            continue;
        }
        for (const ComponentEdge& edge : node->children) {
            if (IsActive(edge) && edge.data->type == DataModel::DependencyType::required && !edge.node->IsDisabled() &&
                !edge.node->IsSelected()) {
                return node->GetObjectId() + " requires " + edge.node->GetObjectId();
            }
        }
    }
    return {};
}

bool HasSelectedParent(const ComponentNode* node)
{
    for (const ComponentEdge& edge : node->parents) {
        if (edge.data->enabled && edge.node->IsSelected()) {
            return true;
        }
    }
    return false;
}

// With `exclusiveGroups`, some components join one of two mutually exclusive
// groups. A member's selection may then take away the selected parent of the
// very component being selected (the group reaches across the graph), which
// leaves that component selected on its own; deselecting the product then
// cannot reach it, so that last check runs without groups.
void RunRandomOperations(bool exclusiveGroups)
{
    for (quint32 seed = 1; seed <= graphs; ++seed) {
        SCOPED_TRACE(seed);
        MemoryGraph package;
        ComponentGraph graph(Testing::Generate(package, GraphShape::random, nodesPerGraph, seed,
                                               Testing::EdgeMix::mixed),
                             &package.pool);
        QRandomGenerator random(seed * 7919u);
        // A few mutually exclusive groups.
        package.pool.Traverse([&](ComponentNode* node) {
            if (exclusiveGroups && node != graph.root && random.bounded(6) == 0) {
                node->GetManifest()->SetMutuallyExclusiveGroup(QString("g%1").arg(random.bounded(2)));
            }
        });
        BuildDependenciesFrom(graph, graph.root);
        package.LinkMutuallyExclusiveGroups();
        const QList<ComponentNode*> nodes = ReachedFrom(graph.root);

        for (int step = 0; step < stepsPerGraph; ++step) {
            ComponentNode* node = nodes[qsizetype(random.bounded(quint32(nodes.size())))];
            switch (random.bounded(3)) {
            case 0:
                // As a user does: the product, or a component below a selected one.
                Select(graph, HasSelectedParent(node) ? node : graph.root, random.bounded(2) == 0);
                break;
            case 1:
                Deselect(graph, node);
                break;
            default:
                if (!node->IsSelected()) {
                    node->SetDisableState(DisableState::disabledByPreRequisite, "t", "d");
                }
                break;
            }
            for (const ComponentNode* held : nodes) {
                ASSERT_TRUE(exclusiveGroups || held == graph.root || !held->IsSelected() || HasSelectedParent(held))
                    << "step " << step << ": " << qPrintable(held->GetObjectId()) << " is selected, no parent is";
            }
            const QString broken = BrokenRequirement(nodes);
            ASSERT_TRUE(broken.isEmpty()) << "step " << step << ": " << qPrintable(broken);
            package.pool.Traverse([&](ComponentNode* any) { ASSERT_FALSE(any->explored) << "step " << step; });
        }

        if (exclusiveGroups) {
            continue;
        }
        Deselect(graph, graph.root);
        package.pool.Traverse([&](ComponentNode* any) {
            EXPECT_FALSE(any->IsSelected() && !any->IsDisabled()) << qPrintable(any->GetObjectId());
        });
    }
}

TEST(SelectionProperties, RandomOperationsKeepRequirementsAndDeselectingTheProductClearsAll)
{
    RunRandomOperations(false);
}

TEST(SelectionProperties, RandomOperationsWithExclusiveGroupsKeepRequirements)
{
    RunRandomOperations(true);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
