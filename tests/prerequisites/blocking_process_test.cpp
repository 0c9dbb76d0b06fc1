// The blocking-process check against real programs: copies of sleep(1)
// started under chosen names and inside an application bundle.
#include "prerequisites/blocking_process.h"

#include "prerequisite_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <array>
#include <csignal>
#include <memory>
#include <vector>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

// A sleeping copy of sleep(1) at `path` (its folders created). A detached
// one is no child of the test (the check leaves out its own children).
class Sleeper {
public:
    // If starting fails, pid stays 0; tests whose result would mean nothing without the process
    // assert on it.
    explicit Sleeper(const QString& path, bool detached = true)
    {
        // Copying does not create folders. It does not overwrite either, so a second Sleeper on
        // the same path keeps the existing file and starts it again.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy("/bin/sleep", path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (detached) {
            qint64 started = 0;
            if (QProcess::startDetached(path, {"60"}, QString(), &started)) {
                pid = started;
            }
        } else {
            // Sleeps for a minute at most, so a process left behind by a crashed test ends by
            // itself.
            process.start(path, {"60"});
            // The process id is 0 until the program has started, so it can only be read after this
            // wait.
            process.waitForStarted();
            pid = process.processId();
        }
    }
    // A child is ended through its QProcess and waited for, so it is gone before the next
    // statement of the test. A detached one is killed by its id.
    ~Sleeper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            // An id of 0 must never reach the kill below, as that would signal the whole process
            // group of the test.
            process.waitForFinished();
        } else if (pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
    // Never started for a detached program, so its state stays NotRunning; the destructor tells
    // the two kinds apart by that.
    QProcess process;
    qint64 pid = 0;
};

class BlockingProcessTest : public PrerequisiteTest {
protected:
    // Makes the kind without a lister, so it looks at the processes really running. Mode and
    // sequence are a pair in which the check is admitted, and no id is known.
    ExecutedPrerequisites Run(const DataModel::BlockingProcess& entry)
    {
        PreRequisiteBlockingProcess kind({}, entry);
        return kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {});
    }
    // Each path gets a break in front, the first included: "/a" and "/b" give "<br>/a<br>/b". Both
    // values go in with one call, so a percent sign in a path is not taken for a placeholder.
    static QString Blocked(const QString& id, const QStringList& paths)
    {
        return QString("%1: %1/1 [PreRequisiteBlockingProcessTitle] | "
                       "[PreRequisiteBlockingProcessDescription|Name[%2]]")
            .arg(id, "<br>" + paths.join("<br>"));
    }

    TempTree temp;
    // Keeps other programs on the machine and parallel runs from matching. The fixed letters also
    // guarantee that the upper case form differs, even if the twelve random digits contain no
    // letter.
    const QString unique = "blk" + QUuid::createUuid().toString(QUuid::Id128).left(12);
};

TEST_F(BlockingProcessTest, RunningProgramsAreFoundByNamePathAndBundle)
{
    const QString program = temp.Join("bin/" + unique);
    // The main program is named differently from the plain one, so a search for the unique name
    // finds the plain one alone.
    const QString bundled = temp.Join("Apps/" + unique + ".app/Contents/MacOS/" + unique + "Main");
    const Sleeper plain(program);
    const Sleeper inBundle(bundled);
    struct Case {
        const char* name;
        DataModel::BlockingProcess entry;
        QStringList detected;
    };
    // The path may be the folder or the full path of the program. For a bundle the entry names the
    // folder ending in ".app", but the program inside it is what gets reported. An entry naming
    // nothing passes although both programs run.
    const std::array cases{
        Case{"file name anywhere", BlockingEntry(unique, ""), {program}},
        Case{"folder and file name", BlockingEntry(unique, temp.Join("bin")), {program}},
        Case{"full path of the program", BlockingEntry(unique, program), {program}},
        Case{"bundle folder under its parent", BlockingEntry(unique + ".app", temp.Join("Apps")), {bundled}},
        Case{"name in other letter case", BlockingEntry(unique.toUpper(), ""), {}},
        Case{"other folder", BlockingEntry(unique, temp.Join("elsewhere")), {}},
        Case{"nothing named", BlockingEntry("", ""), {}},
    };
    for (const Case& c : cases) {
        const DataModel::BlockingProcess& entry = c.entry;
        // Built from the entry as written. An empty path leaves two hyphens in a row:
        // "blocking-process--" and the name.
        const QString id = "blocking-process-" + entry.GetPath() + "-" + entry.GetName();
        const QStringList expected{c.detected.isEmpty() ? id + ": pass" : Blocked(id, c.detected)};
        EXPECT_EQ(Describe(Run(entry)), expected) << c.name;
    }
}

TEST_F(BlockingProcessTest, ACopyRunningTwiceIsListedOnceAndConsoleModePicksItsText)
{
    const QString bundled = temp.Join("Apps/" + unique + ".app/Contents/MacOS/" + unique);
    const Sleeper first(bundled);
    // Starts the file the first one copied, so two processes share one path.
    const Sleeper second(bundled);
    // Selects the description for the console, which lists paths after line breaks instead of
    // "<br>".
    variables.SetVariable("ConsoleMode", true);
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results = Run(BlockingEntry(unique + ".app", temp.Join("Apps")));
    const QString id = "blocking-process-" + temp.Join("Apps") + "-" + unique + ".app";
    EXPECT_EQ(results.value(id).GetDescription(),
              "[PreRequisiteBlockingProcessDescriptionSilent|Name[\n" + bundled + "]]");
    // Two processes but one line: the log lists the path once, as the description does.
    EXPECT_EQ(LevelSince(mark, "WARNING").filter("Detected process:"), QStringList{"Detected process:" + bundled});
    EXPECT_TRUE(UserLines().contains("Check for blocking processes failed"));
}

// The window reads the description as rich text: a folder's name is shown
// as written, never read as markup.
TEST_F(BlockingProcessTest, APathIsShownAsWrittenInTheWindowsText)
{
    // Holds a tag, a ready-made entity and a bare ampersand. The entity must be escaped again, to
    // "&amp;amp;", or the window would show a plain ampersand in its place.
    const QString folder = temp.Join("R<i>&amp;D & co");
    const QString program = folder + "/" + unique;
    const Sleeper running(program);
    const QString id = "blocking-process-" + folder + "-" + unique;
    // The id keeps the folder unescaped; only the description is escaped.
    const ExecutedPrerequisites results = Run(BlockingEntry(unique, folder));
    EXPECT_EQ(results.value(id).GetDescription(),
              "[PreRequisiteBlockingProcessDescription|Name[<br>" + program.toHtmlEscaped() + "]]");
}

TEST_F(BlockingProcessTest, AProgramReplacedOnDiskIsStillFound)
{
    const QString program = temp.Join(unique);
    const Sleeper running(program);
    // The process goes on running without its file. Linux then appends " (deleted)" to the program
    // path it reports, while the test expects the path as it was.
    ASSERT_TRUE(QFile::remove(program));
    const QString id = "blocking-process--" + unique;
    EXPECT_EQ(Describe(Run(BlockingEntry(unique, ""))), QStringList{Blocked(id, {program})});
}

TEST_F(BlockingProcessTest, NamesAreResolvedAndAnUnresolvableOnePasses)
{
    const QString program = temp.Join(unique);
    const Sleeper running(program);
    variables.SetVariable("Tool", unique);
    // The id keeps the placeholder, while the search uses the value of the variable.
    const QString id = "blocking-process--[Tool]";
    EXPECT_EQ(Describe(Run(BlockingEntry("[Tool]", ""))), QStringList{Blocked(id, {program})});

    const qsizetype mark = Mark();
    // The program is still running and its name would match, so the pass comes from the unresolved
    // folder alone.
    EXPECT_EQ(Describe(Run(BlockingEntry(unique, "[NoSuchFolder]"))),
              QStringList{"blocking-process-[NoSuchFolder]-" + unique + ": pass"});
    EXPECT_TRUE(CheckLines(mark).contains("MESSAGE fileName not resolved or path not resolved"));
}

TEST_F(BlockingProcessTest, ProcessesComeFromTheListerOnEveryRun)
{
    QList<Core::Platform::RunningProcess> table{{100, "/opt/tool/bin/tool"}, {101, "/opt/other/bin/other"}};
    int lists = 0;
    // Captures the table by reference, so the removal further down is what the second run sees.
    PreRequisiteBlockingProcess kind({}, BlockingEntry("tool", "/opt/tool/bin"), [&] {
        ++lists;
        return table;
    });
    // An empty result means the check passed; the first run has to find the tool.
    EXPECT_FALSE(kind.Execute(variables, InstallMode::Repair, PreRequisiteSequence::beforeInstall, {})
                     .value("blocking-process-/opt/tool/bin-tool")
                     .IsEmpty());
    table.removeFirst(); // the user closed it and retries
    EXPECT_TRUE(kind.Execute(variables, InstallMode::Repair, PreRequisiteSequence::beforeInstall, {})
                    .value("blocking-process-/opt/tool/bin-tool")
                    .IsEmpty());
    // One listing for each run: a kept list would still show the closed tool on a retry.
    EXPECT_EQ(lists, 2);
}

TEST_F(BlockingProcessTest, TheInstallersOwnProcessAndItsChildrenDoNotBlock)
{
    // The test program stands for the installer. Other copies of it may run
    // beside it (parallel test runs): the first part uses a list of its own.
    const int self = int(getpid());
    // The third value is the parent: self started self + 1, which started self + 2, while self + 3
    // belongs to process 1. All four share one path, so only their descent tells them apart. The
    // ids above self need not exist on the machine.
    const QList<Core::Platform::RunningProcess> table{{self, "/opt/installer/bin/installer", 1},
                                                      {self + 1, "/opt/installer/bin/installer", self},
                                                      {self + 2, "/opt/installer/bin/installer", self + 1},
                                                      {self + 3, "/opt/installer/bin/installer", 1}};
    PreRequisiteBlockingProcess kind({}, BlockingEntry("installer", "/opt/installer/bin"), [&] { return table; });
    qsizetype mark = Mark();
    EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {})),
              QStringList{Blocked("blocking-process-/opt/installer/bin-installer", {"/opt/installer/bin/installer"})})
        << "only the copy that is not the installer's nor below it blocks";
    const QStringList leftOut = LinesSince(mark).filter("Leaving out the installer's own process ");
    EXPECT_EQ(leftOut.size(), 3) << leftOut.join('\n').toStdString();
    // The grandchild counts as well, so the descent is followed beyond direct children.
    for (const int own : {self, self + 1, self + 2}) {
        // The space after the number keeps process 12 from matching a line about process 123.
        EXPECT_EQ(leftOut.filter(QString("own process %1 ").arg(own)).size(), 1) << own;
    }

    // A program the installer started is left out; the same program started
    // by someone else blocks.
    const QString path = temp.Join("bin/" + unique);
    const QString id = "blocking-process-" + temp.Join("bin") + "-" + unique;
    {
        // The inner block ends the child before the stranger starts, so the later run cannot see
        // both.
        const Sleeper child(path, false);
        // Without a running child the pass below would prove nothing.
        ASSERT_GT(child.pid, 0);
        mark = Mark();
        EXPECT_EQ(Describe(Run(BlockingEntry(unique, temp.Join("bin")))), QStringList{id + ": pass"});
        EXPECT_EQ(LinesSince(mark).filter("Leaving out the installer's own process " + QString::number(child.pid)).size(),
                  1);
    }
    // The same file as before, now detached, so only the parentage has changed between the two
    // runs.
    const Sleeper stranger(path);
    ASSERT_GT(stranger.pid, 0);
    EXPECT_EQ(Describe(Run(BlockingEntry(unique, temp.Join("bin")))), QStringList{Blocked(id, {path})});
}

// An elevated run: the unprivileged installer waits for the elevation tool,
// which waits for the elevated installer running the check. Ancestors that
// run the installer's own program file do not block; another program among
// the ancestors, and a copy of the installer outside the ancestry, do.
TEST_F(BlockingProcessTest, AncestorsRunningTheInstallersOwnProgramDoNotBlock)
{
    const int self = int(getpid());
    const QString installer = "/opt/installer/bin/installer";
    struct Case {
        const char* name;
        QList<Core::Platform::RunningProcess> table;
        QStringList blocking;
    };
    // In the first case the elevation tool lies between two copies of the installer and must not
    // end the walk upwards. In the loop case self + 2 leads back to self + 1, so the walk has to
    // stop at a process it has seen. With an empty own path there is nothing to compare the parent
    // with, and it blocks.
    const Case cases[] = {
        {"parent and grandparent",
         {{self, installer, self + 1}, {self + 1, "/usr/bin/pkexec", self + 2}, {self + 2, installer, self + 3},
          {self + 3, "/bin/bash", 1}},
         {}},
        {"direct parent", {{self, installer, self + 1}, {self + 1, installer, 1}}, {}},
        {"a copy beside the ancestry",
         {{self, installer, self + 1}, {self + 1, installer, 1}, {self + 2, installer, 1}},
         {installer}},
        {"an ancestry loop ends",
         {{self, installer, self + 1}, {self + 1, "/usr/bin/pkexec", self + 2}, {self + 2, installer, self + 1}},
         {}},
        {"the installer's own path unknown",
         {{self, "", self + 1}, {self + 1, installer, 1}},
         {installer}},
    };
    for (const Case& c : cases) {
        PreRequisiteBlockingProcess kind({}, BlockingEntry("installer", "/opt/installer/bin"), [&] { return c.table; });
        const QString id = "blocking-process-/opt/installer/bin-installer";
        // Run with the kind's id not known, so each case is really checked; an empty blocking list
        // stands for a pass.
        EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {})),
                  QStringList{c.blocking.isEmpty() ? id + ": pass" : Blocked(id, c.blocking)})
            << c.name;
    }
}

} // namespace
