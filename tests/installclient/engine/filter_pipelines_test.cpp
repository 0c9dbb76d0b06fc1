/*
 * Runs the filter pipelines for install, modify, repair, remove and download over a small built
 * graph and checks which filters run, in what order, and what they do to selection, installed
 * state and sizes. The fixture supplies the graph, a component database, real files in a temporary
 * folder and a package whose state and content manifests the test sets. Pipeline creates the
 * action for a mode over these, and the tests read the graph and the log after Execute. Graph,
 * results table and installer variables are shared by the runs of one test, so a later run starts
 * from what an earlier one left. The last test runs pipelines from two threads on one graph.
 */
#include "installclient/engine/filters/download_filter_action.h"
#include "installclient/engine/filters/package_filter_action.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/manifest_reference.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/engine/cache_database_filter_test.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ZolvaInstaller::InstallClient {
namespace filter_pipelines_test {
namespace {

using Core::InstallMode;
using namespace Testing;

// A real package in a temporary folder whose installed-product state and
// loaded content manifests the test provides.
class PipelinePackage : public Package {
public:
    explicit PipelinePackage(const QString& manifestPath)
        : Package(manifestPath, std::make_shared<MetaVariables::MetaVariablesManager>())
    {
    }
    // The caller gets a plain pointer; the manifest stays owned by this object and is empty, not
    // null, until a test fills it.
    DataModel::StateManifest* GetStateManifest() const override { return state.get(); }
    QStringList GetLoadedContentManifests() const override { return contentManifests; }

    std::unique_ptr<DataModel::StateManifest> state = std::make_unique<DataModel::StateManifest>();
    QStringList contentManifests;
};

DataModel::Payload MakePayload(const QString& name, qint64 size)
{
    DataModel::Payload payload;
    payload.SetFileName(name);
    payload.SetSize(size);
    return payload;
}

// A product-level check that always reports `id` as a warning.
DataModel::PreRequisites WarningBlock(const QString& id)
{
    DataModel::CustomPreRequisite check;
    check.PushBackPreRequisiteId(id, DataModel::PreRequisiteType::warning);
    // Download is not in the list; its pipeline has no prerequisites filter.
    for (InstallMode mode : {InstallMode::Install, InstallMode::Modify, InstallMode::Repair, InstallMode::Remove}) {
        check.PushBackExecuteAtMode(mode);
    }
    // The results table is filled by the check that runs after loading, so this sequence decides
    // whether the warning shows up there.
    check.PushBackExecuteAtSequence(DataModel::PreRequisiteSequence::afterLoading);
    check.SetExpression("true");
    DataModel::PreRequisites block;
    block.PushBackCustomPreRequisite(check);
    return block;
}

// P requires A and B; the database says A is installed, the package's state
// manifest (which counts for nothing) says B is.
// Sizes: P 1000, B 10 bytes to install, A a 7-byte payload to download; the
// package folder holds a 300-byte manifest with a 20-byte signature and a
// 40-byte content manifest, none of them in the installer cache yet.
class FilterPipelinesTest : public CacheDatabaseFilterTest {
protected:
    void SetUp() override
    {
        // Has to come first: files and database, used throughout the rest of this method, are
        // inherited.
        CacheDatabaseFilterTest::SetUp();
        package.Manifest("P").SetInstallationDirectory(DirectoryRecord("root.dir", files.Join("tools")));
        package.Manifest("P").SetInstallationDirectorySize(1000);
        package.Manifest("B").SetInstallationDirectorySize(10);
        package.Manifest("A").PushBackPayload(MakePayload("a.bin", 7));
        // Manifest, signature and content manifest give 300 + 20 + 40 = 360 bytes, the part of the
        // installation size that depends on having a package.
        files.WriteFile("package/" + Core::packageManifestFileName, QByteArray(300, 'p'));
        files.WriteFile("package/" + Core::packageManifestFileName + ".sig", QByteArray(20, 's'));
        realPackage = std::make_unique<PipelinePackage>(files.Join("package/" + Core::packageManifestFileName));
        realPackage->contentManifests = {files.WriteFile("package/content/c.json", QByteArray(40, 'c'))};
        package.Manifest("A").SetInstallationDirectory(DirectoryRecord("root.dir", files.Join("tools")));
        // A is recorded under product P with the same folder id and path that its manifest has
        // just been given.
        database->PutComponent(MakeComponent("A", "1", "", "component"), MakeProduct("P", "1"),
                               MakeDir("root.dir", files.Join("tools")), MakePackage("zolva.package", "1"));
        // B is marked as installed here and not in the database. A filter that trusted the state
        // manifest would report B as installed, which the mode test checks against.
        DataModel::PackageState installed;
        installed.SetId("B");
        installed.SetVersion("1");
        installed.SetInstallationState(DataModel::InstallationState::installed);
        installed.SetInstallationDirectory(files.Join("tools"));
        realPackage->state->PushBackPackage(installed);

        auto include = std::make_shared<DataModel::ManifestReference>();
        include->SetType(DataModel::ManifestType::bootstrapper);
        include->PushBackPayload(MakePayload("bootstrapper", 555));
        // This manifest goes to the download action alone, so its 555 bytes must not show up in
        // the other modes.
        packageManifest.PushBackInclude(include);
    }

    // The actions get pointers to fixture members, not copies, so they must not outlive the
    // fixture; the tests run them as temporaries. The default branch serves Download and uses
    // neither the owner nor the prerequisites.
    std::unique_ptr<Core::Sequence::IAction> Pipeline(InstallMode mode, IFilterPackage* owner,
                                                      const DataModel::PreRequisites& prerequisites = {})
    {
        const QString cache = files.Join("installer-cache");
        const QString unified = files.Join("unified");
        const QString download = files.Join("downloads");
        switch (mode) {
        case InstallMode::Install:
            return std::make_unique<InstallFilterAction>(&graph, owner, database.get(), cache, unified, download,
                                                         prerequisites, &results, &installer);
        case InstallMode::Modify:
            return std::make_unique<ModifyFilterAction>(&graph, owner, database.get(), cache, unified, download,
                                                        prerequisites, &results, &installer);
        case InstallMode::Repair:
            return std::make_unique<RepairFilterAction>(&graph, owner, database.get(), cache, unified, download,
                                                        prerequisites, &results, &installer);
        case InstallMode::Remove:
            return std::make_unique<RemoveFilterAction>(&graph, owner, database.get(), cache, unified, download,
                                                        prerequisites, &results, &installer);
        default:
            return std::make_unique<DownloadFilterAction>(&graph, unified, files.Join("chosen"), &packageManifest);
        }
    }

    // The names of the steps the sequence executed since `mark`.
    QStringList StepsSince(qsizetype mark) const
    {
        // Captures the name behind the step number: "MESSAGE Executing step 3: SizeFilter" gives
        // "SizeFilter". Other lines do not match and are skipped.
        static const QRegularExpression step("^MESSAGE Executing step \\d+: (.*)$");
        QStringList names;
        for (const QString& line : LinesSince(mark)) {
            const QRegularExpressionMatch match = step.match(line);
            if (match.hasMatch()) {
                names.append(match.captured(1));
            }
        }
        return names;
    }

    // Must be declared before graph, which is initialised from it, since members are set up in the
    // order of declaration. The graph is therefore already built when SetUp changes the manifests;
    // those changes affect folders, sizes and payloads, not the edges.
    MemoryGraph package{"P(product): A req; B req"};
    ComponentGraph graph = Built(package);
    std::unique_ptr<PipelinePackage> realPackage;
    DataModel::PackageManifest packageManifest;
    PreRequisiteManager::ExecutedPrerequisites results;
    MetaVariables::MetaVariablesManager installer;
};

TEST_F(FilterPipelinesTest, EachModeRunsItsFiltersInOrderBetweenItsTwoLines)
{
    // The ten filters that modify and repair have in common; the other modes are described by how
    // they differ from them.
    const QStringList modifyAndRepair{"ResetFilter",
                                      "SearcherFilter",
                                      "InstallationDirectoryFilter",
                                      "InstalledFilter",
                                      "LockInstallationDirectoryFilter",
                                      "CoexistenceFilter",
                                      "PreRequisitesFilter",
                                      "IDEIntegrationDataFilter",
                                      "InstallConditionFilter",
                                      "SizeFilter"};
    QStringList install = modifyAndRepair;
    // Index 2 puts the default selection right after SearcherFilter and before
    // InstallationDirectoryFilter, so install has eleven steps.
    install.insert(2, "DefaultSelectionFilter");
    struct Case {
        InstallMode mode;
        QString name;
        QStringList steps;
        bool rootSelected;
        qint64 downloadSize;
    };
    // The root ends up selected in the two modes that run DefaultSelectionFilter, install and
    // download. Remove leaves out CoexistenceFilter and InstallConditionFilter as well. Download
    // expects 7 + 555 = 562 bytes.
    const QList<Case> cases{
        {InstallMode::Install, "install", install, true, 7},
        {InstallMode::Modify, "modify", modifyAndRepair, false, 7},
        {InstallMode::Repair, "repair", modifyAndRepair, false, 7},
        {InstallMode::Remove,
         "remove",
         {"ResetFilter", "SearcherFilter", "InstallationDirectoryFilter", "InstalledFilter",
          "LockInstallationDirectoryFilter", "PreRequisitesFilter", "IDEIntegrationDataFilter", "SizeFilter"},
         false,
         7},
        {InstallMode::Download,
         "download",
         {"ResetFilter", "SearcherFilter", "DefaultSelectionFilter", "SizeFilter"},
         true,
         7 + 555},
    };
    // The modes share one graph, so each row also checks that nothing is carried over: modify
    // follows install and still expects an unselected root, and download follows remove and still
    // expects A as not installed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qsizetype mark = Mark();
        Pipeline(c.mode, realPackage.get())->Execute();

        const QStringList lines = LinesSince(mark);
        // Ends the test here if nothing was logged, because first() and last() need a list that is
        // not empty.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "MESSAGE Run " + c.name + " filters sequence");
        // The closing line starts with a capital: "install" becomes "Install filters sequence -
        // done."
        EXPECT_EQ(lines.last(), "MESSAGE " + c.name.left(1).toUpper() + c.name.mid(1) + " filters sequence - done.");
        EXPECT_EQ(StepsSince(mark), c.steps);
        EXPECT_EQ(graph.root->IsSelected(), c.rootSelected);
        EXPECT_EQ(package.Node("A")->IsInstalled(), c.mode != InstallMode::Download)
            << "the database reaches the installed filter";
        EXPECT_FALSE(package.Node("B")->IsInstalled()) << "the state manifest alone says B is installed";
        EXPECT_EQ(graph.downloadSize, c.downloadSize) << "only download mode adds the bootstrapper";
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

// The sizes see the package's files, or none without a package; the
// installed state is the database's either way.
TEST_F(FilterPipelinesTest, ANullPackageGivesNoPackageFilesToCount)
{
    Pipeline(InstallMode::Install, realPackage.get())->Execute();
    EXPECT_TRUE(package.Node("A")->IsInstalled());
    // 1000 for P, 10 for B and 360 for the package files make 1370. The second run has no package
    // and gives 1010 on the same graph, so sizes are worked out anew and not added to the earlier
    // ones.
    EXPECT_EQ(graph.installationSize, 1000 + 10 + 300 + 20 + 40) << "A is installed; the package files are copied";

    Pipeline(InstallMode::Install, nullptr)->Execute();
    EXPECT_TRUE(package.Node("A")->IsInstalled());
    EXPECT_EQ(graph.installationSize, 1000 + 10);
    EXPECT_EQ(graph.downloadSize, 7);
}

// A graph that ran before (a failed prerequisite disabled B, the user
// deselected A) is prepared from its built state again.
TEST_F(FilterPipelinesTest, TheInstallPipelineStartsFromTheBuiltStateOfAUsedGraph)
{
    Pipeline(InstallMode::Install, nullptr)->Execute();
    package.Disable("B");
    package.Node("A")->selectionState = 0;
    // Together with the two changes above, no node is left as the first run set it: B is disabled,
    // and A and P are deselected by writing their state directly.
    graph.root->selectionState = 0;

    Pipeline(InstallMode::Install, nullptr)->Execute();
    EXPECT_FALSE(package.Node("B")->IsDisabled());
    for (const QString name : {"P", "A", "B"}) {
        EXPECT_TRUE(package.Node(name)->IsSelected()) << qPrintable(name);
    }
}

// A folder that cannot be resolved fails the lock filter: the sequence
// stops there, before the after-loading check fills the results table.
TEST_F(FilterPipelinesTest, AFailingLockFilterStopsThePipelineBeforeThePrerequisites)
{
    // This check reports whenever it runs, so an empty results table later means that the
    // prerequisites filter was not reached.
    const DataModel::PreRequisites block = WarningBlock("always.warns");
    package.Manifest("B").SetInstallationDirectory(DirectoryRecord("b.dir", "[NoSuchVariable]/b"));
    const qsizetype mark = Mark();
    try {
        Pipeline(InstallMode::Install, realPackage.get(), block)->Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Core::CoreException& exception) {
        // The caller sees the general text of the sequence, not the reason the filter itself gave.
        EXPECT_EQ(exception.GetReason(), "Sequence execution failed.");
    }
    EXPECT_TRUE(results.isEmpty());
    const QStringList steps = StepsSince(mark);
    ASSERT_FALSE(steps.isEmpty());
    // A step is logged before it runs, so the failing filter is still the last name in the list.
    EXPECT_EQ(steps.last(), "LockInstallationDirectoryFilter");
    EXPECT_TRUE(LinesSince(mark).filter("filters sequence - done.").isEmpty());
    // The explored marks must be cleared on the way out of a failed run too, or the next run on
    // this graph would meet them.
    EXPECT_EQ(ExploredCount(package.pool), 0);

    package.Manifest("B").SetInstallationDirectory(DirectoryRecord("b.dir", files.Join("b")));
    // With a folder that resolves, the same block fills the table, so it was the stop that kept it
    // empty before and not the check.
    Pipeline(InstallMode::Install, realPackage.get(), block)->Execute();
    EXPECT_TRUE(results.contains("always.warns")) << "the check runs when nothing fails";
}

// The graph's lock keeps two threads' pipelines apart: each run's lines,
// from its first to its closing one, come as one block.
TEST_F(FilterPipelinesTest, PipelinesOfTwoThreadsOnOneGraphRunOneAfterTheOther)
{
    constexpr int runsPerThread = 15;
    // Both threads may count a failure at the same moment, hence the atomic.
    std::atomic<int> failed{0};
    const auto runMany = [&](InstallMode mode) {
        for (int run = 0; run < runsPerThread; ++run) {
            // Caught inside the thread, because an exception that leaves a thread's function ends
            // the whole process.
            try {
                Pipeline(mode, realPackage.get())->Execute();
            } catch (const Core::CoreException&) {
                ++failed; // one run changed the graph under the other
            }
        }
    };
    const qsizetype mark = Mark();
    std::thread install(runMany, InstallMode::Install);
    std::thread remove(runMany, InstallMode::Remove);
    // Both threads must be joined before the log is read and before the locals that the lambda
    // holds by reference go away.
    install.join();
    remove.join();

    // The mode whose run has started but not closed; empty between runs. A start line that finds
    // it filled means that two runs overlapped.
    QString open;
    int completed = 0;
    for (const QString& line : LinesSince(mark)) {
        if (line.startsWith("MESSAGE Run ") && line.endsWith(" filters sequence")) {
            EXPECT_TRUE(open.isEmpty()) << "started within another run: " << qPrintable(line);
            // "MESSAGE Run " is 12 characters long, so "MESSAGE Run install filters sequence"
            // leaves "install" as the first word.
            open = line.mid(12).section(' ', 0, 0);
        } else if (line.endsWith(" filters sequence - done.")) {
            // Skips the 8 characters of "MESSAGE " and lowers the case, so that "Install" compares
            // equal to the "install" of the start line.
            EXPECT_EQ(line.mid(8).section(' ', 0, 0).toLower(), open);
            open.clear();
            ++completed;
        }
    }
    // Two threads with 15 runs each must give 30 closing lines; a run that threw would leave one
    // out.
    EXPECT_EQ(completed, 2 * runsPerThread);
    EXPECT_EQ(failed, 0);
}

} // namespace
}  // namespace filter_pipelines_test
} // namespace ZolvaInstaller::InstallClient
