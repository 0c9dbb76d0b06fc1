// Installations of a signed test package through the whole installer side
// with the real back end: the sequence creator builds the run from the
// product's graph, the collectors copy and verify the package files into the
// download cache, and the executor starts stowkeeper once per operation.
#include "core/core_constants.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "database/session.h"
#include "downloadmanager/download_manager.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/standard_sequence_executor.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/environment_guard.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ExecutionStatus;
using InstallClient::ISequenceExecutor;
using InstallClient::UpgradableComponentData;

namespace {

const QString productId = "zolva.triple";
const QStringList componentIds = {"zolva.triple.one", "zolva.triple.two", "zolva.triple.three"};
const QString folderId = "zolva.triple.dir";

// Works on a copy and gives it the shared folder id for both scopes. The default path is a
// fallback: Load sets the install directory variable, and the tests find the files below that
// folder.
TestUnifiedPackage InSharedFolder(TestUnifiedPackage package)
{
    package.installDirId = folderId;
    package.installDirPerMachine = "/opt/zolva-triple-default";
    package.installDirPerUser = "/opt/zolva-triple-default";
    return package;
}

TestUnifiedPackage ZipComponent(const QString& id, const QByteArray& marker)
{
    TestUnifiedPackage component;
    component.id = id;
    component.type = "zip";
    // For zolva.triple.one this packs bin/zolva.triple.one, marked executable, and
    // share/zolva.triple.one.txt with the marker as its content. The paths contain the id, so
    // components in the shared folder do not overwrite each other.
    component.payloads = {TestPayload::Zip(id + ".zip", {{"bin/" + id, "#!/bin/sh\necho " + id.toUtf8() + "\n", true},
                                                         {"share/" + id + ".txt", marker, false}})};
    return InSharedFolder(component);
}

// An executable whose install exits with 1.
TestUnifiedPackage FailingComponent(const QString& id)
{
    TestUnifiedPackage component;
    component.id = id;
    component.type = "exe";
    // With --install the test holds and the script exits with 1, which is not among the success
    // codes set below. With --remove the test is false and the script goes on to exit 0, so a
    // removal would succeed.
    component.payloads = {TestPayload::Script("setup.sh", "[ \"$1\" = --install ] && exit 1\nexit 0\n")};
    component.installParameters = TestCommand{"[Payload]/setup.sh", {"--install"}};
    component.removeParameters = TestCommand{"[Payload]/setup.sh", {"--remove"}};
    component.successExitCodes = {0};
    return InSharedFolder(component);
}

// The product and its three components, the third as given.
TestPackageDescription Triple(const TestUnifiedPackage& third)
{
    TestPackageDescription description;
    description.id = "zolva.triple.package";
    description.version = "2024.1";
    description.productLineId = productId;
    TestUnifiedPackage product;
    product.id = productId;
    product.version = "2024.1";
    product.type = "product";
    product.language = "en-us";
    product.display = TestDisplay{"Zolva Triple", "2024.1", {}};
    for (const QString& id : componentIds) {
        TestDependency dependency;
        dependency.id = id;
        product.dependencies.append(dependency);
    }
    // The product has to come first: Load takes the product version from the first package, and
    // the upgrade test edits it by index 0.
    description.packages = {InSharedFolder(product), ZipComponent(componentIds[0], "one"),
                            ZipComponent(componentIds[1], "two"), third};
    TestContentManifest top;
    top.packages = {productId, componentIds[0], componentIds[1], componentIds[2]};
    description.contentManifests = {top};
    description.state = TestStateManifest{};
    description.downloadConfig = TestDownloadConfig{productId, "2024.1", {}};
    description.installer = TestInstaller{};
    return description;
}

// A written package with the installer's model of it and its product's
// graph, everything selected.
struct LoadedPackage {
    // Destruction runs from the bottom up: the graph goes before the model whose node pool it
    // uses, and the model before the package files it was read from.
    std::unique_ptr<TestPackage> written;
    std::shared_ptr<MetaVariables::MetaVariablesManager> variables =
        std::make_shared<MetaVariables::MetaVariablesManager>();
    std::unique_ptr<InstallClient::Package> model;
    std::unique_ptr<InstallClient::ComponentGraph> graph;
    QString productVersion;

    InstallClient::ComponentNode* Node(const QString& id, const QString& version = "1.0") const
    {
        // The product is found under its own version and language and ignores the version
        // argument. Components are looked up without a language, so a wrong version gives a null
        // node.
        return id == productId ? model->GetNodePool()->FindObject(id, Core::Version(productVersion), "en-us")
                               : model->GetNodePool()->FindObject(id, Core::Version(version), QString());
    }
};

class ExecutorEndToEndTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        TrustTestRoot();
    }

    // The first package written gives this process (and so every back-end
    // run) its environment: one home, one cache database for all.
    void Load(LoadedPackage& loaded, const TestPackageDescription& description)
    {
        loaded.written = std::make_unique<TestPackage>(description);
        // An empty install folder marks the first call. A later Load, as in the upgrade, skips
        // this block and so keeps the folder and the database, which is how version 2 meets what
        // version 1 left behind.
        if (installDir.isEmpty()) {
            const QProcessEnvironment wanted = loaded.written->Environment();
            // Back-end processes inherit the environment of this process. Variables that the
            // package does not want are removed first, then the wanted ones are set, so nothing
            // from the machine running the tests gets through.
            for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
                if (!wanted.contains(name)) {
                    environment.Unset(name.toUtf8());
                }
            }
            for (const QString& name : wanted.keys()) {
                environment.Set(name.toUtf8(), wanted.value(name).toUtf8());
            }
            database = RunDatabaseFile(*loaded.written);
            installDir = QDir(loaded.written->Root()).filePath("install");
            ASSERT_TRUE(QDir().mkpath(installDir + "/mine"));
            // A file that belongs to no component. It is part of each folder snapshot, so a
            // removal that took it along would make the comparison fail.
            WriteFileAt(installDir + "/mine/notes.txt", "mine\n");
        }
        loaded.productVersion = description.packages.first().version;
        // The variable is set before the content is loaded and the graph is created, so both
        // already see the test folder.
        loaded.variables->SetVariable(Core::installDirVariableName, installDir);
        loaded.model =
            std::make_unique<InstallClient::Package>(loaded.written->PackageManifestPath(), loaded.variables);
        loaded.model->LoadContent();
        loaded.graph = loaded.model->CreateProductGraph(productId, Core::Version(loaded.productVersion), "en-us");
        ASSERT_NE(loaded.graph, nullptr);
        for (const TestUnifiedPackage& package : description.packages) {
            InstallClient::ComponentNode* node = loaded.Node(package.id, package.version);
            ASSERT_NE(node, nullptr) << package.id.toStdString();
            // Each package in the description is selected, the product included, so the sequence
            // is built for all of them.
            node->selectionState = 1;
        }
    }

    void Prepare(const TestPackageDescription& description) { Load(current, description); }

    // The cache lies below the root of the package that was written, so two loaded packages have
    // two caches. Records about the installed version must use the root of the first one.
    static QString InstallerCache(const TestPackage& written)
    {
        return QDir(written.Root()).filePath("installer-cache");
    }

    // Builds the installation of everything selected and runs it to its end.
    ExecutionStatus Install(LoadedPackage& loaded)
    {
        const TestPackage& written = *loaded.written;
        InstallClient::SequenceCreator creator;
        creator.SetCacheLocations(InstallerCache(written), QDir(written.Root()).filePath("downloads"));
        creator.SetStowkeeperLocation(written.StowkeeperProgram());
        // The checksum is taken from the program that is about to be started, so the expected
        // value fits the file used in this test.
        creator.SetStowkeeperCheckSums({Sha256OfFile(written.StowkeeperProgram())});
        creator.SetPackageManifest(loaded.model->GetManifest());
        // Each run gets four new session ids. A second Install on the same package therefore does
        // not reuse the sessions of the first.
        creator.SetInstallSessionId(StowkeeperCommon::Session::GenerateSessionId());
        creator.SetRollbackSessionId(StowkeeperCommon::Session::GenerateSessionId());
        creator.SetRemoveSessionId(StowkeeperCommon::Session::GenerateSessionId());
        creator.SetCoexistenceSessionId(StowkeeperCommon::Session::GenerateSessionId());
        // As the facade does: what is installed is the cache database's.
        std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> installed;
        // Before the first back-end run there is no database file, and the creator is then left
        // without a cache database. Later runs open it read-only here, since the rows are written
        // by the back ends.
        if (QFileInfo::exists(database)) {
            installed = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(database, Core::Database::OpenMode::Read);
            creator.SetCacheDb(installed.get());
        }
        // As the strategy does before a run: the installed product's
        // cached package, where the run keeps its state manifest.
        loaded.model->CacheTo(InstallerCache(written));
        InstallClient::StandardSequenceExecutorFactory factory;
        std::unique_ptr<ISequenceExecutor> executor(
            factory.Create(creator.CreateModifySequence(loaded.graph.get(), loaded.model.get()), &downloads));
        QSignalSpy finished(executor.get(), &ISequenceExecutor::Finished);
        executor->Run();
        // The wait lasts up to four minutes, because each operation starts a process of its own.
        // On a timeout the test is marked as failed and Unknown is returned, so the spy is not
        // read while it is empty.
        if (finished.isEmpty() && !finished.wait(240000)) {
            ADD_FAILURE() << "no Finished";
            return ExecutionStatus::Unknown;
        }
        // Handling one event may post another, so the queue is emptied several times. A second
        // Finished would then be caught by the count below.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(finished.size(), 1);
        return finished.first().at(0).value<ExecutionStatus>();
    }
    ExecutionStatus Install() { return Install(current); }

    QStringList Components() const { return SqliteRows(database, "SELECT id FROM component ORDER BY id"); }
    QStringList Owners() const { return SqliteRows(database, "SELECT * FROM component_owner"); }

    // The rows come ordered by id, which is not the order of componentIds: zolva.triple.three
    // sorts before zolva.triple.two. Expected lists pass through here before they are compared.
    static QStringList Sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }

    // The action and component of every back-end run not in `seen`, in the
    // order they started, as "install zolva.triple.one"; the logs read are
    // added to `seen`.
    QStringList BackEndRuns(QSet<QString>& seen) const
    {
        static const QRegularExpression action("Parsed option 'action' with value '([^']*)'");
        // The capture takes the last path element up to the comma. A value ending in
        // /zolva.triple.one,v=1.0 gives zolva.triple.one.
        static const QRegularExpression component("Parsed option 'component-manifest' with value '.*/([^/,]+),v=");
        QList<QPair<QString, QString>> runs; // first line's time stamp, run
        for (const QString& log : BackEndLogFiles(QFileInfo(logPath).absolutePath())) {
            if (!QFileInfo(log).fileName().startsWith("stk.") || seen.contains(log)) {
                continue;
            }
            // A log is marked as seen even when the caller drops the result. Tests use this by
            // calling once before the run, so that older logs do not count.
            seen.insert(log);
            const QString text = QString::fromUtf8(ReadFile(log));
            const QRegularExpressionMatch named = component.match(text);
            QString run = action.match(text).captured(1);
            // A run without a component manifest stays as the bare action. The filter in the test
            // asks for a space after the action and so leaves such runs out.
            if (named.hasMatch()) {
                run += " " + named.captured(1);
            }
            // The stamp is the text before the first " : " of the log. Sorting the pairs orders
            // the runs by that text, and runs with equal stamps by their names.
            runs.append({text.section(" : ", 0, 0), run});
        }
        std::sort(runs.begin(), runs.end());
        QStringList ordered;
        for (const auto& run : runs) {
            ordered.append(run.second);
        }
        return ordered;
    }

    EnvironmentGuard environment;
    LoadedPackage current;
    Core::DownloadManager::DownloadManager downloads;
    QString installDir;
    QString database;
};

TEST_F(ExecutorEndToEndTest, AThirdComponentThatFailsRemovesTheFirstTwoInReverse)
{
    Prepare(Triple(FailingComponent(componentIds[2])));
    const TreeSnapshot before = SnapshotTree(installDir);
    QSet<QString> seen;
    BackEndRuns(seen);

    EXPECT_EQ(Install(), ExecutionStatus::Rollback);

    const QStringList runs = BackEndRuns(seen);
    // The third component appears as an install but not as a removal, since an operation that
    // failed has nothing to be taken back. The two that succeeded are undone from the last to the
    // first.
    EXPECT_EQ(runs.filter(QRegularExpression("^(install|remove) ")),
              QStringList({"install zolva.triple.one", "install zolva.triple.two", "install zolva.triple.three",
                           "remove zolva.triple.two", "remove zolva.triple.one"}))
        << runs.join('\n').toStdString();
    EXPECT_TRUE(Components().isEmpty()) << Components().join('\n').toStdString();
    EXPECT_TRUE(Owners().isEmpty());
    // Equal snapshots mean that no file or folder of the first two components stayed behind and
    // that the notes file is still there.
    EXPECT_EQ(SnapshotTree(installDir), before);
}

TEST_F(ExecutorEndToEndTest, WithoutTheFailureTheRunSucceedsAndTheRowsStay)
{
    Prepare(Triple(ZipComponent(componentIds[2], "three")));
    EXPECT_EQ(Install(), ExecutionStatus::Success);
    // The product has a row of its own beside its three components, so four ids are expected.
    EXPECT_EQ(Components(), Sorted(QStringList{productId} + componentIds));
    for (const QString& id : componentIds) {
        EXPECT_TRUE(QFileInfo(installDir + "/bin/" + id).isExecutable()) << id.toStdString();
    }
}

// The third component's back end is killed as it writes the component's
// file; the next run of the same installation, built anew, succeeds.
TEST_F(ExecutorEndToEndTest, ABackEndKilledMidOperationRollsBackAndTheNextRunSucceeds)
{
    // The text does two jobs: it is the content of the third component's file, and it tells the
    // fault library which write to act on. It must not occur in the other components, whose
    // markers are "one" and "two".
    const QByteArray marker = "the third component's own file, written when the back end is killed";
    Prepare(Triple(ZipComponent(componentIds[2], marker)));
    const TreeSnapshot before = SnapshotTree(installDir);
    const qsizetype mark = Mark();
    {
        // The guard ends with this block, so the second installation further down runs without the
        // fault. The loader reads LD_PRELOAD when a program starts, so the library enters the back
        // ends and not this running process.
        EnvironmentGuard fault;
        fault.Set("LD_PRELOAD", qgetenv("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY)
            .Set("ZOLVA_FAULT_KILL_AT", "1")
            .Set("ZOLVA_FAULT_TEXT", marker);
        EXPECT_EQ(Install(), ExecutionStatus::Rollback);
    }
    // The killed process cannot report anything itself. The line is written on the installer side,
    // which has to take the lost back end as a failed operation.
    EXPECT_TRUE(LinesSince(mark).contains(
        "MESSAGE Operation 'zolva.triple.three,v=1.0' execution is finished with status Fail."))
        << LinesSince(mark).filter("execution is finished").join('\n').toStdString();
    EXPECT_TRUE(Components().isEmpty()) << Components().join('\n').toStdString();
    EXPECT_TRUE(Owners().isEmpty());
    // The first two are gone again; what the killed run had unpacked of its
    // own component stays until a run installs it over.
    TreeSnapshot after = SnapshotTree(installDir);
    // The two folders are in the list because they did not exist before the run. Only the third
    // component's paths are taken out, so a file left by the first or second component would still
    // make the snapshots differ.
    for (const char* leftover : {"bin/zolva.triple.three", "share/zolva.triple.three.txt", "bin", "share"}) {
        after.remove(leftover);
    }
    EXPECT_EQ(after, before);

    // The loaded package is used again, but Install makes a new creator, new sessions and a new
    // sequence. The leftovers of the killed run are still in the folder at this point.
    EXPECT_EQ(Install(), ExecutionStatus::Success);
    EXPECT_EQ(Components(), Sorted(QStringList{productId} + componentIds));
    EXPECT_EQ(ReadFile(installDir + "/share/zolva.triple.three.txt"), marker);
}

// Version 2 upgrades the installed version 1 (its removal runs first) and
// brings a component whose install fails: the removal cannot be undone, so
// the run ends Fail and the user is told which product went.
TEST_F(ExecutorEndToEndTest, AnUpgradeWhoseNewComponentFailsEndsFailAndNamesTheRemovedProduct)
{
    Prepare(Triple(ZipComponent(componentIds[2], "three")));
    // Asserted, because without an installed version 1 there would be nothing to upgrade and the
    // rest would prove nothing.
    ASSERT_EQ(Install(), ExecutionStatus::Success);

    TestPackageDescription next = Triple(FailingComponent("zolva.triple.four"));
    // The new version has to be set in four places: the package, the product, its display data and
    // the download configuration. Load reads it from the product.
    next.version = "2025.1";
    next.packages[0].version = "2025.1";
    next.packages[0].display->version = "2025.1";
    // The product should need only the first component and the failing one. Triple has listed all
    // three usual ids, so the list is cut down to its first entry and the new id is added.
    next.packages[0].dependencies = {next.packages[0].dependencies.first()};
    TestDependency onFour;
    onFour.id = "zolva.triple.four";
    next.packages[0].dependencies.append(onFour);
    // Triple returned the product, one, two and four. Indexes 0, 1 and 3 keep the product, one and
    // four, and the content list below must name the same three.
    next.packages = {next.packages[0], next.packages[1], next.packages[3]};
    next.contentManifests.first().packages = {productId, componentIds[0], "zolva.triple.four"};
    next.downloadConfig->productVersion = "2025.1";
    LoadedPackage upgrade;
    Load(upgrade, next);
    const auto record = [&](const QString& id, const QString& version) {
        UpgradableComponentData data;
        data.componentId = id;
        data.componentVersion = Core::Version(version);
        data.productId = productId;
        data.productVersion = Core::Version("2024.1");
        data.productLanguage = "en-us";
        data.packageId = "zolva.triple.package";
        data.packageVersion = Core::Version("2024.1");
        // This is the folder that the first Install filled through CacheTo, named by the object id
        // of the version 1 model. The paths come from current and not from upgrade, whose root
        // holds no copy of the old package.
        data.installerCachePath = QDir(InstallerCache(*current.written)).filePath(current.model->GetObjectId());
        data.downloadCachePath = QDir(current.written->Root()).filePath("downloads");
        return data;
    };
    // Only the product and the first component exist in both versions, so only these two nodes can
    // carry a record. Components two and three have no node in version 2.
    upgrade.Node(productId)->AppendUpgradableComponent(record(productId, "2024.1"));
    upgrade.Node(componentIds[0])->AppendUpgradableComponent(record(componentIds[0], "1.0"));

    // The same kind of failing component ended as Rollback in the first test. Here it is Fail,
    // because the removal of version 1 is part of what has to be undone.
    EXPECT_EQ(Install(upgrade), ExecutionStatus::Fail);
    const QStringList errors = Core::Log::GetUserInterfaceErrors();
    // One message has to contain both the display name and the old version. A message that named
    // 2025.1 alone would not match.
    EXPECT_FALSE(errors.filter(QRegularExpression("Zolva Triple.*2024\\.1")).isEmpty())
        << errors.join('\n').toStdString();
}

} // namespace
