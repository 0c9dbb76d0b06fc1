/*
 * Checks the creation of a file whose blocks are really taken on the disk: its size on success,
 * the refusal to touch a name in use, and the removal of the file when the size cannot be reached.
 * The tests work in temporary trees, and the last one forks a child so that its file size limit
 * does not reach the test process.
 */
#include "core/io/file_operations.h"

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

TEST(CreateAllocatedTestFile, TakesTheBlocksOfTheWholeSize)
{
    TempTree temp;
    const QString path = temp.Join("test-file");
    QString reason;
    ASSERT_EQ(IO::CreateAllocatedTestFile(path, 3 << 20, reason), IO::TestFileCreation::Created)
        << reason.toStdString();
    // st_blocks counts units of 512 bytes, so 3 << 20 = 3145728 bytes need at least 6144 of them.
    struct stat info {};
    ASSERT_EQ(stat(qPrintable(path), &info), 0);
    EXPECT_EQ(info.st_size, 3 << 20);
    // A sparse file of that length would hold (almost) no blocks.
    EXPECT_GE(qint64(info.st_blocks) * 512, qint64(3 << 20));
}

TEST(CreateAllocatedTestFile, NeverOpensWhatExists)
{
    TempTree temp;
    const QString file = temp.WriteFile("taken", "keep me");
    const QString folder = temp.MakeDir("folder");
    QString reason;
    EXPECT_EQ(IO::CreateAllocatedTestFile(file, 1 << 20, reason), IO::TestFileCreation::NameTaken);
    EXPECT_EQ(ReadFile(file), QByteArray("keep me"));
    EXPECT_EQ(IO::CreateAllocatedTestFile(folder, 10, reason), IO::TestFileCreation::NameTaken);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The link's target does not exist, so a check that follows links would take the name for free
    // and create "nowhere".
    ASSERT_EQ(symlink(qPrintable(temp.Join("nowhere")), qPrintable(temp.Join("dangling"))), 0);
    EXPECT_EQ(IO::CreateAllocatedTestFile(temp.Join("dangling"), 10, reason), IO::TestFileCreation::NameTaken);
    EXPECT_FALSE(QFileInfo::exists(temp.Join("nowhere"))) << "a link is not followed";
    EXPECT_EQ(IO::CreateAllocatedTestFile(temp.Join("missing/x"), 10, reason), IO::TestFileCreation::Failed);
}

TEST(CreateAllocatedTestFile, AFileThatCannotGetItsSizeIsRemovedAgain)
{
    TempTree temp;
    const QString path = temp.Join("too-large");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized request fail with an
        // error that can be returned: the limit is 65536 bytes, the request 1048576.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 16, 1 << 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        QString reason;
        const bool failed = IO::CreateAllocatedTestFile(path, 1 << 20, reason) == IO::TestFileCreation::Failed;
        // The result travels as the exit code, and _exit skips the destructors and exit handlers
        // inherited from the parent.
        _exit(failed && !reason.isEmpty() && !QFileInfo::exists(path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
