// Install and modify sequences of small graphs: the install, removal and
// framing blocks compared with golden dumps, the order of removals below
// nodes with several parents, and refusals that leave the caller's sequence
// as it was.
#include "core/core_exception.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/operations/package_operations.h"
#include "installclient/operations/session_operations.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/sequence/sequence_fixture.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ComponentGraph;
using InstallClient::OperationsSequence;
using InstallClient::SequenceCreator;

namespace {

class ModifySequenceTest : public SequenceCreatorTest {
protected:
    void SetUp() override
    {
        SequenceCreatorTest::SetUp();
        TrustTestRoot();
        written = std::make_unique<TestPackage>(InstallerPackageDescription());
        model = std::make_unique<InstallClient::Package>(written->PackageManifestPath(),
                                                         std::make_shared<MetaVariables::MetaVariablesManager>());
    }

    std::unique_ptr<TestPackage> written;
    std::unique_ptr<InstallClient::Package> model;
};

TEST_F(ModifySequenceTest, InstallsChildrenFirstAndRemovesDeselectedComponentsInTheirOwnBlock)
{
    struct Case {
        const char* golden;
        QStringList installed;
        QStringList selected;
        qsizetype removals;
        qsizetype installs;
    };
    // A holds C; B, D and E are optional, E below B.
    const char* notation = "P(product): A req; B opt; D opt\nA: C req\nB: E req";
    for (const Case& c : {
             Case{"install_fresh", {}, {"P", "A", "B", "C", "D", "E"}, 0, 6},
             Case{"modify_deselect", {"P", "A", "B", "C", "D", "E"}, {"P", "A", "C"}, 3, 3},
             Case{"modify_root_not_selected", {"P", "A", "C"}, {}, 3, 0},
         }) {
        SCOPED_TRACE(c.golden);
        MemoryGraph package(notation);
        ComponentGraph graph = Built(package, c.installed, c.selected);
        OperationsSequence sequence;
        creator.CreateModifySequence(sequence, &graph, model.get());
        EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden(c.golden));
        qsizetype removals = 0;
        for (const InstallClient::PackageAssemblyData& record : sequence.assemblyData) {
            removals += record.forRemoval ? 1 : 0;
        }
        EXPECT_EQ(removals, c.removals);
        EXPECT_EQ(sequence.assemblyData.size() - removals, c.installs);
        // Removals end in their own session before the installs run: the
        // payloads to install are collected first.
        EXPECT_EQ(sequence.collectBeforeRunning, c.removals > 0 && c.installs > 0);
        // Installs of installed components of an installed product skip
        // their rollback; the others do not.
        QStringList installedIds;
        for (const QString& name : c.installed) {
            installedIds << package.Manifest(name).GetObjectId();
        }
        for (const auto& operation : sequence.operations) {
            if (dynamic_cast<const InstallClient::Operations::InstallOperation*>(operation.get())) {
                const bool installed = installedIds.contains(operation->GetObjectId());
                EXPECT_EQ(operation->SkipRollback(), installed && c.installed.contains("P"))
                    << operation->GetObjectId().toStdString();
            }
        }
    }
}

// C hangs below two deselected installed parents: walking Y first must
// leave it for X, which removes it after itself.
TEST_F(ModifySequenceTest, AComponentWithASecondInstalledParentWaitsUntilThatParentIsRemoved)
{
    MemoryGraph package("P(product): A req; X opt; Y opt\nX: C req\nY: C req");
    ComponentGraph graph = Built(package, {"P", "A", "X", "Y", "C"}, {"P", "A"});
    OperationsSequence sequence;
    const qsizetype mark = Mark();
    creator.CreateModifySequence(sequence, &graph, model.get());
    EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden("modify_second_parent"));
    EXPECT_EQ(LinesSince(mark)
                  .filter(QString("Parent node '%1' is installed, but is not scheduled for removing, so the current "
                                  "node is not going "
                                  "to be removed also. Yet.")
                              .arg(package.Manifest("X").GetObjectId()))
                  .size(),
              1);
}

// What stops a node (disabled, permanent, not installed, or still selected
// under a deselected parent) keeps its subtree; disabled edges are not
// followed by either walk.
TEST_F(ModifySequenceTest, TheRemovalWalkKeepsWhatIsPermanentSelectedOrBehindADisabledEdge)
{
    MemoryGraph package("P(product): A req; B opt; D opt; K opt; Z opt\nB: S req; N req\nN: M req\nK: L req\n"
                        "A: W opt");
    ComponentGraph graph =
        Built(package, {"P", "A", "B", "S", "M", "K", "L", "Z", "W"}, {"P", "A", "S", "W"}, {"D"}, {"K"});
    // A's edge to W and P's edge to Z are switched off.
    package.Node("A")->children.last().data->enabled = false;
    graph.root->children.last().data->enabled = false;
    OperationsSequence sequence;
    creator.CreateModifySequence(sequence, &graph, model.get());
    EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden("modify_kept"));
}

TEST_F(ModifySequenceTest, ARefusedBuildLeavesTheCallersSequenceAsItWas)
{
    MemoryGraph package("P(product): A req; B req");
    ComponentGraph graph = Built(package, {"P", "B"}, {"P", "A"});
    OperationsSequence sequence;
    sequence.operations.push_back(creator.CreatePrepareOperation("s", "Earlier"));
    sequence.assemblyData.append({"earlier", {}, {}, nullptr, false});
    // A child edge without a node, met after A's install was made (B, the
    // deselected installed child, waits for the end of P's children).
    graph.root->children.append({nullptr, graph.root->children.first().data});
    try {
        creator.CreateModifySequence(sequence, &graph, model.get());
        ADD_FAILURE() << "built";
    } catch (const Core::InvalidOperationException& exception) {
        EXPECT_EQ(exception.GetReason(), "Child node is null.");
    }
    ASSERT_EQ(sequence.operations.size(), 1u);
    EXPECT_EQ(sequence.operations.front()->GetDescription(), "Earlier");
    ASSERT_EQ(sequence.assemblyData.size(), 1);
    EXPECT_EQ(creator.GetOperationCounter(), 1u);

    EXPECT_THROW(creator.CreateModifySequence(sequence, &graph, nullptr), Core::InvalidOperationException);
    EXPECT_THROW(creator.CreateModifySequence(&graph, nullptr), Core::InvalidOperationException);
    EXPECT_EQ(sequence.operations.size(), 1u);
}

} // namespace
