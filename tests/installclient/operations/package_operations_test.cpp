// The four package operations: what each passes to the back end, how its end
// is reported, and the removal that undoes an install.
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/operations/package_operations.h"
#include "installclient/proxy.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/installclient/operations/proxy_recording_download_manager.h"
#include "tests/support/environment_guard.h"

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient::Operations;

namespace {

// Records what it is called with and can act on the call (to change what
// the next back-end run does, or to throw).
class RecordingPostAction final : public IPostOperationAction {
public:
    // The call is noted before the hook runs, so it is in the list even when the hook throws.
    void PostComplete(OperationCompletionStatus status) override
    {
        calls.append("complete " + ToString(status));
        // Calling an empty std::function throws, so a test that sets no hook must not get that
        // far.
        if (onComplete) {
            onComplete();
        }
    }
    void PostRollback(OperationCompletionStatus status) override { calls.append("rollback " + ToString(status)); }

    // Completions and rollbacks share one list, so a test sees their order too, as in {"complete
    // Fail", "rollback Success"}.
    QStringList calls;
    std::function<void()> onComplete;

private:
    static QString ToString(OperationCompletionStatus status)
    {
        // Every status other than Success becomes "Fail"; SuccessWithFail and Cancel cannot be
        // told apart in `calls`.
        return status == OperationCompletionStatus::Success ? "Success" : "Fail";
    }
};

// Supplies one fixed property, which the back end must receive as "--property
// NEED_VS2019_INTEGRATION=1".
class FixedPropertiesAction final : public IPreOperationAction {
public:
    void RetreiveProperties(QHash<QString, QString>& properties) override
    {
        // The assignment replaces the whole hash, so whatever was in it before is dropped.
        properties = {{"NEED_VS2019_INTEGRATION", "1"}};
    }
};

// Holds the objects that the operations are given by pointer, so they outlive each operation a
// test makes. The control text in `files` decides how the next fake back-end run ends, and Runs()
// tells what the runs so far were given.
class PackageOperationsTest : public FakeBackendTest {
protected:
    PackageOperationsTest()
    {
        manifest.SetId("comp.core");
        manifest.SetVersion("3.2");
        // The parent's own proxy variables, which only an install replaces.
        parentProxy.Set("http_proxy", "http://parent:1").Set("https_proxy", "http://parent:2");
    }

    // Every setting filled in.
    void Configure(UnifiedPackageOperationBase& operation)
    {
        operation.SetStowkeeperLocation(program);
        operation.SetStowkeeperCheckSums(checksums);
        operation.SetSessionId("zolva.sessionmanifest.5");
        // The first argument names the package's folder in the installer cache: with the cache
        // location "/c" below, an install passes "/c/pkg,v=1.0" as --installer-cache. The id and
        // version go out separately as --package-id and --package-ver.
        operation.SetPackageInfo("pkg,v=1.0", "pkg", Core::Version("1.0"));
        operation.SetProductInfo("prod", Core::Version("2.1"), "en");
        operation.SetComponentInfo(&manifest, "/m/component.json");
        operation.SetDownloadCacheLocation("/cache/download");
        operation.SetInstallerCacheLocation("/c");
        operation.SetInstanceId("second");
        operation.SetInstallerId("installer.id");
        operation.SetInstallDir("/opt/prod", "dir.id");
        operation.SetProxy(&proxy);
        // Appears as --ignore-errors, a flag without a value, for install, remove and repair. An
        // unregister and the removal behind a rollback do not pass it.
        operation.SetIgnoreErrors(true);
    }

    // Executes (or rolls back) and waits for the first Finished and the
    // release of every child process object.
    static void RunToEnd(IOperation& operation, QSignalSpy& finished, bool rollback = false)
    {
        rollback ? operation.Rollback() : operation.Execute();
        // An operation that reports within the call has already filled the spy, and waiting would
        // then be for a second signal that never comes. A spy that still holds an earlier Finished
        // skips the wait as well, so a caller that reuses one must wait for the next signal
        // itself.
        if (finished.isEmpty()) {
            // A timeout leaves only this helper, not the test; the caller's own check of the
            // statuses then fails too.
            ASSERT_TRUE(finished.wait(20000)) << "no Finished";
        }
        Drain(operation);
    }

    // The start of each expected command line. The lists are compared whole, so order counts: the
    // options stand in alphabetical order, except that --property comes last, behind --session.
    QStringList Common(const char* action) const
    {
        // The manifest goes with the component it is of: the back end uses it
        // only as that one's.
        return {"--action",           action,   "--component-id", "comp.core", "--component-manifest",
                "/m/component.json", "--component-ver", "3.2"};
    }

    DataModel::UnifiedPackageManifest manifest;
    // Declared before `proxy`, which is given its address on construction.
    ProxyRecordingDownloadManager downloads;
    InstallClient::Proxy proxy{&downloads};
    EnvironmentGuard parentProxy;
};

TEST_F(PackageOperationsTest, EachKindPassesItsOwnOptionsAndOnlyTheInstallReplacesTheProxy)
{
    proxy.SetProxy("http://h", 8080, "", "");
    const QString logFolder = QFileInfo(logPath).absolutePath();
    // Version texts come from Version itself, so the expected arguments have the same form as the
    // ones the operations write.
    const QString version1 = Core::Version("1.0").ToString();
    const QString version2 = Core::Version("2.1").ToString();
    const QStringList productAndSession{"--product-id", "prod", "--product-lang", "en", "--product-ver", version2,
                                        "--session", "zolva.sessionmanifest.5"};
    const QStringList property{"--property", "NEED_VS2019_INTEGRATION=1"};

    auto pre = std::make_shared<FixedPropertiesAction>();
    InstallOperation install("i", pre);
    RemoveOperation remove("r", pre);
    RepairOperation repair("p", pre);
    // Exists only as the source for the unregister operation and is never executed.
    auto source = std::make_unique<RemoveOperation>("u", pre);
    for (UnifiedPackageOperationBase* operation :
         std::initializer_list<UnifiedPackageOperationBase*>{&install, &remove, &repair, source.get()}) {
        Configure(*operation);
    }
    // Made after the source has all its settings and given none of its own. What it passes to the
    // back end below, ids, session and property included, can therefore only stem from the source.
    UnregisterOperation unregister(source.get());

    // One operation with the complete command line and the http_proxy value its child must see.
    struct Case {
        IOperation* operation;
        QStringList arguments;
        QString proxyValue;
    };
    // Only the install names folders, caches and the package. Remove and repair differ in the
    // action alone, and unregister also lacks --ignore-errors although its source has it set. The
    // proxy was given to the install, remove and repair operations alike, yet just the install's
    // child sees it; the others keep the parent's variable.
    const QList<Case> cases{
        {&install,
         Common("install") + QStringList{"--download-cache", "/cache/download", "--ignore-errors", "--install-dir",
                                         "/opt/prod", "--install-dir-id", "dir.id", "--installer-cache", "/c/pkg,v=1.0",
                                         "--installer-id", "installer.id", "--instance", "second", "--log-dir",
                                         logFolder, "--package-id", "pkg", "--package-ver", version1} +
             productAndSession + property,
         "http://h:8080"},
        {&remove,
         Common("remove") + QStringList{"--ignore-errors", "--instance", "second", "--log-dir", logFolder} +
             productAndSession + property,
         "http://parent:1"},
        {&repair,
         Common("repair") + QStringList{"--ignore-errors", "--instance", "second", "--log-dir", logFolder} +
             productAndSession + property,
         "http://parent:1"},
        {&unregister,
         Common("unregister") + QStringList{"--instance", "second", "--log-dir", logFolder} + productAndSession +
             property,
         "http://parent:1"},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Index 1 is the action's name, as index 0 is "--action"; a failure is then labelled
        // "install", "remove" and so on.
        SCOPED_TRACE(cases[i].arguments.at(1).toStdString());
        QSignalSpy finished(cases[i].operation, &IOperation::Finished);
        RunToEnd(*cases[i].operation, finished);
        EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
        const QList<FakeBackendRun> runs = files.Runs();
        // The record is not cleared between cases, so case i must bring it to i + 1 runs. More
        // would mean that an operation started the back end twice, and the assertion also keeps
        // last() off an empty list.
        ASSERT_EQ(runs.size(), i + 1);
        EXPECT_EQ(runs.last().arguments, cases[i].arguments);
        // An optional, so a variable the child did not have at all differs from one that was set
        // to an empty text.
        EXPECT_EQ(runs.last().httpProxy, std::optional<QString>(cases[i].proxyValue));
    }
    // The description is built from the source's id, "u", as the unregister operation was given no
    // id.
    EXPECT_EQ(unregister.GetDescription(), "Unregister u");
}

TEST_F(PackageOperationsTest, EmptyOptionalSettingsAreLeftOut)
{
    InstallOperation install("i");
    install.SetStowkeeperLocation(program);
    install.SetStowkeeperCheckSums(checksums);
    install.SetProductInfo("prod", Core::Version("2.1"), "");
    install.SetComponentInfo(&manifest, "/m/component.json");
    // An id without a folder: neither --install-dir nor --install-dir-id may appear, since the id
    // says nothing alone.
    install.SetInstallDir("", "dir.id");
    install.SetProxy(&proxy); // no host: the parent's variables stay
    QSignalSpy finished(&install, &IOperation::Finished);

    RunToEnd(install, finished);

    const QList<FakeBackendRun> runs = files.Runs();
    ASSERT_EQ(runs.size(), 1);
    // --log-dir is passed although no log folder was set: an operation starts out with the main
    // log's folder. The empty language and the settings never made, such as package, session and
    // instance, leave no option behind.
    const QStringList expected = Common("install") + QStringList{"--log-dir", QFileInfo(logPath).absolutePath(),
                                                                 "--product-id", "prod", "--product-ver",
                                                                 Core::Version("2.1").ToString()};
    EXPECT_EQ(runs[0].arguments, expected);
    EXPECT_EQ(runs[0].httpProxy, std::optional<QString>("http://parent:1"));
}

TEST_F(PackageOperationsTest, WithoutProductOrManifestNothingIsStartedAndTheOperationFails)
{
    // The first pass gives the component manifest without a product, the second a product without
    // a manifest; either gap must be enough to refuse.
    for (bool withProduct : {false, true}) {
        RemoveOperation remove("r");
        remove.SetStowkeeperLocation(program);
        remove.SetStowkeeperCheckSums(checksums);
        if (withProduct) {
            remove.SetProductInfo("prod", Core::Version("2.1"), "");
        } else {
            remove.SetComponentInfo(&manifest, "/m/component.json");
        }
        QSignalSpy finished(&remove, &IOperation::Finished);
        remove.Execute();
        // Read without waiting, because the refusal is reported within Execute.
        EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail}) << withProduct;
    }
    EXPECT_FALSE(files.HasRecord());
}

TEST_F(PackageOperationsTest, AFailedRunTellsThePostActionAndShowsTheTextWithTheChildOutput)
{
    auto* post = new RecordingPostAction;
    RepairOperation repair("p", nullptr, post);
    Configure(repair);
    // One command per line: the fake back end prints "it broke" and then ends with exit code 2.
    ASSERT_TRUE(files.SetControl("print it broke\nexit 2"));
    // The list of user interface errors belongs to the process, not to this operation. Errors left
    // by earlier tests would spoil the count of one below.
    Core::Log::ClearUserInterfaceErrors();
    QSignalSpy finished(&repair, &IOperation::Finished);

    RunToEnd(repair, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    // A failed repair has just its completion reported; unlike a killed install, it is not
    // followed by a removal.
    EXPECT_EQ(post->calls, QStringList{"complete Fail"});
    const QList<QString> errors = Core::Log::GetUserInterfaceErrors();
    ASSERT_EQ(errors.size(), 1);
    // The component has no display title: its id names it.
    EXPECT_TRUE(
        errors[0].startsWith(QString("Repair of component has failed.\nComponent id: comp.core, name: comp.core, "
                                     "version: %1.\nit broke")
                                 .arg(manifest.GetVersion().ToString())))
        << errors[0].toStdString();
}

TEST_F(PackageOperationsTest, AThrowingPostActionIsLoggedAndTheResultStands)
{
    auto* post = new RecordingPostAction;
    // The exception leaves PostComplete in the middle of the operation's own reporting. It has to
    // be caught there, or Finished would not be emitted for a run that had succeeded.
    post->onComplete = [] { throw Core::CoreException("no graph"); };
    RemoveOperation remove("r", nullptr, post);
    Configure(remove);
    QSignalSpy finished(&remove, &IOperation::Finished);
    const qsizetype mark = Mark();

    RunToEnd(remove, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_TRUE(LinesSince(mark).join('\n').contains("Exception occured during execution of post action: 'no graph'"));
}

TEST_F(PackageOperationsTest, TheRollbackRemovesInTheRollbackSessionWithTheInstallsProperties)
{
    auto* post = new RecordingPostAction;
    InstallOperation install("i", std::make_shared<FixedPropertiesAction>(), post);
    Configure(install);
    // Differs from the session that Configure sets, 5, so the arguments show which of the two the
    // removal ran in.
    install.SetRollbackSessionId("zolva.sessionmanifest.9");
    QSignalSpy finished(&install, &IOperation::Finished);
    RunToEnd(install, finished);
    // Set only after the install has ended, so it applies to the removal alone: exit code 4 makes
    // the rollback report Fail.
    ASSERT_TRUE(files.SetControl("exit 4"));

    RunToEnd(install, finished, true);
    // The spy already holds the install's Finished, so RunToEnd did not wait for the rollback's.
    // The second signal is awaited here unless it came while draining.
    if (finished.size() < 2) {
        ASSERT_TRUE(finished.wait(20000));
    }

    EXPECT_EQ(Statuses(finished), QList<Status>({Status::Success, Status::Fail}));
    EXPECT_EQ(post->calls, QStringList({"complete Success", "rollback Fail"}));
    const QList<FakeBackendRun> runs = files.Runs();
    ASSERT_EQ(runs.size(), 2);
    // The removal takes product, component, instance and property from the install, but runs in
    // session 9 instead of 5. It passes no --ignore-errors although the install was configured
    // with it.
    const QStringList expected =
              Common("remove") + QStringList{"--instance", "second", "--log-dir", QFileInfo(logPath).absolutePath(),
                                             "--product-id", "prod", "--product-lang", "en", "--product-ver",
                                             Core::Version("2.1").ToString(), "--session", "zolva.sessionmanifest.9",
                                             "--property", "NEED_VS2019_INTEGRATION=1"};
    EXPECT_EQ(runs[1].arguments, expected);
    EXPECT_EQ(runs[1].httpProxy, std::optional<QString>("http://parent:1"));
}

TEST_F(PackageOperationsTest, AKilledInstallIsRemovedBeforeItReportsFailUnlessRollbackIsSkipped)
{
    // Both passes kill the install; only the one without the skip may start a second run.
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        auto* post = new RecordingPostAction;
        // The removal that follows the killed run ends normally.
        post->onComplete = [this] { files.SetControl("exit 0"); };
        InstallOperation install("i", nullptr, post);
        Configure(install);
        install.SetSkipRollback(skip);
        install.SetRollbackSessionId("zolva.sessionmanifest.9");
        // The child ends by a signal instead of an exit code, which is the case where an install
        // starts its own removal.
        ASSERT_TRUE(files.SetControl("signal 9"));
        // Runs of the first pass stay in the record, so each pass looks only at those behind this
        // index.
        const qsizetype before = files.Runs().size();
        QSignalSpy finished(&install, &IOperation::Finished);

        RunToEnd(install, finished);

        // A single Finished covers both runs, and it stays Fail even though the removal succeeded.
        EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
        const QList<FakeBackendRun> runs = files.Runs().mid(before);
        ASSERT_EQ(runs.size(), skip ? 1 : 2);
        if (!skip) {
            EXPECT_EQ(runs[1].arguments.mid(0, 2), QStringList({"--action", "remove"}));
            EXPECT_TRUE(runs[1].arguments.contains("zolva.sessionmanifest.9"));
            // The completion comes before the rollback, which is what gives the hook its chance to
            // change how the removal ends.
            EXPECT_EQ(post->calls, QStringList({"complete Fail", "rollback Success"}));
            // Already undone: a later rollback starts nothing.
            QSignalSpy again(&install, &IOperation::Finished);
            install.Rollback();
            EXPECT_EQ(Statuses(again), QList<Status>{Status::Success});
            EXPECT_EQ(files.Runs().size(), before + 2);
        }
    }
}

TEST_F(PackageOperationsTest, ASkippedRollbackStartsNothing)
{
    InstallOperation install("i");
    Configure(install);
    install.SetSkipRollback(true);
    QSignalSpy finished(&install, &IOperation::Finished);
    install.Rollback();
    // A rollback that is skipped still reports, and as Success; otherwise whoever waits for
    // Finished would wait forever.
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_FALSE(files.HasRecord());
}

TEST_F(PackageOperationsTest, OperationsOfOneGroupAreNumberedInTheOrderTheyJoined)
{
    // The group is a shared counter: each operation that joins raises it by one and takes the new
    // value as its place, so three joins bring it from 0 to 3.
    auto group = std::make_shared<unsigned int>(0);
    RemoveOperation first("a"), second("b"), third("c");
    for (RemoveOperation* operation : {&first, &second, &third}) {
        operation->SetGroup(group);
    }
    // A second group is ignored once an operation has one. If it counted, `second` would take its
    // numbers from the counter at 7 and no longer read "2 of 3".
    second.SetGroup(std::make_shared<unsigned int>(7));
    EXPECT_EQ(*group, 3u);
    // Without a component manifest (and so without a title) an operation is
    // named by its object id.
    EXPECT_EQ(first.GetProgressInfo()->GetMessage(), "Removing 1 of 3: a");
    // The total is the counter's value when the message is made, not when the operation joined: it
    // was 2 when this one joined, yet the text says "of 3".
    EXPECT_EQ(second.GetProgressInfo()->GetMessage(), "Removing 2 of 3: b");
    // Outside a group there is no place to name, so the message is the bare action without numbers
    // or title.
    EXPECT_EQ(RepairOperation("x").GetProgressInfo()->GetMessage(), "Repairing");
}

} // namespace
