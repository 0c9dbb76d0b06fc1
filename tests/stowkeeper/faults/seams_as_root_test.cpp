// The real back end runs as root while another user's process acts on what
// that user owns at the moment it matters: a post-install script it rewrites
// while the script runs, a log folder where it swaps every new file for a
// link, a pipe among the temporaries of a file the back end replaces. Root
// runs what it checked, writes no file it did not mean to, and ends. And a
// removal leaves the folders that were there before the install.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString seamToolsId = "zolva.seams.tools";
constexpr unsigned otherUser = 47017;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

void GiveToOtherUser(const QString& path)
{
    ASSERT_EQ(::chown(Native(path).constData(), otherUser, otherUser), 0) << path.toStdString();
}

// Lets the helper reach the folder and every folder above it up to `top`.
void LetOtherUserReach(const QString& folder, const QString& top)
{
    for (QString at = folder; at.startsWith(top); at = QFileInfo(at).path()) {
        ::chmod(Native(at).constData(), 0755);
    }
}

class SeamsAsRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        ::chmod(Native(shared.Path()).constData(), 0755);
    }

    // A folder outside every run that the helper can reach.
    TempTree shared;
};

// The tools with a signed post-install script `body` (after "#!/bin/sh").
TestPackageDescription ToolsWithScript(const QByteArray& body)
{
    TestUnifiedPackage tools = ZipComponent(seamToolsId, toolFiles);
    tools.payloads << TestPayload::Script("post-install.sh", body);
    TestCustomAction action;
    action.id = "tools.post-install";
    action.fileName = "[Payload]/post-install.sh";
    tools.customActions = {action};
    return ProductWith({tools});
}

// The script belongs to another user, who waits until root's shell runs it,
// rewrites the line the shell has not read yet and lets it go on: the shell
// reads on in the script that was checked.
TEST_F(SeamsAsRootTest, AScriptRewrittenByItsOwnerWhileItRunsRunsAsChecked)
{
    const QString started = shared.Join("started");
    const QString proceed = shared.Join("proceed");
    for (const QString& pipe : {started, proceed}) {
        ASSERT_EQ(::mkfifo(Native(pipe).constData(), 0600), 0);
        GiveToOtherUser(pipe);
    }
    const QString marker = shared.Join("marker");
    // The shell reads a script piece by piece: the last line lies far
    // beyond what it has read when the script waits.
    const QByteArray lastLine = "echo checked >> '" + Native(marker) + "'\n";
    const BackEndRun run(ToolsWithScript("echo > '" + Native(started) + "'\nread x < '" + Native(proceed) + "'\n#" +
                                         QByteArray(60 * 1024, 'x') + "\n" + lastLine));
    const QString script = run.package.PayloadPath(seamToolsId, "post-install.sh");
    LetOtherUserReach(QFileInfo(script).path(), run.package.Root());
    GiveToOtherUser(script);
    const off_t lastLineAt = off_t(QFileInfo(script).size() - lastLine.size());
    QByteArray changedLine = QByteArray("echo changed >> '" + Native(marker) + "'").leftJustified(lastLine.size() - 1);
    changedLine += '\n';

    UserProcess owner(otherUser, otherUser, [&] {
        char byte = 0;
        const int start = ::open(Native(started).constData(), O_RDONLY | O_CLOEXEC);
        if (start < 0 || ::read(start, &byte, 1) != 1) {
            return 3;
        }
        const int file = ::open(Native(script).constData(), O_WRONLY | O_CLOEXEC);
        const bool rewritten = file >= 0 && ::pwrite(file, changedLine.constData(), size_t(changedLine.size()),
                                                     lastLineAt) == changedLine.size();
        const int go = ::open(Native(proceed).constData(), O_WRONLY | O_CLOEXEC);
        if (go < 0 || ::write(go, "\n", 1) != 1) {
            return 4;
        }
        return rewritten ? 0 : 5;
    });
    ASSERT_TRUE(owner.Started());
    const TestRunResult install = run.Run("install", seamToolsId);
    const int ownerResult = owner.Wait();

    ASSERT_EQ(ownerResult, 0) << "the owner rewrote the script while it ran";
    EXPECT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    EXPECT_TRUE(ReadFile(script).endsWith(changedLine));
    EXPECT_EQ(ReadFile(marker), "checked\n");
}

// Swaps every file that turns up in the folder for a link to `target`, until
// `stop` is readable; what it moved aside keeps its name with ".aside".
int SwapEachNewFileForALink(const QString& folder, const QString& target, int stop)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, Native(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0) {
        return 2;
    }
    alignas(struct inotify_event) char events[sizeof(struct inotify_event) + NAME_MAX + 1];
    for (;;) {
        pollfd waits[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            return 3;
        }
        if (waits[1].revents != 0) {
            return 0;
        }
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            const QString name = QDir(folder).filePath(QFile::decodeName(event->name));
            struct stat status {};
            if (event->len == 0 || name.endsWith(".aside") || ::lstat(Native(name).constData(), &status) != 0 ||
                S_ISLNK(status.st_mode)) {
                continue;
            }
            if (::rename(Native(name).constData(), Native(name + ".aside").constData()) == 0) {
                ::symlink(Native(target).constData(), Native(name).constData());
            }
        }
    }
}

// The log folder a root run is given belongs to another user, who swaps each
// new file there for a link to a file of root's: the back end logs
// elsewhere, tells where, and root's file stays as it was.
TEST_F(SeamsAsRootTest, ALogFolderOfAnotherUserGetsNoLogAndTheRunTellsWhereItLogged)
{
    const BackEndRun run(ProductWith({ZipComponent(seamToolsId, toolFiles)}));
    const QString logs = shared.MakeDir("user-logs");
    GiveToOtherUser(logs);
    const QString rootsFile = shared.WriteFile("root.conf", "root's own settings\n");
    ::chmod(Native(rootsFile).constData(), 0644);
    const QString before = EntryState(rootsFile);
    int stop[2] = {-1, -1};
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    UserProcess user(otherUser, otherUser, [&] { return SwapEachNewFileForALink(logs, rootsFile, stop[0]); });
    ASSERT_TRUE(user.Started());

    QStringList named;
    for (const QString& action : QStringList{"install", "remove", "install"}) {
        SCOPED_TRACE(action.toStdString());
        const TestRunResult result = run.RunArguments(run.Arguments(
            action, seamToolsId, [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) { builder.SetLogDir(logs); }));
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        const QString log = NamedLogFile(result.standardError);
        ASSERT_FALSE(log.isEmpty()) << "the run tells where it logged: " << result.standardError.toStdString();
        EXPECT_TRUE(result.standardError.contains(logs)) << "and which folder it did not use";
        EXPECT_FALSE(QFileInfo(log).absoluteFilePath().startsWith(logs + '/')) << log.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(Native(log).constData(), &status), 0) << log.toStdString();
        EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_uid == 0 && status.st_nlink == 1) << log.toStdString();
        EXPECT_EQ(LastLoggedText(log), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<");
        named << log;
    }
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    EXPECT_EQ(user.Wait(), 0);
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(EntryState(rootsFile), before) << "root's file is unchanged";
    EXPECT_EQ(QDir(logs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "the run put nothing into the user's folder";
    EXPECT_EQ(named.removeDuplicates(), 0) << "each run has a log of its own";
}

// The log folder a root run is given does not exist yet, in a folder of
// another user's: root makes it its own, and the user, once the run has
// checked it, puts a link to a folder of root's in its place. No log goes
// there.
TEST_F(SeamsAsRootTest, ALogFolderInAnotherUsersFolderSwappedAfterItsCheckGetsNoLog)
{
    const BackEndRun run(ProductWith({ZipComponent(seamToolsId, toolFiles)}));
    const QString home = shared.MakeDir("user-home");
    GiveToOtherUser(home);
    const QString logs = QDir(home).filePath("logs");
    const QString rootsFolder = shared.MakeDir("roots-folder");
    ::chmod(Native(rootsFolder).constData(), 0700);

    const std::unique_ptr<QProcess> install =
        run.Start(run.Arguments("install", seamToolsId,
                                [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) { builder.SetLogDir(logs); }),
                  {{"LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY},
                   {"ZOLVA_FAULT_TEXT", "Moving log file"},
                   {"ZOLVA_FAULT_KILL_AT", "1"},
                   {"ZOLVA_FAULT_STOP", "1"}});
    // The first move of the log, into the folder if the run took it.
    ASSERT_TRUE(WaitUntilStopped(*install));
    const bool made = QFileInfo(logs).isDir();
    const int swapped =
        made ? SwapFolderForLink(otherUser, Native(logs).toStdString(), Native(rootsFolder).toStdString()) : 0;
    ::kill(pid_t(install->processId()), SIGCONT);
    ASSERT_EQ(swapped, 0);
    const TestRunResult result = BackEndRun::Finish(*install);

    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(QDir(rootsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "no log in root's folder";
    const QString log = NamedLogFile(result.standardError);
    ASSERT_FALSE(log.isEmpty()) << result.standardError.toStdString();
    EXPECT_FALSE(log.startsWith(home + '/')) << log.toStdString();
    EXPECT_EQ(LastLoggedText(log), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<");
}

// The folder of the database, where the back end replaces the shared
// manifest at every run, is one every user may write (sticky, as a shared
// temporary folder is): another user leaves pipes at names of its
// temporaries. Runs there end, and do their work.
TEST_F(SeamsAsRootTest, PipesAmongTheTemporariesOfTheSharedManifestStopNoRun)
{
    const BackEndRun run(ProductWith({ZipComponent(seamToolsId, toolFiles)}));
    const QString folder = QFileInfo(run.package.DatabaseFile(TestPackage::Role::PerMachine)).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    LetOtherUserReach(folder, run.package.Root());
    ASSERT_EQ(::chmod(Native(folder).constData(), 01777), 0);
    const QString manifest = QDir(folder).filePath("shared.json");
    const QStringList pipes{manifest + ".x.tmp", manifest + ".0badf00d.tmp"};
    ASSERT_EQ(RunAsUser(otherUser, otherUser,
                        [&] {
                            for (const QString& pipe : pipes) {
                                if (::mkfifo(Native(pipe).constData(), 0666) != 0) {
                                    return 2;
                                }
                            }
                            return 0;
                        }),
              0);

    for (const QString& action : QStringList{"install", "remove"}) {
        SCOPED_TRACE(action.toStdString());
        const std::unique_ptr<QProcess> process = run.Start(run.Arguments(action, seamToolsId), {});
        // Far more than a run takes: a run that waits on a pipe never ends.
        const TestRunResult result = BackEndRun::Finish(*process);
        ASSERT_FALSE(result.crashed) << "the run ended";
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        EXPECT_TRUE(IsPresent(manifest));
        EXPECT_EQ(FilesBelow(run.installDir), action == "install" ? Names(toolFiles) : QStringList());
    }
    for (const QString& pipe : pipes) {
        struct stat status {};
        EXPECT_TRUE(::lstat(Native(pipe).constData(), &status) == 0 && S_ISFIFO(status.st_mode))
            << "the user's pipe is left alone: " << pipe.toStdString();
    }
}

// The installation folder holds empty "bin", "lib" and "share" before the
// install, as a shared prefix does: the removal takes the product's files
// and the folders its install made, and leaves those and the installation
// folder itself.
TEST_F(SeamsAsRootTest, FoldersThatWereThereBeforeTheInstallStayAfterTheRemoval)
{
    const QList<TestFile> files = toolFiles + libraryFiles;
    for (const char* type : {"zip", "tgz", "cup"}) {
        SCOPED_TRACE(type);
        const BackEndRun run(ProductWith({ComponentOfType(seamToolsId, type, files)}));
        for (const char* folder : {"bin", "lib", "share"}) {
            ASSERT_TRUE(QDir().mkpath(QDir(run.installDir).filePath(folder)));
        }
        const QMap<QString, QString> before = ModesBelow(run.installDir);

        const TestRunResult install = run.Run("install", seamToolsId);
        ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
        ASSERT_EQ(FilesBelow(run.installDir), Names(files));
        const TestRunResult removal = run.Run("remove", seamToolsId);
        EXPECT_EQ(removal.exitCode, 0) << removal.standardError.toStdString();

        EXPECT_EQ(FilesBelow(run.installDir), QStringList()) << "the product's files are gone";
        EXPECT_TRUE(QFileInfo(run.installDir).isDir()) << "the installation folder stays";
        EXPECT_EQ(ModesBelow(run.installDir), before) << "so do the folders that were there, and only those";
    }
}

} // namespace
