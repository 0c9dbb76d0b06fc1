/*
 * Gives sequence tests a creator whose cache roots, program, checksums and session ids are the
 * same in each test, so that what it makes can be compared with stored text. Built turns a graph
 * in notation form into one with its dependencies resolved and its node states set, Ids reduces a
 * sequence to the ids of its operations, and Golden reads the expected text from the test data
 * folder.
 */
#pragma once

// The creator of the sequence tests with fixed session ids and cache roots,
// small graphs in the notation of graph_notation.h, and the golden dumps.
#include "installclient/engine/dependency_builder.h"
#include "installclient/sequence/sequence_creator.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/support/graph_notation.h"
#include "tests/support/temp_tree.h"

#include <QDir>

namespace ZolvaInstaller::Testing {

inline QString Golden(const QString& name)
{
    // The name carries neither folder nor extension: Golden("basic") reads sequence/basic.txt
    // below the test data folder.
    return QString::fromUtf8(ReadFile(QDir(ZOLVA_TEST_DATA_DIR).filePath("sequence/" + name + ".txt")));
}

class SequenceCreatorTest : public FakeBackendTest {
protected:
    void SetUp() override
    {
        // Has to come first: `program` and `checksums`, used below, belong to the base fixture.
        FakeBackendTest::SetUp();
        creator.SetCacheLocations("/cache/installer", "/cache/downloads");
        creator.SetStowkeeperLocation(program);
        creator.SetStowkeeperCheckSums(checksums);
        creator.SetInstallSessionId("zolva.sessionmanifest.install");
        creator.SetRepairSessionId("zolva.sessionmanifest.repair");
        creator.SetRemoveSessionId("zolva.sessionmanifest.remove");
        creator.SetRollbackSessionId("zolva.sessionmanifest.rollback");
        creator.SetCoexistenceSessionId("zolva.sessionmanifest.coexist");
    }

    // The built graph of `notation` with the named nodes installed,
    // selected, disabled or permanent.
    InstallClient::ComponentGraph Built(MemoryGraph& package, const QStringList& installed,
                                        const QStringList& selected = {}, const QStringList& disabled = {},
                                        const QStringList& permanent = {})
    {
        // The states below are set through `package` after this graph was taken, and the graph
        // shows them because both refer to the same nodes. Keep `package` alive as long as the
        // returned graph is used.
        InstallClient::ComponentGraph graph = package.Graph();
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        for (const QString& name : installed) {
            package.Node(name)->installationState = DataModel::InstallationState::installed;
        }
        for (const QString& name : selected) {
            package.Node(name)->selectionState = 1;
        }
        for (const QString& name : disabled) {
            package.Disable(name);
        }
        for (const QString& name : permanent) {
            package.Manifest(name).SetPermanent(true);
        }
        return graph;
    }

    // Keeps the order of the sequence and any repeated id, so a comparison with a list checks
    // both.
    static QStringList Ids(const InstallClient::OperationsSequence& sequence)
    {
        QStringList ids;
        for (const auto& operation : sequence.operations) {
            ids << operation->GetId();
        }
        return ids;
    }

    InstallClient::SequenceCreator creator;
};

} // namespace ZolvaInstaller::Testing
