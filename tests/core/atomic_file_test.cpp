/*
 * Checks that AtomicFile changes its target only on commit and cleans up temporary files without
 * harming others. The tests compare the target's content with a listing of its folder, where every
 * temporary file shows up as an extra entry. Writers that must die, wait or possibly hang run in
 * forked children, which pipes and exit codes keep in step with the parent. The parent therefore
 * waits for a child's signal or end before it looks at the folder.
 */
#include "core/io/atomic_file.h"

#include "tests/support/temp_tree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core::IO;
using namespace ZolvaInstaller::Testing;

namespace {

// Hidden files are listed too, so a temporary file cannot escape the counts by a leading dot.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

TEST(AtomicFile, CommitReplacesTheWholeFile)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old content that is longer");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ReadFile(path), "old content that is longer") << "nothing changes before the commit";
        // The two entries are state.json and the temporary file that holds "new".
        EXPECT_EQ(Entries(temp.Path()).size(), 2);
        ASSERT_TRUE(file.Commit()) << file.GetErrorText().toStdString();
    }
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"state.json"}));
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old");
    {
        // The inner scope destroys the writer without a commit, and the checks after it see what
        // the destructor left.
        AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half of the new cont", 20));
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"state.json"}));
}

// A writer in a child process that writes part of the new content and then
// either dies (SIGKILL) or waits for a byte on `proceed` before it commits.
pid_t StartWriter(const QString& path, const QByteArray& content, int ready, int proceed)
{
    // The child runs only the block below and always leaves it through _exit or SIGKILL, so it
    // never returns into the test. The parent gets the pid and has to reap it.
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile file(path);
        if (!file.Open() || !file.Write(content.constData(), std::size_t(content.size()))) {
            _exit(2);
        }
        if (proceed < 0) {
            // SIGKILL cannot be caught, so no destructor runs and the temporary file stays behind,
            // as after a crash.
            raise(SIGKILL);
        }
        char byte = 0;
        // The byte on `ready` tells the parent that the content is written; the read then holds
        // the child, with its file open, until the parent answers.
        if (write(ready, &byte, 1) != 1 || read(proceed, &byte, 1) != 1) {
            _exit(3);
        }
        _exit(file.Commit() ? 0 : 1);
    }
    return child;
}

// Ends a writer that a failed check left waiting.
struct ChildGuard {
    pid_t pid;
    // With WNOHANG, waitpid gives 0 only for a child that still runs. For one already reaped by
    // the test it gives -1, so nothing is killed by a stale pid.
    ~ChildGuard()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(AtomicFile, TheNextWriteRemovesWhatAKilledWriterLeftButNotALiveWritersFile)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old");
    int ready[2];
    int proceed[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(proceed), 0);
    ChildGuard live{StartWriter(path, "from the live writer", ready[1], proceed[0])};
    char byte = 0;
    // Blocks until the live writer has its temporary file in place, which the counts below rely
    // on.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    int status = 0;
    const pid_t killed = StartWriter(path, "from the killed writer", -1, -1);
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Three entries: state.json and one temporary file from each writer.
    ASSERT_EQ(Entries(temp.Path()).size(), 3) << "both writers' temporary files are there";

    // A sweep without a write of its own takes the same.
    AtomicFile::RemoveAbandonedTemporaries(path);
    EXPECT_EQ(Entries(temp.Path()).size(), 2) << "the killed writer's file is gone, the live writer's is kept";
    // A second killed writer leaves a new file, so that the cleanup done by a write of its own is
    // tested apart from the sweep above.
    const pid_t killedAgain = StartWriter(path, "from the killed writer", -1, -1);
    ASSERT_EQ(waitpid(killedAgain, &status, 0), killedAgain);
    ASSERT_EQ(Entries(temp.Path()).size(), 3);

    AtomicFile mine(path);
    ASSERT_TRUE(mine.Open());
    ASSERT_TRUE(mine.Write("mine", 4));
    ASSERT_TRUE(mine.Commit()) << mine.GetErrorText().toStdString();
    EXPECT_EQ(ReadFile(path), "mine");
    EXPECT_EQ(Entries(temp.Path()).size(), 2) << "the killed writer's file is gone, the live writer's is kept";

    // Releases the live writer. Its commit comes last, so its content replaces "mine".
    ASSERT_EQ(write(proceed[1], &byte, 1), 1);
    ASSERT_EQ(waitpid(live.pid, &status, 0), live.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the live writer still commits";
    EXPECT_EQ(ReadFile(path), "from the live writer");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"state.json"}));
    for (const int end : {ready[0], ready[1], proceed[0], proceed[1]}) {
        close(end);
    }
}

TEST(AtomicFile, APipeOrALinkAmongTheTemporariesIsLeftAloneAndStopsNoWrite)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old");
    const QString target = temp.WriteFile("elsewhere", "keep");
    // The pipe and the link carry the target's name, eight hex digits and ".tmp", so they look
    // like leftovers to a sweep. Opening a pipe that has no peer can block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + ".0123abcd.tmp").constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(target, path + ".89abcdef.tmp"));

    // Written by a child, so that a write that hangs on the pipe is seen as
    // a child that does not end.
    const pid_t writer = fork();
    if (writer == 0) {
        AtomicFile file(path);
        _exit(file.Open() && file.Write("new", 3) && file.Commit() ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    // A pidfd becomes readable when its process ends, so poll can wait for the child with a limit
    // of 30 s, which waitpid does not offer.
    const int process = int(::syscall(SYS_pidfd_open, writer, 0));
    ASSERT_GE(process, 0);
    pollfd ended{process, POLLIN, 0};
    const bool finished = ::poll(&ended, 1, 30000) == 1;
    if (!finished) {
        ::kill(writer, SIGKILL);
    }
    int status = 0;
    // Reaps the child before `finished` is asserted, so a failure leaves no process behind. After
    // the kill above this cannot wait long.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ::close(process);
    ASSERT_TRUE(finished) << "the write hangs on the pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(path), "new");
    // The link was not followed: the file it points to keeps its content.
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_TRUE(IsPresent(path + ".0123abcd.tmp"));
    EXPECT_TRUE(QFileInfo(path + ".89abcdef.tmp").isSymLink());
}

TEST(AtomicFile, MissingFolderFailsWithAReason)
{
    TempTree temp;
    AtomicFile file(temp.Join("no/such/folder/state.json"));
    EXPECT_FALSE(file.Open());
    EXPECT_TRUE(file.GetErrorText().contains("No such file or directory")) << file.GetErrorText().toStdString();
    // After a failed Open, Write and Commit report failure as well, so a caller may check only the
    // last step.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
}

} // namespace
