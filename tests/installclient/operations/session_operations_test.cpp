// Preparing a session (the leftover session file goes) and completing it
// (one "complete-session" run, judged with or without tolerance).
#include "core/log/log.h"
#include "database/session.h"
#include "installclient/operations/session_operations.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/support/environment_guard.h"
#include "tests/support/placed_installer_lock.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient::Operations;

namespace {

// The id has the same form as the numbered ids of the debris test, "zolva.sessionmanifest." and a
// number, so this one reads as session 42. It also ends the prepare operation's id and is the
// value expected after "--session".
constexpr const char* kSession = "zolva.sessionmanifest.42";

// Fixture that points the data folder into a temporary tree, so the session paths the tests
// compute and the files the operation deletes lie inside that tree. Members are destroyed in
// reverse order, so the environment guard goes before the tree.
class PrepareOperationTest : public LogLinesTest {
protected:
    // The constructor body runs after both members exist, so folder.Path() can be used here, and
    // before the test body asks for a session path.
    PrepareOperationTest() { environment.Set("XDG_DATA_HOME", QFile::encodeName(folder.Path() + "/data")); }

    // Runs one preparation and returns the statuses it reported. There is no waiting after
    // Execute(), so comparing the result with a list of one status also checks that Finished comes
    // exactly once and before Execute() returns.
    QList<Status> Prepare()
    {
        // The id given here has to be replaced: once the session id is set, GetId() must give
        // "prepare.operation.zolva.sessionmanifest.42" and no longer end in "old".
        PrepareOperation prepare("prepare.operation.old", "Preparing");
        prepare.SetSessionId(kSession);
        EXPECT_EQ(prepare.GetId(), QString("prepare.operation.") + kSession);
        // A spy records only what is emitted after it was made, so it has to stand before
        // Execute().
        QSignalSpy finished(&prepare, &IOperation::Finished);
        prepare.Execute();
        return Statuses(finished);
    }

    // Writes a two-byte file; write() returns the number of bytes taken, or -1 on an error, so
    // anything but 2 counts as failure. A missing parent folder makes open() fail, since QFile
    // creates no folders.
    static bool Write(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
    }

    TempTree folder;
    EnvironmentGuard environment;
};

TEST_F(PrepareOperationTest, TheLeftoverFileTheBackEndSavedIsDeletedAndItsNeighboursStay)
{
    // The back end's own session object for the id decides the place.
    const QString path = StowkeeperCommon::Session(kSession, StowkeeperCommon::Session::StableFolder()).GetPath();
    // Both ways of finding the place must agree before anything is written. Otherwise the test
    // would put its file where the operation does not look, and the deletion check would say
    // nothing.
    ASSERT_EQ(path, PrepareOperation::SessionManifestPath(kSession));
    ASSERT_TRUE(Write(path));
    // Another session of this process: the file of a run still going.
    const QString neighbour =
        PrepareOperation::SessionManifestPath(StowkeeperCommon::Session::GenerateSessionId());
    ASSERT_TRUE(Write(neighbour));

    // One status in the list means one Finished signal. The two checks below then tell a targeted
    // deletion from one that empties the folder.
    EXPECT_EQ(Prepare(), QList<Status>{Status::Success});
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(neighbour));
}

// Holding the installer's lock, a run removes the session files that ended
// runs left (sessions made before this process made its first, however
// recently written), and nothing of its own or of a later run, no other kind
// of file and nothing a link leads to.
TEST_F(PrepareOperationTest, DebrisOfEndedRunsGoesAndEverythingElseStays)
{
    // The debris is expected to go only with the lock in place, so this comes before the
    // preparation runs.
    Testing::PlaceInstallerLockInRuntimeFolder();
    const QString own = StowkeeperCommon::Session::GenerateSessionId();
    const qint64 first = StowkeeperCommon::Session::FirstSessionNumberOfThisProcess();
    // The dead sessions below are made from numbers smaller than first, namely first - 1, 7 and 0.
    // A first of zero would leave no smaller number for them.
    ASSERT_GT(first, 0);
    const QString sessions = QFileInfo(PrepareOperation::SessionManifestPath(kSession)).absolutePath();
    ASSERT_TRUE(QDir().mkpath(sessions));
    // Creates a file in the sessions folder and returns its path for the checks after the run. It
    // uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns
    // one.
    const auto written = [&](const QString& name) {
        const QString path = sessions + "/" + name;
        EXPECT_TRUE(Write(path)) << path.toStdString();
        return path;
    };
    // Builds the file name for a session number through the same function the product code offers:
    // 7 gives the object id made from "zolva.sessionmanifest.7", with ".json" behind it.
    const auto session = [](qint64 number) {
        return StowkeeperCommon::Session::GenerateSessionObjectId(QString("zolva.sessionmanifest.%1").arg(number)) +
               ".json";
    };
    // Written just now, as a run killed a moment before this one writes.
    const QString killed = written(session(first - 1));
    const QString failed = written(session(7));
    const QString byDefault = written(session(0));
    const QString current = PrepareOperation::SessionManifestPath(own);
    ASSERT_TRUE(Write(current));
    // Its number lies above first, so it belongs to a later run and must stay, although it is no
    // session of this process either.
    const QString later = written(session(first + 3600'000'000LL));
    const QString other = written("notes.json");
    // This carries the same number 7 as the file in failed but another version in its name. One
    // goes and the other stays, so the number alone does not make a file debris.
    const QString otherVersion = written("zolva.sessionmanifest.7,v=2.0.json");
    const QString target = folder.WriteFile("elsewhere.json", "{}");
    // The link's name is that of session 5, which is below first, so by its name alone it would be
    // removed. What it leads to lies outside the sessions folder.
    const QString link = sessions + "/" + session(5);
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(Prepare(), QList<Status>{Status::Success});

    for (const QString& gone : {killed, failed, byDefault}) {
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    }
    for (const QString& kept : {current, later, other, otherVersion, target}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
    // QFileInfo::exists() follows links and would answer for the target. isSymLink() asks about
    // the entry in the folder itself.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Unlike the link among the debris, which stays, a link at the very path of the session being
// prepared is removed, and only the link: the target keeps its file.
TEST_F(PrepareOperationTest, ALinkAtThatNameGoesAndWhatItLeadsToStays)
{
    const QString path = PrepareOperation::SessionManifestPath(kSession);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString target = folder.Path() + "/precious.json";
    ASSERT_TRUE(Write(target));
    ASSERT_TRUE(QFile::link(target, path));

    EXPECT_EQ(Prepare(), QList<Status>{Status::Success});
    // exists() would also be false for a link whose target is gone, so it could not tell a removed
    // link from a dangling one.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(PrepareOperationTest, NoLeftoverIsNoFailure)
{
    // The mark is taken before the run so that only lines logged by this preparation are searched.
    // The message is compared word for word and has to change together with the operation's text.
    const qsizetype mark = Mark();
    EXPECT_EQ(Prepare(), QList<Status>{Status::Success});
    EXPECT_TRUE(LinesSince(mark).join('\n').contains(
        QString("Session manifest file '%1' doesn't exists").arg(PrepareOperation::SessionManifestPath(kSession))));
}

TEST_F(PrepareOperationTest, AFileThatCannotBeDeletedFails)
{
    const QString path = PrepareOperation::SessionManifestPath(kSession);
    const QString sessions = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir().mkpath(sessions));
    ASSERT_TRUE(Write(path));
    // Root's data folder, which the user may enter but not change (one that
    // others may write is no place for sessions); nobody but root could
    // delete from the folder; the operation runs as an unprivileged user.
    ASSERT_TRUE(QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                         QFile::ExeGroup));
    // On Unix, deleting a file needs write permission on its folder, not on the file. Without any
    // write bit here the deletion is refused to anyone but root.
    ASSERT_TRUE(QFile::setPermissions(sessions, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));

    // The comparison is turned into a number because the helper hands back an int: 0 when the
    // preparation reported exactly one Fail, 1 for anything else.
    const int result = RunUnprivileged([this] { return Prepare() == QList<Status>{Status::Fail} ? 0 : 1; });

    // The owner's write bit comes back before the checks, since an owner other than root could not
    // delete anything from this folder without it.
    QFile::setPermissions(sessions, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Fixture for completion runs against the fake back end. The base class supplies the program, its
// checksums, the log path and the record of runs; a test makes an operation, puts a spy on it,
// starts one direction and waits.
class CompleteOperationTest : public FakeBackendTest {
protected:
    // Makes an operation that is ready to start, with location, checksums and session already set.
    // runOnExecute picks the direction that starts the back end, Execute() for true and Rollback()
    // for false; an empty session stands for an operation without one.
    std::unique_ptr<CompleteOperation> NewComplete(bool ignoreFailures, bool runOnExecute,
                                                   const QString& session = kSession) const
    {
        auto complete = std::make_unique<CompleteOperation>(QString("complete.operation.") + session, "Completing",
                                                            ignoreFailures, runOnExecute);
        complete->SetStowkeeperLocation(program);
        complete->SetStowkeeperCheckSums(checksums);
        complete->SetSessionId(session);
        return complete;
    }

    static void WaitFor(IOperation& operation, QSignalSpy& finished)
    {
        // The signal may have come before the call returned, as in the idle direction. Waiting
        // then would look for a second signal and run into the 20 second limit.
        if (finished.isEmpty()) {
            // A failed ASSERT leaves only this function, so the test goes on without the drain;
            // its own comparison of statuses then fails on the empty list.
            ASSERT_TRUE(finished.wait(20000)) << "no Finished";
        }
        Drain(operation);
    }
};

TEST_F(CompleteOperationTest, OnlyTheDirectionItIsMadeForStartsTheBackEnd)
{
    EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", QFile::encodeName(folder.Path() + "/data"));
    const QString session = PrepareOperation::SessionManifestPath(kSession);
    const QString logFolder = QFileInfo(logPath).absolutePath();
    for (bool runOnExecute : {true, false}) {
        SCOPED_TRACE(runOnExecute);
        // The file is written anew for each pass: a successful completion removes it, and a
        // rollback completion without a session file starts no back end.
        WriteFileAt(session, "{}");
        std::unique_ptr<CompleteOperation> complete = NewComplete(false, runOnExecute);
        QSignalSpy finished(complete.get(), &IOperation::Finished);
        // Taking the count in each pass keeps the checks independent of the runs an earlier pass
        // recorded.
        const qsizetype before = files.Runs().size();

        // The idle direction first: Success at once, nothing started.
        runOnExecute ? complete->Rollback() : complete->Execute();
        EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
        EXPECT_EQ(files.Runs().size(), before);

        // Without this the Success of the idle direction would still be in the spy, WaitFor would
        // return without waiting and the next comparison would see two statuses.
        finished.clear();
        runOnExecute ? complete->Execute() : complete->Rollback();
        WaitFor(*complete, finished);
        EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
        const QList<FakeBackendRun> runs = files.Runs();
        ASSERT_EQ(runs.size(), before + 1);
        // The lists are compared whole, so the order of the arguments and the absence of others
        // are checked too.
        EXPECT_EQ(runs.last().arguments, QStringList({"--action", "complete-session", "--log-dir", logFolder,
                                                      "--session", kSession}));
    }
}

// A rollback whose back-end runs recorded nothing for the session has
// nothing to complete: no back end starts, and no warning says that the
// integration might be incomplete.
TEST_F(CompleteOperationTest, ARollbackCompletionWithoutSessionFileStartsNothing)
{
    EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", QFile::encodeName(folder.Path() + "/data"));
    ASSERT_FALSE(QFileInfo::exists(PrepareOperation::SessionManifestPath(kSession)));
    // Should a back end start after all, it would fail, and the tolerated failure would show as
    // SuccessWithFail with a warning. The expected plain Success can therefore only come from
    // starting nothing.
    ASSERT_TRUE(files.SetControl("exit 1"));
    std::unique_ptr<CompleteOperation> complete = NewComplete(true, false);
    QSignalSpy finished(complete.get(), &IOperation::Finished);
    const qsizetype mark = Mark();

    complete->Rollback();

    WaitFor(*complete, finished);
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_FALSE(files.HasRecord()) << "the back end was started";
    EXPECT_TRUE(LinesSince(mark).filter("Integration in IDE(s) might be").isEmpty());
}

// The progress page shows the text of the operation that starts forwards:
// one that completes its session only on a rollback (the removal's
// completion in an installation) has none to show.
TEST_F(CompleteOperationTest, OnlyTheForwardCompletionShowsItsText)
{
    const struct {
        bool runOnExecute;
        QString shown;
    } cases[] = {{true, "Completing"}, {false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runOnExecute);
        const std::unique_ptr<CompleteOperation> complete = NewComplete(false, c.runOnExecute);
        EXPECT_EQ(complete->GetProgressInfo()->GetMessage(), c.shown);
        EXPECT_EQ(complete->GetDescription(), "Completing");
    }
}

TEST_F(CompleteOperationTest, WithoutSessionTheCommandLineHasNone)
{
    // With an empty id the "--session" argument is left out together with its value, rather than
    // passed with an empty one.
    std::unique_ptr<CompleteOperation> complete = NewComplete(false, true, "");
    QSignalSpy finished(complete.get(), &IOperation::Finished);
    complete->Execute();
    WaitFor(*complete, finished);
    ASSERT_EQ(files.Runs().size(), 1);
    EXPECT_EQ(files.Runs()[0].arguments,
              QStringList({"--action", "complete-session", "--log-dir", QFileInfo(logPath).absolutePath()}));
}

// The expected texts are spelled out here and compared with what the operation says, so a change
// of wording there has to be made here as well. Rows with output add a "Details:" line to them.
const QString tolerated = "Product configuration is not finished successfully. Integration in IDE(s) might be in "
                          "incomplete state or custom post-install/remove actions might fail.";
const QString failed = "Failed to install the product. An error occurred during IDE integration or "
                       "post-install/remove actions execution.";

TEST_F(CompleteOperationTest, ABackEndListedWithoutChecksumFailsEvenWhenFailuresAreTolerated)
{
    std::unique_ptr<CompleteOperation> complete = NewComplete(true, true);
    // Replaces the checksums NewComplete() set by an empty list. The result is Fail, not
    // SuccessWithFail, and it is there when Execute() returns: tolerance does not cover a back end
    // that is refused before it starts.
    complete->SetStowkeeperCheckSums({});
    QSignalSpy finished(complete.get(), &IOperation::Finished);
    complete->Execute();
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    EXPECT_FALSE(files.HasRecord());
}

struct EndCase {
    const char* name;
    // Instructions for the fake back end, one per line: "print half done\nexit 1" writes a line of
    // output and then ends with code 1.
    const char* control;
    bool ignoreFailures;
    Status expected;
    QString text; // what the failure says; empty: no failure
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as EndCase. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const EndCase& endCase, std::ostream* out)
{
    *out << endCase.name;
}

// A completed session's file goes; one whose completion failed, tolerated or
// not, stays for a look at what was left to do.
TEST_F(CompleteOperationTest, OnlyACompletedSessionLosesItsFile)
{
    EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", QFile::encodeName(folder.Path() + "/data"));
    const QString path = PrepareOperation::SessionManifestPath(kSession);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const struct {
        const char* control;
        bool ignoreFailures;
        bool kept;
    } cases[] = {{"exit 1", true, true}, {"exit 1", false, true}, {"exit 0", false, false}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.control);
        // Each row starts with the file present, whatever the row before it did, so the final
        // check depends on this row's ending alone.
        WriteFileAt(path, "{}");
        ASSERT_TRUE(files.SetControl(one.control));
        std::unique_ptr<CompleteOperation> complete = NewComplete(one.ignoreFailures, true);
        QSignalSpy finished(complete.get(), &IOperation::Finished);
        complete->Execute();
        WaitFor(*complete, finished);
        EXPECT_EQ(QFileInfo::exists(path), one.kept);
    }
}

class CompleteEndTest : public CompleteOperationTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CompleteEndTest, TheChildsEndBecomesTheResult)
{
    std::unique_ptr<CompleteOperation> complete = NewComplete(GetParam().ignoreFailures, true);
    ASSERT_TRUE(files.SetControl(GetParam().control));
    // The list of user interface errors is not owned by the operation, so entries from earlier
    // code would upset the check for exactly one error.
    Core::Log::ClearUserInterfaceErrors();
    QSignalSpy finished(complete.get(), &IOperation::Finished);
    const qsizetype mark = Mark();

    complete->Execute();
    WaitFor(*complete, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{GetParam().expected});
    const QString& text = GetParam().text;
    const QList<QString> shown = Core::Log::GetUserInterfaceErrors();
    if (GetParam().expected == Status::Fail) {
        // This has to be an ASSERT because the next check reads the first element.
        ASSERT_EQ(shown.size(), 1);
        // The back end's process id is the run's own.
        EXPECT_EQ(QString(shown[0]).replace(QRegularExpression("\\(process \\d+\\)"), "(process N)"), text);
    } else {
        // A tolerated failure is written to the log and not shown to the user; only Fail puts an
        // error into the list.
        EXPECT_TRUE(shown.isEmpty());
        // The lines are joined because an expected text with details spans more than one of them.
        const QString lines = LinesSince(mark).join('\n');
        if (text.isEmpty()) {
            EXPECT_FALSE(lines.contains(tolerated) || lines.contains(failed));
        } else {
            EXPECT_TRUE(lines.contains(text)) << text.toStdString();
        }
    }
}

// An exit code other than 0 and an end by signal give the same two results: SuccessWithFail when
// failures are tolerated, otherwise Fail. The process id differs from run to run, so the expected
// text says "process N", which the test puts in place of the number.
INSTANTIATE_TEST_SUITE_P(
    Ends, CompleteEndTest,
    ::testing::Values(
        EndCase{"Zero", "exit 0", false, Status::Success, ""},
        EndCase{"ToleratedWithDetails", "print half done\nexit 1", true, Status::SuccessWithFail,
                tolerated + "\nDetails: half done\n"},
        EndCase{"ToleratedWithoutOutput", "exit 3", true, Status::SuccessWithFail, tolerated},
        EndCase{"FailedWithoutOutput", "exit 1", false, Status::Fail, failed},
        EndCase{"FailedWithDetails", "print half done\nexit 1", false, Status::Fail, failed + "\nDetails: half done\n"},
        EndCase{"KilledFails", "signal 9", false, Status::Fail,
                failed + "\nDetails: The back end (process N) was ended by signal 9 (Killed) before it finished."},
        EndCase{"KilledIsAFailureEvenTolerated", "signal 9", true, Status::SuccessWithFail, tolerated}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
