// Writing a package's state manifest as a step of a sequence: which call
// writes, when nothing is written, and failures that never fail the run.
#include "datamodel/documents/package_manifest.h"
#include "installclient/operations/update_package_state_operation.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/recording_searcher.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace update_package_state_operation_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::Package;
using InstallClient::Operations::IOperation;
using InstallClient::Operations::UpdatePackageStateOperation;

namespace {

// Lets an independent parser judge the file: json.tool ends with a code other than 0 when it
// cannot parse its input. A python3 that does not start gives false too. The exit status comes
// before the exit code, which means nothing after a crash.
bool ReadsAsJson(const QString& path)
{
    QProcess tool;
    tool.start("python3", {"-m", "json.tool", path});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Fixture with a loaded test package, the graph of an installed product and a state path in a
// temporary folder. The folder of that path does not exist at first; tests that write create it.
class UpdatePackageStateOperationTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        TrustTestRoot();
        package.LoadContent();
        graph = package.CreateProductGraph("zolva.suite", Core::Version("2024.1"), "en-us");
        // The lines below use the graph. A fatal failure in SetUp() also keeps GoogleTest from
        // running the test body.
        ASSERT_NE(graph, nullptr);
        // Only an installed product has its state written, so without this line the writing tests
        // would find no file.
        graph->root->installationState = DataModel::InstallationState::installed;
        graph->root->metaVariables->SetVariable("InstallDir", "/opt/zolva");
    }

    // Makes a fresh operation for the fixture's product. Without a second argument it gets the
    // fixture's package; another package can be passed to see what happens when that one cannot be
    // loaded.
    std::unique_ptr<UpdatePackageStateOperation> Operation(bool runOnExecute, Package* of = nullptr)
    {
        auto operation = std::make_unique<UpdatePackageStateOperation>("update_state.operation.s1", "Updating state",
                                                                       graph->root, of ? of : &package, runOnExecute);
        operation->SetStateManifestPath(statePath);
        return operation;
    }

    // Runs or rolls back and waits for the status; a call that does not
    // write reports before it returns.
    static QList<Status> Call(UpdatePackageStateOperation& operation, bool rollback, bool expectAtOnce = false)
    {
        QSignalSpy finished(&operation, &IOperation::Finished);
        rollback ? operation.Rollback() : operation.Execute();
        // Nothing has run the event loop since the call, so a signal counted here was emitted
        // inside Execute() or Rollback().
        if (expectAtOnce) {
            EXPECT_EQ(finished.size(), 1) << "a call that writes nothing reports before it returns";
        } else if (finished.isEmpty()) {
            // Reached only when no signal has come yet; waiting after one has arrived would look
            // for a second.
            EXPECT_TRUE(finished.wait(60000));
        }
        return Statuses(finished);
    }

    // Members are initialised in the order they are declared: package needs the path from written
    // and the manager in root, and statePath needs cache. The graph comes after package and is
    // therefore destroyed before it.
    const TestPackage written{InstallerPackageDescription()};
    std::shared_ptr<MetaVariables::MetaVariablesManager> root = std::make_shared<MetaVariables::MetaVariablesManager>();
    Package package{written.PackageManifestPath(), root};
    std::unique_ptr<InstallClient::ComponentGraph> graph;
    TempTree cache;
    QString statePath = cache.Join("package/state.json");
};

TEST_F(UpdatePackageStateOperationTest, OnlyTheWritingDirectionWritesAndTheOtherReportsSuccessAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statePath).absolutePath()));
    struct Case {
        const char* name;
        bool runOnExecute;
        bool rollback;
        bool writes;
    };
    // A call writes when exactly one of runOnExecute and rollback is true. For example, true and
    // false is a run of an operation made for running and writes; true and true is its rollback
    // and does not.
    for (const Case& c :
         {Case{"run on execute, run", true, false, true}, Case{"run on execute, rollback", true, true, false},
          Case{"run on rollback, run", false, false, false}, Case{"run on rollback, rollback", false, true, true}}) {
        SCOPED_TRACE(c.name);
        // The first case leaves a file behind, which the second, expecting none, would otherwise
        // find.
        QFile::remove(statePath);
        const auto operation = Operation(c.runOnExecute);
        const qsizetype mark = Mark();
        EXPECT_EQ(Call(*operation, c.rollback, !c.writes), QList<Status>{Status::Success});
        EXPECT_EQ(QFileInfo::exists(statePath), c.writes);
        if (c.writes) {
            EXPECT_TRUE(ReadsAsJson(statePath));
            EXPECT_TRUE(ReadFile(statePath).contains("\"installDir\": \"/opt/zolva\""));
            // This looks for a whole line, and lines from LinesSince() begin with their level.
            // Those from LevelSince() come without it, as the tests for errors below show.
            EXPECT_TRUE(LinesSince(mark).contains(
                QString("MESSAGE Updating components states of '%1'.").arg(package.GetManifest()->GetObjectId())));
        }
    }
}

TEST_F(UpdatePackageStateOperationTest, EveryCallOfTheWritingDirectionWritesAgain)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statePath).absolutePath()));
    const auto operation = Operation(true);
    EXPECT_EQ(Call(*operation, false), QList<Status>{Status::Success});
    // With the first file deleted, only a second write can bring it back. The execution status is
    // reset as well before the same operation is called again.
    ASSERT_TRUE(QFile::remove(statePath));
    operation->SetExecutionStatus(false);
    EXPECT_EQ(Call(*operation, false), QList<Status>{Status::Success});
    EXPECT_TRUE(ReadsAsJson(statePath));
}

TEST_F(UpdatePackageStateOperationTest, AProductThatIsNotInstalledLeavesTheStateFileAsItWas)
{
    const QByteArray earlier = "{\"earlier\": true}\n";
    WriteFileAt(statePath, earlier);
    // SetUp() marked the product installed. Taking that back must not fail the step: the status is
    // Success, and the comparison shows that the old bytes were neither replaced nor emptied.
    graph->root->installationState = DataModel::InstallationState::notinstalled;
    const auto operation = Operation(true);
    EXPECT_EQ(Call(*operation, false), QList<Status>{Status::Success});
    EXPECT_EQ(ReadFile(statePath), earlier);
}

TEST_F(UpdatePackageStateOperationTest, AStateFileThatCannotBeWrittenGivesSuccessWithFailAndKeepsTheOldOne)
{
    const QByteArray earlier = "{\"earlier\": true}\n";
    WriteFileAt(statePath, earlier);
    // The folder becomes read-only only after the old file has been written into it, and the
    // object has to live until the call is over.
    const ReadOnlyFolder readOnly(QFileInfo(statePath).absolutePath());
    // A process running as root may write in spite of the permission bits, and the failure this
    // test needs would then not occur.
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "this system cannot make a folder read-only for this process";
    }
    const auto operation = Operation(true);
    const qsizetype mark = Mark();
    EXPECT_EQ(Call(*operation, false), QList<Status>{Status::SuccessWithFail});
    EXPECT_EQ(ReadFile(statePath), earlier);
    EXPECT_FALSE(LevelSince(mark, "ERROR").isEmpty());
}

TEST_F(UpdatePackageStateOperationTest, APackageWithoutManifestGivesSuccessWithFailInEitherDirection)
{
    // The path leads to a manifest that was never created. The package object can still be made;
    // the failure shows only when the operation needs the manifest.
    Package missing(cache.Join("gone/packagemanifest.json"), root);
    for (const bool runOnExecute : {true, false}) {
        SCOPED_TRACE(runOnExecute ? "run" : "rollback");
        const auto operation = Operation(runOnExecute, &missing);
        const qsizetype mark = Mark();
        // Passing !runOnExecute picks the writing direction each time: Execute() for true,
        // Rollback() for false. The last argument demands that the failure is reported before the
        // call returns.
        EXPECT_EQ(Call(*operation, !runOnExecute, true), QList<Status>{Status::SuccessWithFail});
        const QStringList errors = LevelSince(mark, "ERROR");
        // last() must not be called on an empty list, hence the ASSERT.
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().startsWith("<UpdatePackageStateOperation>: Cannot load package manifest."))
            << errors.last().toStdString();
        EXPECT_FALSE(IsPresent(statePath));
    }
}

// The write reads variables whose searchers may throw anything; the task
// turns every exception into a failed write rather than ending the program.
TEST_F(UpdatePackageStateOperationTest, AnyExceptionDuringTheWriteGivesSuccessWithFailWithTheReasonLogged)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statePath).absolutePath()));
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* logged;
    };
    for (const Case& c :
         {Case{"standard exception", [] { throw std::runtime_error("searcher broke"); }, "searcher broke"},
          Case{"anything else", [] { throw 42; }, "unknown exception"}}) {
        SCOPED_TRACE(c.name);
        // SetUp() gave the variable a value. It has to go so that reading it during the write
        // turns to the searcher, which throws.
        graph->root->metaVariables->UnsetVariable("InstallDir");
        graph->root->metaVariables->AddSearcher(
            std::make_shared<RecordingSearcher>(graph->root->metaVariables.get(), QList<QString>{"InstallDir"},
                                                [raise = c.raise](const QString&) -> QHash<QString, QVariant> {
                                                    raise();
                                                    // Never reached, since both cases throw; it is there
                                                    // for the declared return type.
                                                    return {};
                                                }));
        const auto operation = Operation(true);
        const qsizetype mark = Mark();
        EXPECT_EQ(Call(*operation, false), QList<Status>{Status::SuccessWithFail});
        EXPECT_TRUE(LevelSince(mark, "ERROR")
                        .contains(QString("Exception occured during writing of state manifest: '%1'").arg(c.logged)));
    }
}

TEST_F(UpdatePackageStateOperationTest, ProgressShowsTheDescription)
{
    // No operation is started here: the text has to be available as soon as the operation is made.
    EXPECT_EQ(Operation(true)->GetProgressInfo()->GetMessage(), "Updating state");
    EXPECT_EQ(Operation(true)->GetDescription(), "Updating state");
    EXPECT_EQ(Operation(true)->GetId(), "update_state.operation.s1");
}

} // namespace

}  // namespace update_package_state_operation_test
