#include "prerequisites/custom.h"

#include "core/utils/bounded_process.h"
#include "core/utils/checked_library.h"
#include "core/utils/checked_payload.h"

#include "payload_folder.h"
#include "prerequisite_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/owner_swap.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;
using DataModel::CustomPreRequisite;

namespace {

CustomPreRequisite Check(const QString& fileName, const QString& function = QString(),
                         const QStringList& parameters = {})
{
    CustomPreRequisite check;
    check.PushBackPreRequisiteId("id-a", PreRequisiteType::critical);
    check.PushBackPreRequisiteId("id-b", PreRequisiteType::warningRetry);
    check.PushBackPreRequisiteId("id-c", PreRequisiteType::warning);
    check.PushBackExecuteAtMode(InstallMode::Install);
    check.PushBackExecuteAtMode(InstallMode::Repair);
    check.PushBackExecuteAtSequence(PreRequisiteSequence::afterComponentSelection);
    check.SetFileName(fileName);
    check.SetFunction(function);
    for (const QString& parameter : parameters) {
        check.PushBackParameter(parameter);
    }
    return check;
}

QString Failed(const QString& id, int type)
{
    return QString("%1: %1/%2 [%1 Title] | [%1 Description]").arg(id).arg(type);
}

const QStringList everyIdFails{Failed("id-a", 0), Failed("id-b", 3), Failed("id-c", 2)};

// The entries without what a failure adds after the id's own description
// (why a checker gave no answer, on a line of its own).
QStringList Verdicts(const ExecutedPrerequisites& results)
{
    QStringList lines;
    for (QString line : Describe(results)) {
        lines.append(line.section(u'\n', 0, 0));
    }
    return lines;
}

// What the failures of a checker that gave no answer tell after the id's
// description: one text, the same for every id.
QStringList Unanswered(const ExecutedPrerequisites& results)
{
    QStringList told;
    for (const PreRequisiteResult& result : results) {
        told.append(result.GetDescription().section(u'\n', 1));
    }
    told.removeDuplicates();
    return told;
}

class CustomTest : public PrerequisiteTest {
protected:
    void SetUp() override
    {
        PrerequisiteTest::SetUp();
        variables.SetVariable("Payload", payload.folder);
    }

    ExecutedPrerequisites Run(const CustomPreRequisite& check, const QSet<QString>& known = {},
                              InstallMode mode = InstallMode::Install,
                              std::chrono::milliseconds limit = PreRequisiteCustom::DefaultTimeLimit)
    {
        PreRequisiteCustom kind(messages, check, payload.payloads);
        kind.SetTimeLimit(limit);
        return kind.Execute(variables, mode, PreRequisiteSequence::afterComponentSelection, known);
    }

    // A payload copy of the test library of check functions.
    QString AddLibrary()
    {
        QFile library(CHECKER_FUNCTIONS_LIBRARY);
        EXPECT_TRUE(library.open(QIODevice::ReadOnly));
        return payload.Add("checks.so", library.readAll(), true);
    }

    PayloadFolder payload;
    PreRequisiteMessages messages;
};

TEST_F(CustomTest, TheProgramsAnswerFailsTheDeclaredIdsItNamesInAnyCase)
{
    const QString program = payload.AddScript("check.sh", "echo 'ID-A;id-b'\n");
    const qsizetype mark = Mark();
    EXPECT_EQ(Describe(Run(Check(program))), (QStringList{Failed("id-a", 0), Failed("id-b", 3)}));
    const QStringList lines = CheckLines(mark);
    EXPECT_TRUE(lines.contains("MESSAGE Check for id = [id-c] skipped"));
    EXPECT_TRUE(lines.contains("MESSAGE Check for id = [id-a] failed"));
    EXPECT_EQ(lines.last(), "MESSAGE Custom preRequisite end [PreRequisiteCustom]");
    EXPECT_TRUE(UserLines().contains("Title [[id-b Title]]"));
}

TEST_F(CustomTest, AnswersAreComparedWholeAndKnownIdsAreLeftOut)
{
    struct Case {
        const char* output;
        QSet<QString> known;
        QStringList expected;
    };
    const std::array cases{
        Case{"", {}, {}},
        Case{"id-a; id-b", {}, {Failed("id-a", 0)}}, // " id-b" is no id
        Case{"  id-c  ", {}, {Failed("id-c", 2)}},
        Case{"checker: note\nid-a;id-b", {}, {Failed("id-a", 0), Failed("id-b", 3)}}, // lines are entries
        Case{"id-c\r\n", {}, {Failed("id-c", 2)}},
        Case{"id-a;id-b;id-c", {"id-a", "id-c"}, {Failed("id-b", 3)}},
    };
    for (const Case& c : cases) {
        const QString program = payload.AddScript(QString("answer-%1.sh").arg(c.known.size() * 10 + qstrlen(c.output)),
                                                  QByteArray("printf '%s' '") + c.output + "'\n");
        EXPECT_EQ(Describe(Run(Check(program), c.known)), c.expected) << c.output;
    }
    // A checker runs under a name of its checked file, not its path: each
    // marks its run at a path of its own.
    const QString never =
        payload.AddScript("never.sh", "touch '" + QFile::encodeName(payload.folder) + "/never.sh.ran'\n");
    EXPECT_TRUE(Run(Check(never), {"id-a", "id-b", "id-c"}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(never + ".ran")) << "nothing runs when every id is known";
}

TEST_F(CustomTest, ALineOnTheErrorOutputBeforeTheIdsKeepsTheFailure)
{
    const QString program = payload.AddScript("noisy.sh", "echo 'checker: warming up' >&2\necho 'id-a;id-b'\n");
    EXPECT_EQ(Describe(Run(Check(program))), (QStringList{Failed("id-a", 0), Failed("id-b", 3)}));
}

TEST_F(CustomTest, ANonZeroExitMeansTheCheckDidNotRun)
{
    const QString program = payload.AddScript("exit3.sh", "echo id-a\nexit 3\n");
    const qsizetype mark = Mark();
    EXPECT_TRUE(Run(Check(program)).isEmpty());
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("Custom preRequisite finished with unsuccessful exit code '3'."));
    EXPECT_TRUE(UserLines().contains("Custom preRequisite finished with unsuccessful exit code '3'."));
}

TEST_F(CustomTest, AnExpressionFailsTheFirstIdOnly)
{
    CustomPreRequisite check = Check(QString());
    variables.SetVariable("Broken", true);
    check.SetExpression("[Broken] == true");
    EXPECT_EQ(Describe(Run(check)), QStringList{Failed("id-a", 0)});
    variables.SetVariable("Broken", false);
    EXPECT_TRUE(Run(check).isEmpty());
    check.SetExpression("(((");
    const qsizetype mark = Mark();
    EXPECT_TRUE(Run(check).isEmpty());
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("Custom preRequisite finished with unsuccessful exit code '1'."));
}

TEST_F(CustomTest, TextsComeFromTheMessageOfTheIdByModeAndConsole)
{
    DataModel::LocalizedResource resource;
    resource.SetTitle("A is missing in [Place]");
    resource.SetInstallDescription("install text");
    resource.SetRepairDescription("repair text");
    resource.SetInstallConsoleDescription("install console text");
    DataModel::PreRequisiteMessage message;
    message.SetId("id-a");
    message.PushBackLocalizedResource(resource);
    messages.insert("id-a", message);
    variables.SetVariable("Place", "the system");
    const QString program = payload.AddScript("a.sh", "echo id-a\n");

    struct Case {
        InstallMode mode;
        bool console;
        QString description;
    };
    for (const Case& c :
         {Case{InstallMode::Install, false, "install text"}, Case{InstallMode::Repair, false, "repair text"},
          Case{InstallMode::Install, true, "install console text"}}) {
        variables.SetVariable("ConsoleMode", c.console);
        const PreRequisiteResult failure = Run(Check(program), {}, c.mode).value("id-a");
        EXPECT_EQ(failure.GetTitle(), "A is missing in the system");
        EXPECT_EQ(failure.GetDescription(), c.description);
    }
}

TEST_F(CustomTest, LibraryFunctionsAnswerThroughTheBuffer)
{
    const QString library = AddLibrary();
    EXPECT_EQ(Describe(Run(Check(library, "CheckTwoFail"))), (QStringList{Failed("id-a", 0), Failed("id-b", 3)}));
    // Parameters reach the function joined by blanks, variables resolved.
    variables.SetVariable("Which", "id-c");
    EXPECT_EQ(Describe(Run(Check(library, "CheckEchoParameters", {"x", "y;[Which]"}))), QStringList{Failed("id-c", 2)});
    // A function that asks for 100000 bytes gets them on its second call.
    EXPECT_EQ(Describe(Run(Check(library, "CheckNeedsMore"))), QStringList{Failed("id-b", 3)});
    // A buffer filled to its end still ends in a NUL byte.
    EXPECT_TRUE(Run(Check(library, "CheckNoTerminator")).isEmpty());
    const qsizetype mark = Mark();
    EXPECT_TRUE(Run(Check(library, "CheckCannotRun")).isEmpty());
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("Custom preRequisite finished with unsuccessful exit code '3'."));
}

// A checker that cannot be trusted to answer never passes a check.
TEST_F(CustomTest, CheckersThatBreakTheirProtocolFailEveryDeclaredId)
{
    const QString library = AddLibrary();
    for (const char* function : {"CheckOversized", "CheckNegativeSize", "CheckZeroSize", "NoSuchFunction"}) {
        const qsizetype mark = Mark();
        EXPECT_EQ(Verdicts(Run(Check(library, function))), everyIdFails) << function;
        EXPECT_EQ(LevelSince(mark, "ERROR").filter("cannot be trusted").size(), 1) << function;
    }
    // A script with a function, a library without one, a file that is no program.
    const QString data = payload.Add("data.txt", "id-a", false);
    for (const CustomPreRequisite& check : {Check(library), Check(data)}) {
        EXPECT_EQ(Verdicts(Run(check)), everyIdFails) << check.GetFileName().toStdString();
    }
}

// A checker that cannot answer fails every id it declares, and each failure
// says why after the id's own description: the user must not take a
// missing or broken checker for the verdict of the check.
TEST_F(CustomTest, TheFailuresOfACheckerThatGaveNoAnswerSayWhy)
{
    struct Case {
        const char* name;
        QString fileName;
        QString function;
        QString told;
    };
    const QString absent = payload.folder + "/absent.sh";
    const QString data = payload.Add("data.txt", "id-a", false);
    const QString unlisted = payload.Write("unlisted.sh", "#!/bin/sh\necho\n", true);
    const QString changed = payload.AddScript("changed.sh", "echo\n");
    payload.Write("changed.sh", "#!/bin/sh\necho changed\n", true);
    for (const Case& c : {
             Case{"Missing", absent, QString(), "the checker '" + absent + "' does not exist"},
             Case{"NotStartable", data, QString(), "the checker could not be started"},
             Case{"FunctionOfNoLibrary", data, "Check", "the checker '" + data + "' is no library"},
             Case{"Unlisted", unlisted, QString(), "'" + unlisted + "' is not a listed payload"},
             Case{"Changed", changed, QString(), "the payload '" + changed + "' is missing or does not match"},
         }) {
        const ExecutedPrerequisites results = Run(Check(c.fileName, c.function));
        EXPECT_EQ(Verdicts(results), everyIdFails) << c.name;
        const QStringList told = Unanswered(results);
        ASSERT_EQ(told.size(), 1) << c.name << ": " << told.join(" / ").toStdString();
        // The checker is named by its file, whatever the reason says.
        EXPECT_TRUE(told.first().startsWith("[PreRequisiteCustomCheckerUnanswered|Checker[" + c.fileName + "]|Reason["))
            << told.first().toStdString();
        EXPECT_TRUE(told.first().contains(c.told)) << c.name << ": " << told.first().toStdString();
    }
    // A checker that answered adds nothing to the id's description.
    const QString answering = payload.AddScript("answering.sh", "echo id-a\n");
    EXPECT_EQ(Describe(Run(Check(answering))), QStringList{Failed("id-a", 0)});
}

// A listed checker without its execute permission (a download carries no
// mode) runs from a checked private copy that has one: what runs is what
// was checked, and the file keeps its mode.
TEST_F(CustomTest, AListedCheckerWithoutItsExecutePermissionRunsFromItsCheckedCopy)
{
    const QString plain = payload.Add("plain.sh", "#!/bin/sh\necho id-b\n", false);
    const QFileDevice::Permissions mode = QFile::permissions(plain);
    ASSERT_FALSE(QFileInfo(plain).isExecutable());
    // Whatever is put into the file once it passed its check never runs.
    Core::Utils::CheckedPayload::SetCheckedHook(
        [&](const QString&) { payload.Write("plain.sh", "#!/bin/sh\necho id-c\n", false); });
    const auto unhook = qScopeGuard([] { Core::Utils::CheckedPayload::SetCheckedHook(nullptr); });
    const qsizetype mark = Mark();

    EXPECT_EQ(Describe(Run(Check(plain))), QStringList{Failed("id-b", 3)});
    EXPECT_EQ(LinesSince(mark).filter("has no execute permission; its checked copy runs").size(), 1);
    EXPECT_EQ(QFile::permissions(plain), mode);
}

// A checker runs what was checked, whatever is put at its name once it
// passed and before it starts: a file renamed over it (as whoever may change
// its folder can), or, where others may write the checker itself, new content
// written into it.
TEST_F(CustomTest, AListedCheckerRunsWhatWasCheckedWhateverIsPutAtItsNameBeforeItStarts)
{
    struct Case {
        const char* name;
        bool othersMayWrite;
    };
    const QByteArray swapped = "#!/bin/sh\necho id-c\n";
    for (const Case& c : {Case{"renamed-over", false}, Case{"written-into", true}}) {
        const QString checker = payload.AddScript(QString("%1.sh").arg(c.name), "echo id-b\n");
        if (c.othersMayWrite) {
            ASSERT_TRUE(QFile::setPermissions(checker, QFile::permissions(checker) | QFile::WriteGroup |
                                                           QFile::WriteOther));
        }
        Core::Utils::SetBoundedRunStartHook([&](const QString&) {
            if (c.othersMayWrite) {
                WriteFileAt(checker, swapped);
                return;
            }
            const QString other = checker + ".new";
            WriteFileAt(other, swapped);
            QFile::setPermissions(other, QFile::permissions(checker));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(checker).constData()), 0);
        });
        const auto unhook = qScopeGuard([] { Core::Utils::SetBoundedRunStartHook(nullptr); });

        EXPECT_EQ(Describe(Run(Check(checker))), QStringList{Failed("id-b", 3)}) << c.name;
        EXPECT_EQ(ReadFile(checker), swapped) << c.name << ": the hook ran";
    }
}

// Root checks with a library in a package folder another user owns, and
// that user puts another library at its name once it passed its check and
// before it is loaded, renamed over it or written into it: the function
// that answers is the checked one, and the other library is never loaded.
TEST_F(CustomTest, ALibraryCheckerOfAnotherUsersFolderIsLoadedFromWhatWasChecked)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr unsigned owner = 47033;
    const TempTree marks;
    const QString loadedMark = marks.Join("swapped-library-loaded");
    EnvironmentGuard environment;
    environment.Set("ZOLVA_TEST_SWAPPED_MARK", QFile::encodeName(loadedMark));
    const QByteArray swapped = ReadFile(SWAPPED_LIBRARY);
    ASSERT_FALSE(swapped.isEmpty());
    struct Case {
        const char* name;
        OwnerSwap how;
    };
    for (const Case& c : {Case{"renamed-over", OwnerSwap::RenamedOver}, Case{"written-into", OwnerSwap::WrittenInto}}) {
        QFile signedLibrary(CHECKER_FUNCTIONS_LIBRARY);
        ASSERT_TRUE(signedLibrary.open(QIODevice::ReadOnly));
        const QString library = payload.Add(QString("%1.so").arg(c.name), signedLibrary.readAll(), true);
        ASSERT_EQ(::chmod(QFile::encodeName(payload.tree.Path()).constData(), 0755), 0);
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(owner), payload.folder}), 0);
        bool swappedIn = false;
        Core::Utils::SetLibraryCheckedHook(
            [&](const QString& path) { swappedIn = SwapAsOwner(owner, path, swapped, c.how); });
        const auto unhook = qScopeGuard([] { Core::Utils::SetLibraryCheckedHook(nullptr); });

        EXPECT_EQ(Describe(Run(Check(library, "CheckTwoFail"))), (QStringList{Failed("id-a", 0), Failed("id-b", 3)}))
            << c.name;
        EXPECT_TRUE(swappedIn) << c.name;
        EXPECT_EQ(ReadFile(library), swapped) << c.name << ": the owner's library is at the name";
        EXPECT_FALSE(QFileInfo::exists(loadedMark)) << c.name << ": the owner's library was loaded";
    }
}

// Where the temporary folder's file system runs no programs (mounted
// "noexec", as /tmp often is), the checked copy is made beside the checker,
// where programs of the package run, and the checker answers.
TEST_F(CustomTest, ACheckerWithoutItsExecutePermissionRunsWhereTheTemporaryFolderRunsNoPrograms)
{
    const SmallTmpfs noPrograms(1024, MS_NOEXEC);
    if (!noPrograms.IsMounted()) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    EnvironmentGuard environment;
    environment.Set("TMPDIR", QFile::encodeName(noPrograms.Path()));
    ASSERT_EQ(QDir::tempPath(), noPrograms.Path());
    const QString plain = payload.Add("plain.sh", "#!/bin/sh\necho id-a\n", false);

    EXPECT_EQ(Describe(Run(Check(plain))), QStringList{Failed("id-a", 0)});
}

TEST_F(CustomTest, ACheckerThatIsNoListedUnchangedPayloadNeverRuns)
{
    // A checker runs under a name of its checked file, not its path: each
    // marks its run at a path of its own.
    const auto marking = [](const QString& program) { return "touch '" + QFile::encodeName(program) + ".ran'\necho\n"; };
    // Changed after it was listed.
    const QString tampered = payload.AddScript("tampered.sh", marking(QDir(payload.folder).filePath("tampered.sh")));
    payload.Write("tampered.sh", "#!/bin/sh\n" + marking(tampered) + "echo tampered\n", true);
    // In the payload folder, but not listed.
    const QString unlisted =
        payload.Write("unlisted.sh", "#!/bin/sh\n" + marking(QDir(payload.folder).filePath("unlisted.sh")), true);
    // Listed, but outside the payload folder.
    const QString outsidePath = payload.tree.Join("elsewhere/outside.sh");
    const QString outside = payload.tree.WriteFile("elsewhere/outside.sh", "#!/bin/sh\n" + marking(outsidePath));
    QFile::setPermissions(outside, QFile::ReadOwner | QFile::ExeOwner);
    payload.List("../elsewhere/outside.sh", "#!/bin/sh\n" + marking(outsidePath));
    for (const QString& program : {tampered, unlisted, outside}) {
        const qsizetype mark = Mark();
        EXPECT_EQ(Verdicts(Run(Check(program))), everyIdFails) << program.toStdString();
        EXPECT_FALSE(QFileInfo::exists(program + ".ran")) << program.toStdString();
        EXPECT_TRUE(LevelSince(mark, "ERROR")
                        .contains("Failed to validate integrity of binary file required for execution of custom "
                                  "pre-requisite, checksum is "
                                  "incorrect or file is missing."));
    }

    // A listed program with an unlisted script of the payload folder as its
    // parameter: the script never reaches the program.
    const QString runner = payload.AddScript("runner.sh", "touch \"$1.ran\"\necho\n");
    const QString script = payload.Write("script.txt", "anything");
    EXPECT_EQ(Verdicts(Run(Check(runner, QString(), {script}))), everyIdFails);
    EXPECT_FALSE(QFileInfo::exists(script + ".ran"));
    // The same with the parameter listed: it runs.
    payload.List("script.txt", "anything");
    EXPECT_TRUE(Run(Check(runner, QString(), {script})).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(script + ".ran"));
}

TEST_F(CustomTest, AHangingCheckerIsKilledAtItsTimeLimitAndFailsEveryId)
{
    const QString pidFile = payload.tree.Join("checker.pid");
    const QString program = payload.AddScript("hang.sh", "echo $$ > \"" + pidFile.toUtf8() + "\"\nexec sleep 120\n");
    const qsizetype mark = Mark();
    EXPECT_EQ(Verdicts(Run(Check(program), {}, InstallMode::Install, std::chrono::milliseconds(300))), everyIdFails);
    EXPECT_EQ(LevelSince(mark, "ERROR").filter("ran past its time limit of 300 ms").size(), 1);
    bool ok = false;
    const qint64 pid = QString::fromUtf8(ReadFile(pidFile)).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(pid))) << "the checker was killed and reaped";
}

// The live (not yet reaped) processes of a process group.
QStringList LiveMembersOf(qint64 group)
{
    QStringList members;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/" + entry + "/stat");
        if (entry.toLongLong() <= 0 || !file.open(QIODevice::ReadOnly)) {
            continue; // no process, or one that has just ended
        }
        const QByteArray stat = file.readAll();
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0) {
            continue;
        }
        // After the name: state, parent, process group.
        const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group) {
            members.append(entry);
        }
    }
    return members;
}

TEST_F(CustomTest, AtItsTimeLimitTheCheckersWholeProcessGroupIsKilled)
{
    const QString leaderFile = payload.tree.Join("leader.pid");
    const QString childFile = payload.tree.Join("child.pid");
    // The checker reads its standard input first: it must be closed, not a
    // pipe that never ends, or the checker would hang there instead.
    const QString program = payload.AddScript(
        "forks.sh", "cat > /dev/null\nsleep 60 &\necho $! > \"" + childFile.toUtf8() + "\"\necho $$ > \"" +
                        leaderFile.toUtf8() + "\"\nwait\n");
    EXPECT_EQ(Verdicts(Run(Check(program), {}, InstallMode::Install, std::chrono::milliseconds(1000))), everyIdFails);
    bool ok = false;
    const qint64 leader = QString::fromUtf8(ReadFile(leaderFile)).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok) << "the checker reached its wait";
    const qint64 child = QString::fromUtf8(ReadFile(childFile)).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    // The kill is sent; the members go as soon as the kernel has ended them.
    EXPECT_TRUE(WaitUntil([&] { return LiveMembersOf(leader).isEmpty(); }))
        << "left running: " << LiveMembersOf(leader).join(' ').toStdString();
    EXPECT_FALSE(LiveMembersOf(leader).contains(QString::number(child)));
}

TEST_F(CustomTest, ACheckerThatWritesTooMuchFailsEveryIdAndTheLogStaysSmall)
{
    // 64 MiB of ids, the declared ones among them, on both channels.
    const QString program = payload.AddScript(
        "floods.sh", "(yes 'id-a;id-b;id-c;' | head -c 33554432) &\n(yes 'x' | head -c 33554432) >&2\nwait\n");
    const qint64 before = QFileInfo(logPath).size();
    EXPECT_EQ(Verdicts(Run(Check(program))), everyIdFails);
    EXPECT_LT(QFileInfo(logPath).size() - before, 1 << 20);
    EXPECT_LT(QFileInfo(userLogPath).size(), 1 << 20);
    EXPECT_EQ(LevelSince(0, "ERROR").filter("wrote more than 1048576 bytes").size(), 1);
}

TEST_F(CustomTest, AnAnswerIsLoggedOnceAndCutShort)
{
    // A long but allowed answer: the declared id comes last.
    const QByteArray filler = QByteArray("noise;").repeated(100000);
    const QString answer = payload.Add("answer.txt", filler + "id-b");
    const QString program = payload.AddScript("long.sh", "cat \"$1\"\n");
    const CustomPreRequisite check = Check(program, QString(), {answer});
    const qsizetype mark = Mark();
    EXPECT_EQ(Describe(Run(check)), QStringList{Failed("id-b", 3)});
    const QStringList lines = LinesSince(mark);
    EXPECT_EQ(lines.filter("noise").size(), 1) << "one excerpt, no list of the entries";
    EXPECT_LT(lines.join('\n').size(), 64 * 1024);
}

TEST_F(CustomTest, ACheckerThatCrashesFailsEveryId)
{
    const QString program = payload.AddScript("crash.sh", "kill -SEGV $$\n");
    EXPECT_EQ(Verdicts(Run(Check(program))), everyIdFails);
}

TEST(CustomAdmissionTest, OnlyDeclaredModesAndSequencesWithIds)
{
    CustomPreRequisite check = Check("/bin/true");
    const PreRequisiteCustom kind({}, check, {});
    EXPECT_EQ(kind.GetPreRequisiteIds(InstallMode::Repair, PreRequisiteSequence::afterComponentSelection),
              (QSet<QString>{"id-a", "id-b", "id-c"}));
    EXPECT_TRUE(kind.GetPreRequisiteIds(InstallMode::Modify, PreRequisiteSequence::afterComponentSelection).isEmpty());
    EXPECT_TRUE(kind.GetPreRequisiteIds(InstallMode::Install, PreRequisiteSequence::beforeInstall).isEmpty());
    CustomPreRequisite noModes;
    noModes.PushBackPreRequisiteId("id-a", PreRequisiteType::critical);
    noModes.PushBackExecuteAtSequence(PreRequisiteSequence::afterLoading);
    CustomPreRequisite noIds;
    noIds.PushBackExecuteAtMode(InstallMode::Install);
    noIds.PushBackExecuteAtSequence(PreRequisiteSequence::afterLoading);
    for (const CustomPreRequisite& never : {noModes, noIds}) {
        const PreRequisiteCustom other({}, never, {});
        for (const InstallMode mode : allModes) {
            for (const PreRequisiteSequence sequence : allSequences) {
                EXPECT_TRUE(other.GetPreRequisiteIds(mode, sequence).isEmpty());
            }
        }
    }
}

} // namespace
