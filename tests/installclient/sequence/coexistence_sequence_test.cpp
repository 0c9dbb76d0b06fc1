// Installations that upgrade an installed product: its cached package is
// loaded once, the upgraded components are removed under a fresh session
// before anything else, shared components are only unregistered, and the
// removals that ran cannot be rolled back.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/operations/package_operations.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/upgradable_product.h"
#include "metavariables/meta_variables_manager.h"
#include "database/db/cache_database.h"
#include "tests/installclient/sequence/sequence_fixture.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/test_package.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ComponentGraph;
using InstallClient::OperationsSequence;
using InstallClient::SequenceCreator;
using InstallClient::UpgradableComponentData;

namespace {

// Version 1: the suite product with its compiler and tools; its package
// folder stands for its copy in the installer cache. The cache database
// records all three installed (CoexistenceSequenceTest::SetUp).
TestPackageDescription InstalledSuite()
{
    return InstallerPackageDescription();
}

// Adds what an upgrade needs to the base fixture's creator: a written package that plays the
// installed product, a cache database that lists it, and a package model. The nodes of the new
// version come from a MemoryGraph in each test. The link between old and new is made only by the
// records that a test appends to those nodes.
class CoexistenceSequenceTest : public SequenceCreatorTest {
protected:
    void SetUp() override
    {
        SequenceCreatorTest::SetUp();
        // Trust is set up before the package is written and before a test has its folder loaded.
        TrustTestRoot();
        installed = std::make_unique<TestPackage>(InstalledSuite());
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(files.Join("stowkeeper.db"),
                                                                          Core::Database::OpenMode::ReadWrite);
        // The calls below hand over the same suite, folder and package record three times. The
        // conflict action is set before the first of them, so that a row which is already there is
        // skipped and does not make the call fail.
        database->SetOnConflictAction(Core::Database::ConflictAction::Ignore);
        const StowkeeperCommon::DB::Product suite = MakeProduct("zolva.suite", "2024.1", "en-us");
        const StowkeeperCommon::DB::PackageRecord record = MakePackage("zolva.suite.package", "2024.1");
        database->PutProduct(suite, MakeDir("", "/opt/zolva"), record);
        for (const char* component : {"zolva.compiler", "zolva.tools"}) {
            database->PutComponent(MakeComponent(component, "1.0", "", "component"), suite, MakeDir("", "/opt/zolva"),
                                   record);
        }
        // The creator gets a plain pointer. The fixture keeps the ownership, so the database has
        // to stay in its member for as long as a test builds sequences.
        creator.SetCacheDb(database.get());
        model = std::make_unique<InstallClient::Package>(installed->PackageManifestPath(),
                                                         std::make_shared<MetaVariables::MetaVariablesManager>());
    }

    // A record of the installed suite's package for a component it owns.
    UpgradableComponentData Record(const QString& componentId, const QString& componentVersion,
                                   const QString& productId = "zolva.suite") const
    {
        // The package and product fields are the same in all records apart from an overridden
        // product id. Several records therefore point at one cached package, which is what lets a
        // test count how often it is loaded.
        UpgradableComponentData record;
        record.componentId = componentId;
        record.componentVersion = Core::Version(componentVersion);
        record.productId = productId;
        record.productVersion = Core::Version("2024.1");
        record.productLanguage = "en-us";
        record.packageId = "zolva.suite.package";
        record.packageVersion = Core::Version("2024.1");
        // This is a real folder, because the creator loads the old package from it. The download
        // cache path below is only joined into locations that a test compares as text, so it need
        // not exist.
        record.installerCachePath = installed->PackageFolder();
        record.downloadCachePath = "/cache/old-downloads";
        return record;
    }

    // Version 2: a new suite S, the same compiler and newer tools, all
    // selected.
    static ComponentGraph NextSuite(MemoryGraph& next)
    {
        // The new suite has another id than the installed one, S against zolva.suite, so nothing
        // but an appended record ties the two together. The compiler keeps version 1.0 and the
        // tools go from 1.0 to 2.0, which gives one shared and one replaced component.
        InstallClient::ComponentNode* root = next.AddComponent("S", "2025.1");
        next.Manifest("S@2025.1").SetType(DataModel::ManifestType::product);
        next.AddComponent("zolva.compiler", "1.0");
        next.AddComponent("zolva.tools", "2.0");
        next.AddDependency(root, "zolva.compiler", DataModel::DependencyType::required);
        next.AddDependency(root, "zolva.tools", DataModel::DependencyType::required);
        ComponentGraph graph = next.Graph("S@2025.1");
        // Dependencies are built after all nodes and edges have been added. The graph shares its
        // nodes with the MemoryGraph: tests append records through next.Node() after this method
        // returns and the creator sees them through the graph, so the MemoryGraph must outlive the
        // graph.
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        for (const char* name : {"S@2025.1", "zolva.compiler@1.0", "zolva.tools@2.0"}) {
            next.Node(name)->selectionState = 1;
        }
        return graph;
    }

    // Members are destroyed in reverse order: the model goes before the package it was made from,
    // and the database is closed before the temporary folder that holds its file is removed. Keep
    // this member first.
    TempTree files;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
    std::unique_ptr<TestPackage> installed;
    std::unique_ptr<InstallClient::Package> model;
};

TEST_F(CoexistenceSequenceTest, TheUpgradedProductIsRemovedFirstAndTheSharedComponentOnlyUnregistered)
{
    MemoryGraph next;
    ComponentGraph graph = NextSuite(next);
    // Two components upgrade parts of the one installed product.
    next.Node("zolva.compiler@1.0")->AppendUpgradableComponent(Record("zolva.compiler", "1.0"));
    next.Node("zolva.tools@2.0")->AppendUpgradableComponent(Record("zolva.tools", "1.0"));
    // The root carries a record as well, so three nodes now name the same package. The tools and
    // the suite are to be removed, while the compiler is the same in both versions and must
    // survive.
    next.Node("S@2025.1")->AppendUpgradableComponent(Record("zolva.suite", "2024.1"));

    const qsizetype mark = Mark();
    OperationsSequence sequence;
    creator.CreateModifySequence(sequence, &graph, model.get());
    EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden("upgrade"));
    // Three records with one package give exactly one load line. A count of 3 would mean that the
    // package is loaded again for each record.
    EXPECT_EQ(LinesSince(mark).filter("<CheckCoexistence>: Loading package").size(), 1);

    // The coexistence block (the state updates carry no session): one fresh
    // session, none of the others.
    QSet<QString> coexistenceSessions;
    // The walk skips the first operation and covers indexes 1 to 5. A set of size 1 proves that
    // these five share one session, since a single stray id would make it 2. The sequence must
    // hold at least six operations for this.
    auto operation = std::next(sequence.operations.begin());
    for (int i = 1; i < 6; ++i, ++operation) {
        coexistenceSessions.insert((*operation)->GetSessionId());
    }
    ASSERT_EQ(coexistenceSessions.size(), 1);
    const QString session = *coexistenceSessions.begin();
    // The prefix alone would prove little, because the four fixed ids below start with it too. The
    // session has to match the prefix and differ from each of them.
    EXPECT_TRUE(session.startsWith("zolva.sessionmanifest.")) << session.toStdString();
    for (const char* other : {"zolva.sessionmanifest.install", "zolva.sessionmanifest.remove",
                              "zolva.sessionmanifest.rollback", "zolva.sessionmanifest.coexist"}) {
        EXPECT_NE(session, other);
    }
    // The compiler's removal became an unregister in its place, its record
    // kept for the collector.
    const auto& unregister = *std::next(sequence.operations.begin(), 3);
    // Index 3 lies inside the block checked above, so the unregister also runs under the fresh
    // session. The type is checked first, as a plain removal could carry the same object id.
    ASSERT_TRUE(dynamic_cast<InstallClient::Operations::UnregisterOperation*>(unregister.get()));
    EXPECT_EQ(unregister->GetObjectId(), "zolva.compiler,v=1.0");
    // The record is looked up by the id of the operation, not by its object id. This shows that
    // the pairing survived when the removal was exchanged for an unregister.
    const auto record = std::find_if(sequence.assemblyData.cbegin(), sequence.assemblyData.cend(),
                                     [&](const auto& data) { return data.id == unregister->GetId(); });
    ASSERT_NE(record, sequence.assemblyData.cend());
    EXPECT_TRUE(record->forRemoval);
    // The location is the download cache path of the record joined with the object id:
    // /cache/old-downloads and zolva.compiler,v=1.0.
    EXPECT_EQ(record->location, "/cache/old-downloads/zolva.compiler,v=1.0");

    // A second build reuses the loaded package and builds the removals again.
    const qsizetype again = Mark();
    OperationsSequence second;
    creator.CreateModifySequence(second, &graph, model.get());
    EXPECT_EQ(SequenceCreator::DumpText(second), Golden("upgrade"));
    EXPECT_TRUE(LinesSince(again).filter("<CheckCoexistence>: Loading package").isEmpty());
}

TEST_F(CoexistenceSequenceTest, ACachedPackageWithoutTheProductBuildsTheInstallationAlone)
{
    MemoryGraph next;
    ComponentGraph graph = NextSuite(next);
    // The record still points at the real package folder, so loading works and only the search for
    // the product inside it fails. The build must go on with one warning and without removals.
    next.Node("zolva.tools@2.0")->AppendUpgradableComponent(Record("zolva.tools", "1.0", "zolva.elsewhere"));
    const qsizetype mark = Mark();
    OperationsSequence sequence;
    creator.CreateModifySequence(sequence, &graph, model.get());
    EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden("upgrade_without_product"));
    EXPECT_EQ(LevelSince(mark, "WARNING").filter("does not hold the product zolva.elsewhere,v=2024.1").size(), 1);
}

// A removal that ran cannot give the upgraded product back; one that did
// not run has nothing to undo.
TEST_F(CoexistenceSequenceTest, ARemovalOfTheUpgradedProductThatRanFailsItsRollback)
{
    MemoryGraph current("P(product): A req");
    ComponentGraph graph = current.Graph();
    OperationsSequence built;
    creator.CreateRemoveSequence(built, &graph);
    MemoryGraph old("Q@3(product): A req");
    InstallClient::UpgradableProduct product;
    // The product owns the graph while its nodes belong to the MemoryGraph. Both are declared
    // before the sequence, so they are still there when the operations that were given the product
    // are destroyed.
    product.graph = std::make_unique<ComponentGraph>(old.Graph("Q@3"));
    product.installerCacheLocation = folder.MakeDir("installer/old.package");
    product.downloadCacheLocation = "/cache/old-downloads";
    OperationsSequence sequence;
    // The component is appended before the product that requires it. The front operation thus
    // removes A and the back one removes Q, and only the front one is executed below.
    creator.AppendRemoveOperation(sequence, old.Node("A"), &product);
    creator.AppendRemoveOperation(sequence, old.Node("Q@3"), &product);
    ASSERT_EQ(sequence.operations.size(), 2u);
    auto& ran = *sequence.operations.front();
    auto& notRun = *sequence.operations.back();

    // The list of user interface errors is shared by the whole process, so earlier entries have to
    // go before an exact comparison.
    Core::Log::ClearUserInterfaceErrors();
    QSignalSpy ranFinished(&ran, &InstallClient::Operations::IOperation::Finished);
    ran.Execute();
    ASSERT_TRUE(ranFinished.wait(20000));
    Drain(ran);
    EXPECT_EQ(Statuses(ranFinished), QList<Status>{Status::Success});
    // Without this the Success of the execution would stay in the list and the rollback's status
    // could not be compared alone.
    ranFinished.clear();
    ran.Rollback();
    // A spy's wait() only notices signals that arrive after it is called. The size is checked
    // first in case Rollback() has already sent Finished before returning.
    ASSERT_TRUE(ranFinished.size() == 1 || ranFinished.wait(20000));
    EXPECT_EQ(Statuses(ranFinished), QList<Status>{Status::Fail});
    // The operation removes the component A, yet the message names product Q in version 3. It is
    // built from the product handed to AppendRemoveOperation.
    EXPECT_EQ(Core::Log::GetUserInterfaceErrors(),
              QList<QString>{"[RemovedProductCannotBeRestored|Product[Q]|Version[3]]"});

    Core::Log::ClearUserInterfaceErrors();
    QSignalSpy notRunFinished(&notRun, &InstallClient::Operations::IOperation::Finished);
    notRun.Rollback();
    ASSERT_TRUE(notRunFinished.size() == 1 || notRunFinished.wait(20000));
    EXPECT_EQ(Statuses(notRunFinished), QList<Status>{Status::Success});
    EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().isEmpty());
}

} // namespace
