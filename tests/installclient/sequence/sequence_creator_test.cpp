// Sequences of removal, repair and download-only runs built from small
// graphs, compared with golden dumps; the ids, records and settings of the
// operations the creator makes.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/manifest_reference.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "installclient/operations/package_operations.h"
#include "installclient/operations/protect_location_operations.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/upgradable_product.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/installclient/sequence/sequence_fixture.h"
#include "tests/support/graph_generator.h"
#include "tests/support/graph_notation.h"
#include "tests/support/small_stack.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ComponentGraph;
using InstallClient::OperationsSequence;
using InstallClient::SequenceCreator;

namespace {

// The package interface of a download-only run: a package manifest only.
class ManifestOnlyPackage final : public InstallClient::InstallerState::IStrategyPackage {
public:
    // The pointer leads into this object, so the package must outlive whatever the creator builds
    // from its manifest.
    const DataModel::PackageManifest* GetManifest() const override { return &manifest; }
    QString GetObjectId() const override { return manifest.GetObjectId(); }
    void CacheTo(const QString&) override {}
    void SetUserLogFileLocation(const QString&) override {}
    Core::ReturnCode UpdateStateManifest(const QString&) const override { return Core::ReturnCode::Success; }
    void CopyDataModel(const QString&) override {}
    Core::ReturnCode WriteDownloadConfigurationManifest(const QString&, ComponentGraph*) const override
    {
        return Core::ReturnCode::Success;
    }

    // A bootstrapper include with one payload per URL given.
    void IncludeBootstrapper(const QStringList& urls)
    {
        auto include = std::make_shared<DataModel::ManifestReference>();
        include->SetId("zolva.bootstrapper");
        include->SetVersion("1.0");
        include->SetType(DataModel::ManifestType::bootstrapper);
        for (const QString& url : urls) {
            DataModel::Payload payload;
            // The number is the count of payloads already in the include, read before this one is
            // added: two URLs give boot0.tgz and boot1.tgz.
            payload.SetFileName(QString("boot%1.tgz").arg(include->GetPayloads().size()));
            payload.SetUrl(url);
            DataModel::CheckSum checksum;
            checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
            // The tests here build the download operations but do not run them, so no file is
            // compared with this value.
            checksum.SetValue("abcdef");
            payload.PushBackCheckSum(checksum);
            include->PushBackPayload(payload);
        }
        // Each call adds a further include behind the earlier ones, which lets a test check which
        // of several the creator picks.
        manifest.PushBackInclude(include);
    }

    DataModel::PackageManifest manifest;
};

TEST_F(SequenceCreatorTest, RemovalTakesEachComponentBeforeItsChildrenAndAfterAllItsInstalledParents)
{
    struct Case {
        const char* golden;
        const char* notation;
        QStringList installed;
        QStringList permanent;
    };
    // D hangs below both A and B, so it is the node that shows whether a removal waits for the
    // last parent rather than the first one it meets.
    const char* shared = "P(product): A req; B req\nA: C req; D req\nB: D req";
    // In the cases with a permanent component, that component shares children with ones that go: K
    // needs A through L while P needs A directly, and B needs D while A needs it too. The last
    // case has nothing installed.
    for (const Case& c : {Case{"remove_installed", shared, {"P", "A", "B", "C", "D"}, {}},
                          Case{"remove_permanent",
                               "P(product): A req; K req; C req\nK: L req\nL: M req; A req",
                               {"P", "A", "C", "K", "L", "M"},
                               {"K"}},
                          Case{"remove_one_parent_permanent", shared, {"P", "A", "B", "C", "D"}, {"B"}},
                          Case{"empty", shared, {}, {}}}) {
        SCOPED_TRACE(c.golden);
        MemoryGraph package(c.notation);
        // After the graph, Built takes the ids that are installed, selected, disabled and
        // permanent, in that order; a removal is steered here by the first and the last list.
        ComponentGraph graph = Built(package, c.installed, {}, {}, c.permanent);
        OperationsSequence sequence;
        creator.CreateRemoveSequence(sequence, &graph);
        EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden(c.golden));
        for (const InstallClient::PackageAssemblyData& record : sequence.assemblyData) {
            EXPECT_TRUE(record.forRemoval);
            EXPECT_EQ(record.location, "/cache/downloads/" + record.manifest->GetObjectId());
        }
    }
}

TEST_F(SequenceCreatorTest, RepairRepairsWhatIsInstalledAndInstallsWhatIsSelectedChildrenFirst)
{
    TrustTestRoot();
    const TestPackage written(InstallerPackageDescription());
    InstallClient::Package model(written.PackageManifestPath(),
                                 std::make_shared<MetaVariables::MetaVariablesManager>());
    // The 4 records are P, A and C, which are installed and repaired, and B, which is selected and
    // gets installed. In the second case A and C are installed but the product P is not, and then
    // nothing is repaired or installed at all, B included.
    struct Case {
        const char* golden;
        QStringList installed;
        qsizetype records;
    };
    for (const Case& c : {Case{"repair_installed", {"P", "A", "C", "E"}, 4}, Case{"empty", {"A", "C"}, 0}}) {
        SCOPED_TRACE(c.golden);
        // B and D are selected but not installed, D is disabled, E lies
        // behind a disabled edge.
        MemoryGraph package("P(product): A req; B rec; D opt; E opt\nA: C req");
        ComponentGraph graph = Built(package, c.installed, {"B", "D"}, {"D"});
        // The last child in the notation is E. Its edge is switched off only after Built, so the
        // graph is built with the edge on and only the creator meets it disabled; the node E
        // itself stays enabled and installed.
        graph.root->children.last().data->enabled = false;
        OperationsSequence sequence;
        creator.CreateRepairSequence(sequence, &graph, &model);
        EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden(c.golden));
        EXPECT_EQ(sequence.assemblyData.size(), c.records);
    }
}

TEST_F(SequenceCreatorTest, DownloadOnlyFetchesTheBootstrapperThenEverySelectedNodeChildrenFirst)
{
    ManifestOnlyPackage package;
    package.IncludeBootstrapper({"https://zolva.example/old.tgz"});
    package.IncludeBootstrapper({"https://zolva.example/boot.tgz", "https://zolva.example/second.tgz"});
    // M is deselected, its children are selected.
    MemoryGraph graph("P(product): A req; M rec; B req\nM: X req; Y req\nA: Z req");
    // M is missing from the selected list while X and Y below it are in it, so the walk has to
    // pass through a deselected node to reach them.
    ComponentGraph built = Built(graph, {}, {"P", "A", "B", "X", "Y", "Z"});
    OperationsSequence sequence;
    creator.CreateDownloadSequence(sequence, &built, &package, "/downloads/R", nullptr);
    EXPECT_EQ(SequenceCreator::DumpText(sequence), Golden("download"));
    // The expected URL is the first payload of the second include: neither the first include's
    // old.tgz nor second.tgz may take its place. Only the first two ids are compared here, as the
    // golden dump covers the order of the rest.
    EXPECT_EQ(Ids(sequence).mid(0, 2), (QStringList{"protectdownloaddir.operation", "https://zolva.example/boot.tgz"}));
    // Explored marks sit on the nodes of the shared pool, so building a sequence has to leave none
    // behind for the next walk.
    EXPECT_EQ(ExploredCount(graph.pool), 0);
    for (const InstallClient::PackageAssemblyData& record : sequence.assemblyData) {
        EXPECT_FALSE(record.forRemoval);
    }
}

// The repair's protection readies the database folder only when the
// creator was given the database.
TEST_F(SequenceCreatorTest, TheRepairProtectsTheDatabaseFolderOfTheDatabaseItWasGiven)
{
    TrustTestRoot();
    const TestPackage written(InstallerPackageDescription());
    InstallClient::Package model(written.PackageManifestPath(),
                                 std::make_shared<MetaVariables::MetaVariablesManager>());
    const QString databaseFolder = folder.Path() + "/database";
    // Making this object must not create its folder: it already exists during the first pass,
    // which expects the folder to be absent.
    StowkeeperCommon::DB::CacheDatabase database(databaseFolder + "/stk.db", Core::Database::OpenMode::Read);
    creator.SetCacheLocations(folder.Path() + "/installer", folder.Path() + "/downloads");
    // The order matters. The pass with the database creates the folder and nothing removes it
    // between passes, so running that pass first would make the other one find a folder it expects
    // to be absent.
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase ? "with the database" : "without a database");
        creator.SetCacheDb(withDatabase ? &database : nullptr);
        // Each pass needs new nodes, because a node keeps the mark of having been appended and a
        // second append for it is refused.
        MemoryGraph package("P(product): A req");
        ComponentGraph graph = Built(package, {"P", "A"});
        OperationsSequence sequence;
        creator.CreateRepairSequence(sequence, &graph, &model);
        // The protection stands third in a repair. The id is checked before Execute, so a changed
        // order stops the test here instead of running some other operation on the disk.
        auto protection = std::next(sequence.operations.begin(), 2);
        ASSERT_EQ((*protection)->GetId(), "protect.operation.zolva.sessionmanifest.repair");
        // The spy has to exist before Execute, because the protection finishes inside that call;
        // the count is read right after it without turning the event loop.
        QSignalSpy finished(protection->get(), &InstallClient::Operations::IOperation::Finished);
        (*protection)->Execute();
        ASSERT_EQ(finished.size(), 1);
        // The installer folder is readied in both passes, which shows that the protection did run
        // when the database folder is absent.
        EXPECT_EQ(IsPresent(databaseFolder), withDatabase);
        EXPECT_TRUE(IsPresent(folder.Path() + "/installer"));
    }
}

TEST_F(SequenceCreatorTest, DownloadOnlyWithoutABootstrapperAppendsNothing)
{
    // Three ways to end up without a usable URL: no include at all, an include with no payloads,
    // and a payload whose URL is empty. They must all be refused for the same reason.
    struct Case {
        const char* name;
        std::function<void(ManifestOnlyPackage&)> include;
    };
    for (const Case& c : {Case{"no include", [](ManifestOnlyPackage&) {}},
                          Case{"include without payload", [](ManifestOnlyPackage& p) { p.IncludeBootstrapper({}); }},
                          Case{"empty URL", [](ManifestOnlyPackage& p) { p.IncludeBootstrapper({""}); }}}) {
        SCOPED_TRACE(c.name);
        ManifestOnlyPackage package;
        c.include(package);
        MemoryGraph graph("P(product): A req");
        ComponentGraph built = Built(graph, {}, {"P", "A"});
        OperationsSequence sequence;
        try {
            creator.CreateDownloadSequence(sequence, &built, &package, "/downloads/R", nullptr);
            // Reached only when nothing was thrown; an exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "built";
        } catch (const Core::MalformedPackageException& exception) {
            EXPECT_EQ(exception.GetReason(), "[DownloadOnlyWithoutBootstrapper]");
        }
        // A download sequence otherwise starts with the protection of its folder, so the
        // bootstrapper has to be looked up before the first append for the sequence to stay empty
        // and the counter at 0.
        EXPECT_TRUE(sequence.operations.empty());
        EXPECT_EQ(creator.GetOperationCounter(), 0u);
    }
}

TEST_F(SequenceCreatorTest, AppendsNumberOperationAndRecordAlikeAndRefuseASecondAppendForANode)
{
    MemoryGraph package("P(product): A req; B req; C req");
    ComponentGraph graph = Built(package, {"P", "A", "C"});
    OperationsSequence sequence;
    creator.CreateRemoveSequence(sequence, &graph); // sets the product, appends C, A and P
    ASSERT_EQ(creator.GetOperationCounter(), 3u);
    // The removal has marked C as appended. Without this reset the repair of C below would be
    // refused like the second append for B.
    InstallClient::ResetNodesFlags(package.pool);
    // Only the sequence starts afresh. The counter belongs to the creator and goes on from 3: the
    // removal used the ids 0, 1 and 2, so the next two operations become "3" and "4".
    sequence = OperationsSequence();
    creator.AppendInstallOperation(sequence, package.Node("B"));
    creator.AppendRepairOperation(sequence, package.Node("C"));
    // Taken after the two accepted appends, so the warning found below can only come from the
    // refused one.
    const qsizetype mark = Mark();
    // B already has an install. The refusal goes by node and not by kind of operation, so a
    // removal is turned down too, and it uses up no number: the counter ends at 5, not 6.
    creator.AppendRemoveOperation(sequence, package.Node("B"), nullptr);
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList{QString("'%1' is already added to the operations sequence. No need to add it again.")
                              .arg(package.Manifest("B").GetObjectId())});
    EXPECT_EQ(Ids(sequence), (QStringList{"3", "4"}));
    ASSERT_EQ(sequence.assemblyData.size(), 2);
    EXPECT_EQ(sequence.assemblyData.at(0).id, "3");
    EXPECT_EQ(sequence.assemblyData.at(1).id, "4");
    EXPECT_FALSE(sequence.assemblyData.at(0).forRemoval);
    EXPECT_FALSE(sequence.assemblyData.at(1).forRemoval);
    // The addresses are compared: a record points to the manifest the graph holds, so the graph
    // must outlive the sequence's records.
    EXPECT_EQ(sequence.assemblyData.at(1).manifest, &package.Manifest("C"));
    EXPECT_EQ(creator.GetOperationCounter(), 5u);
}

TEST_F(SequenceCreatorTest, AnInstallOfAnInstalledComponentOfAnInstalledProductSkipsItsRollback)
{
    // Both the product and the component must be installed before the run for the rollback to be
    // skipped; the last two cases each take one of them away.
    struct Case {
        const char* name;
        QStringList installed;
        bool skipRollback;
    };
    for (const Case& c : {Case{"both installed", {"P", "A"}, true}, Case{"component not installed", {"P"}, false},
                          Case{"product not installed", {"A"}, false}}) {
        SCOPED_TRACE(c.name);
        MemoryGraph package("P(product): A req");
        ComponentGraph graph = Built(package, c.installed);
        OperationsSequence sequence;
        creator.CreateRemoveSequence(sequence, &graph); // takes the product and its state
        // Creating an operation directly does not pass the check for a second append, so this
        // works even where A is already part of the removal built above.
        const auto install = creator.CreateInstallOperation(package.Node("A"), "/cache/downloads/A");
        EXPECT_EQ(install->SkipRollback(), c.skipRollback);
        // The session follows the kind of operation, not the sequence built last, which was a
        // removal.
        EXPECT_EQ(install->GetSessionId(), "zolva.sessionmanifest.install");
    }
}

// What an upgraded product's removal passes to the back end.
TEST_F(SequenceCreatorTest, TheRemovalOfAnUpgradedProductUsesItsSessionCacheAndProduct)
{
    // The creator's own product is P and the upgraded one is Q. With different ids the arguments
    // below reveal which of the two a removal was made for.
    MemoryGraph current("P(product): A req");
    ComponentGraph graph = Built(current, {"P"});
    OperationsSequence built;
    creator.CreateRemoveSequence(built, &graph);
    MemoryGraph old("Q(product): A req");
    InstallClient::UpgradableProduct product;
    product.graph = std::make_unique<ComponentGraph>(old.Graph("Q"));
    // The product's clean-up removes its cached package, below the root.
    creator.SetCacheLocations(folder.Path() + "/installer", "/cache/downloads");
    product.installerCacheLocation = folder.MakeDir("installer/old.package");
    // Differs from the creator's own download cache, so the record's location shows whose cache
    // was used.
    product.downloadCacheLocation = "/cache/old-downloads";

    OperationsSequence sequence;
    creator.AppendRemoveOperation(sequence, old.Node("Q"), &product);
    ASSERT_EQ(sequence.operations.size(), 1u);
    ASSERT_EQ(sequence.assemblyData.size(), 1);
    EXPECT_EQ(sequence.assemblyData.first().location, "/cache/old-downloads/" + old.Manifest("Q").GetObjectId());
    EXPECT_TRUE(sequence.assemblyData.first().forRemoval);

    auto& removal = *sequence.operations.front();
    QSignalSpy finished(&removal, &InstallClient::Operations::IOperation::Finished);
    removal.Execute();
    // The back end ends later, from the event loop, so unlike the protection this needs a wait;
    // the wait counts only signals emitted after it begins.
    ASSERT_TRUE(finished.wait(20000));
    Drain(removal);
    const QList<FakeBackendRun> runs = files.Runs();
    ASSERT_EQ(runs.size(), 1);
    const QStringList arguments = runs.last().arguments;
    // Returns the argument that follows the option, so "--action", "remove" gives "remove". A
    // missing option, or one with nothing after it, gives an empty string, and the comparison
    // fails instead of reading past the end.
    const auto valueOf = [&](const QString& option) {
        const qsizetype at = arguments.indexOf(option);
        return at < 0 || at + 1 >= arguments.size() ? QString() : arguments.at(at + 1);
    };
    // Read after Drain and compared as a whole list, so a second Finished would fail the test too.
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_FALSE(IsPresent(product.installerCacheLocation));
    EXPECT_EQ(valueOf("--action"), "remove");
    EXPECT_EQ(valueOf("--session"), "zolva.sessionmanifest.coexist");
    EXPECT_EQ(valueOf("--product-id"), "Q");
    // Only the file name is taken from the node's manifest path; the folder is the upgraded
    // product's download cache plus the object id, the same location its record carries.
    EXPECT_EQ(valueOf("--component-manifest"),
              QDir("/cache/old-downloads/" + old.Manifest("Q").GetObjectId())
                  .absoluteFilePath(QFileInfo(old.Node("Q")->GetManifestFilePath()).fileName()));
}

TEST_F(SequenceCreatorTest, ARunWithoutProductIsRefusedAndTheProtectionHasNoDatabaseWithoutOne)
{
    MemoryGraph package("P(product): A req");
    package.Node("A")->installationState = DataModel::InstallationState::installed;
    // No builder ran: no product is known yet.
    EXPECT_THROW(creator.CreateRepairOperation(package.Node("A"), "/cache/downloads/A"),
                 Core::InvalidOperationException);
    OperationsSequence sequence;
    EXPECT_THROW(creator.AppendRemoveOperation(sequence, package.Node("A"), nullptr), Core::InvalidOperationException);
    // The missing product has to be noticed before anything is added, so that a refused removal
    // leaves neither an operation nor a record without its counterpart.
    EXPECT_TRUE(sequence.operations.empty());
    EXPECT_TRUE(sequence.assemblyData.isEmpty());

    ComponentGraph graph = package.Graph();
    // Still no product is known at this point: unlike a repair or a removal, the protection can be
    // made without one. Its id is built from the session, here "s".
    const auto protection =
        creator.CreateProtectInstallLocationOperation("s", "Protecting", &graph, "/i", "/d", QString(), "/i/p");
    EXPECT_EQ(protection->GetId(), "protect.operation.s");
    EXPECT_TRUE(protection->CanExecute());
}

TEST_F(SequenceCreatorTest, TheDumpOfAnEmptySequenceGoesToBothLogs)
{
    TempTree userLogFolder;
    const QString userLog = userLogFolder.Path() + "/user.log";
    // The call returns something that is true on failure, hence the negated check.
    ASSERT_FALSE(Core::Log::OpenUserLogFile(userLog, false));
    const qsizetype mark = Mark();
    SequenceCreator::Dump(OperationsSequence());
    // Closed before the file is read back below, and so that later tests do not write to a log in
    // a folder that is gone.
    Core::Log::CloseUserLogFile();
    const QString separator(100, '-');
    // With no operations, nothing stands between the two separators.
    const QStringList expected{"Operations dump.", separator, separator};
    // A user log opens with the common lines earlier tests of this process
    // registered (an installer facade's, say); the dump follows them.
    const QStringList common = Core::Log::GetUserCommonInfo();
    // Lines are counted rather than entries, because an entry may contain line breaks: {"a\nb",
    // "c"} joins to three lines, so three are skipped. The empty list needs its own case, since
    // splitting an empty string still yields one element and the title would be skipped.
    const qsizetype skipped = common.isEmpty() ? 0 : common.join('\n').split('\n').size();
    EXPECT_EQ(LogTexts(userLog).join('\n').split('\n').mid(skipped, 3), expected);
    EXPECT_TRUE(LinesSince(mark).join('\n').contains("Operations dump.\n" + separator + "\n" + separator));
}

// The walks hold their path on the heap: a chain as deep as the graph
// builder handles builds on a small stack.
TEST_F(SequenceCreatorTest, DeepChainsBuildOnASmallStack)
{
    // The setting is static and outlasts the test, so it is switched back below, before the
    // checks; no assertion that could leave the test early stands in between.
    Core::Log::SetOffLogLevel(true);
    const int depth = 20000;
    MemoryGraph package;
    QStringList names;
    // Builds N0(product) to N19999, each requiring the next. N20000 occurs only as a child, which
    // makes 20001 nodes and explains the depth + 1 expected below.
    for (int i = 0; i < depth; ++i) {
        package.Add(QString("N%1%2: N%3 req").arg(i).arg(i == 0 ? "(product)" : "").arg(i + 1));
    }
    ComponentGraph graph = package.Graph("N0");
    // Called directly so that the build of the dependencies also runs on the small stack; the
    // states of the nodes are then set by hand.
    OnSmallStack([&] { InstallClient::BuildDependenciesFrom(graph, graph.root); });
    package.pool.Traverse([](InstallClient::ComponentNode* node) {
        node->installationState = DataModel::InstallationState::installed;
        // Every node is both installed and selected, so the removal and the repair each have to
        // cover the whole chain.
        node->selectionState = 1;
    });
    OperationsSequence removal;
    OnSmallStack([&] { creator.CreateRemoveSequence(removal, &graph); });
    OperationsSequence repair;
    TrustTestRoot();
    const TestPackage written(InstallerPackageDescription());
    InstallClient::Package model(written.PackageManifestPath(),
                                 std::make_shared<MetaVariables::MetaVariablesManager>());
    // The removal went over the same nodes and no reset is made here: creating a whole sequence
    // copes with marks left by an earlier one, while single appends need them cleared first.
    OnSmallStack([&] { creator.CreateRepairSequence(repair, &graph, &model); });
    Core::Log::SetOffLogLevel(false);
    EXPECT_EQ(removal.assemblyData.size(), depth + 1);
    EXPECT_EQ(repair.assemblyData.size(), depth + 1);
    // Parents before children in a removal, children first in a repair.
    EXPECT_EQ(removal.assemblyData.first().manifest->GetId(), "N1");
    // The product is the exception to parents first: N0 is the top of the chain, yet its removal
    // comes last, after all its components.
    EXPECT_EQ(removal.assemblyData.last().manifest->GetId(), "N0");
    EXPECT_EQ(repair.assemblyData.first().manifest->GetId(), QString("N%1").arg(depth));
}

} // namespace
