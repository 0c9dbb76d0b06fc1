// An install and its rollback with the real back end on a signed test
// package: the installation folder and the database end as they began, also
// when the back end is killed in the middle of the install.
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/operations/package_operations.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/environment_guard.h"

#include <QDir>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient::Operations;

namespace {

// Starts the back-end program as a child process of an install operation and judges it by what it
// leaves behind: the folder's tree, the component_owner rows and the log. The fixture builds the
// package through `run` and copies the package's environment into this process, because the child
// inherits it. NewInstall turns the back end's own command-line arguments into the operation's
// settings, so both name the same component. A test then starts the operation and collects its
// Finished signals with Await; the spy has to be connected before that start, or a signal could be
// missed.
const QString toolsId = "zolva.cycle.tools";

// Calls `onComplete` when the install's run has ended.
class CallingPostAction final : public IPostOperationAction {
public:
    explicit CallingPostAction(std::function<void()> onComplete) : onComplete(std::move(onComplete)) {}
    void PostComplete(OperationCompletionStatus) override { onComplete(); }
    void PostRollback(OperationCompletionStatus) override {}

private:
    std::function<void()> onComplete;
};

class InstallWithBackendTest : public LogLinesTest {
protected:
    InstallWithBackendTest()
    {
        // The children inherit this process's environment: make it the
        // package's (test root trusted, its own home).
        const QProcessEnvironment wanted = run.package.Environment();
        // The names are a list taken before the loop, so unsetting variables in the body does not
        // disturb it. Without this pass, a variable that only the parent has would still reach the
        // back end.
        for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
            if (!wanted.contains(name)) {
                environment.Unset(name.toUtf8());
            }
        }
        for (const QString& name : wanted.keys()) {
            environment.Set(name.toUtf8(), wanted.value(name).toUtf8());
        }
        manifest.SetId(toolsId);
        manifest.SetVersion("1.2");
    }

    // An install operation with what the installer would pass for the tools.
    std::unique_ptr<InstallOperation> NewInstall(IPostOperationAction* post = nullptr)
    {
        const QStringList arguments = run.Arguments("install", toolsId);
        // Finds the value that follows an option: in {"--product-id", "p"}, "product-id" is found
        // at 0 and gives "p" from index 1. An option that is missing, or that is last in the list,
        // gives an empty string.
        const auto value = [&](const QString& option) {
            const qsizetype at = arguments.indexOf("--" + option);
            return at < 0 ? QString() : arguments.value(at + 1);
        };
        auto install = std::make_unique<InstallOperation>(toolsId, nullptr, post);
        install->SetStowkeeperLocation(run.package.StowkeeperProgram());
        install->SetStowkeeperCheckSums({Sha256OfFile(run.package.StowkeeperProgram())});
        // Only a pointer is passed. The manifest is a fixture member and so outlives the
        // operation, which is local to the test.
        install->SetComponentInfo(&manifest, value("component-manifest"));
        install->SetPackageInfo("", value("package-id"), Core::Version(value("package-ver")));
        install->SetProductInfo(value("product-id"), Core::Version(value("product-ver")), "");
        install->SetDownloadCacheLocation(QDir(run.package.Root()).filePath("downloads"));
        install->SetInstallDir(run.installDir, "zolva.dir.install");
        // Two different ids: the install runs in the first session, the removal that undoes it in
        // the second.
        install->SetSessionId("zolva.sessionmanifest.7");
        install->SetRollbackSessionId("zolva.sessionmanifest.8");
        return install;
    }

    // `count` is the total in the spy, not the number of new signals: after an install (1), a
    // rollback is awaited with 2, and the returned list holds both statuses.
    static QList<Status> Await(IOperation& operation, QSignalSpy& finished, qsizetype count)
    {
        while (finished.size() < count) {
            if (!finished.wait(120000)) {
                // A fatal assertion needs a function that returns void, so a timeout is recorded
                // here and the caller compares whatever has arrived.
                ADD_FAILURE() << "no Finished";
                break;
            }
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        (void)operation;
        return Statuses(finished);
    }

    QString OwnerCount() const { return QString::number(run.AllRows("component_owner").size()); }

    // The package holds one component, which is why a finished install leaves exactly one owner
    // row.
    BackEndRun run{ProductWith({ZipComponent(toolsId, toolFiles)})};
    EnvironmentGuard environment;
    DataModel::UnifiedPackageManifest manifest;
};

TEST_F(InstallWithBackendTest, AnInstallAndItsRollbackLeaveTheFolderAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(run.installDir + "/mine"));
    // A file that was there before the install: a rollback that emptied the whole folder would not
    // match the snapshot.
    WriteFileAt(run.installDir + "/mine/notes.txt", "mine\n");
    const TreeSnapshot before = SnapshotTree(run.installDir);
    std::unique_ptr<InstallOperation> install = NewInstall();
    QSignalSpy finished(install.get(), &IOperation::Finished);

    install->Execute();
    ASSERT_EQ(Await(*install, finished, 1), QList<Status>{Status::Success});
    EXPECT_TRUE(QFileInfo::exists(run.installDir + "/bin/tool"));
    EXPECT_EQ(OwnerCount(), "1");

    install->Rollback();
    EXPECT_EQ(Await(*install, finished, 2), QList<Status>({Status::Success, Status::Success}));
    EXPECT_EQ(SnapshotTree(run.installDir), before);
    EXPECT_EQ(OwnerCount(), "0");
}

// One Execute leads to two back-end runs. The first is killed, the post action then takes the shim
// out of the environment, and the operation starts the removal by itself before it emits its
// single Finished.
TEST_F(InstallWithBackendTest, ABackEndKilledMidInstallFailsAfterTheRemovalUndidIt)
{
    // The removal that follows runs without the shim.
    const QByteArray preloads = qgetenv("LD_PRELOAD");
    auto* post = new CallingPostAction([preloads] {
        qputenv("LD_PRELOAD", preloads);
        qunsetenv("ZOLVA_FAULT_KILL_AT");
        qunsetenv("ZOLVA_FAULT_PATH");
    });
    std::unique_ptr<InstallOperation> install = NewInstall(post);
    // Set after the fixture has put the package's environment in place. Preloading takes effect
    // when a program starts, so this running process is not touched, only children started from
    // here on; libraries already preloaded stay in the list.
    environment.Set("LD_PRELOAD", preloads + " " + ZOLVA_FAULT_SHIM_LIBRARY)
        .Set("ZOLVA_FAULT_KILL_AT", "2")
        .Set("ZOLVA_FAULT_PATH", QFile::encodeName(run.installDir));
    const qsizetype logsBefore = BackEndLogFiles(QFileInfo(logPath).absolutePath()).size();
    QSignalSpy finished(install.get(), &IOperation::Finished);
    const qsizetype mark = Mark();

    install->Execute();

    EXPECT_EQ(Await(*install, finished, 1), QList<Status>{Status::Fail});
    const QString lines = LinesSince(mark).join('\n');
    EXPECT_TRUE(lines.contains("Install process finished with status 1")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("<RemoveOperation> RemoveOperation")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Rollback of install process finished with status 0.")) << lines.toStdString();
    const QStringList logs = BackEndLogFiles(QFileInfo(logPath).absolutePath());
    // One new log for the killed install and one for the removal. The last entry is read as the
    // removal's below.
    ASSERT_EQ(logs.size(), logsBefore + 2);
    EXPECT_TRUE(ReadFile(logs.last()).contains("remove")) << logs.last().toStdString();
    EXPECT_EQ(OwnerCount(), "0");
}

} // namespace
