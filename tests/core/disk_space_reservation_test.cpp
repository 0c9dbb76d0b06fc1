#include "core/io/file_operations.h"

#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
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

namespace disk_space_reservation_test {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Both ways take real blocks (a sparse file would pass on a volume too
// small for it) and leave nothing behind.
TEST(ReserveDiskSpace, TakesRealBlocksAndLeavesNothing)
{
    SmallTmpfs volume(1024);
    if (!volume.IsMounted()) {
        GTEST_SKIP() << "a small volume needs root and a system that lets this process mount";
    }
    for (const auto reserve : {&IO::ReserveDiskSpace, &IO::ReserveDiskSpaceAtName}) {
        const QString path = volume.Path() + "/tmp.1";
        QString reason;
        EXPECT_EQ(reserve(path, 512 << 10, reason), IO::SpaceReservation::Reserved) << reason.toStdString();
        EXPECT_EQ(reserve(path, 3 << 20, reason), IO::SpaceReservation::Failed);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(Entries(volume.Path()), QStringList());
    }
}

TEST(ReserveDiskSpace, NeverOpensWhatExists)
{
    TempTree temp;
    const QString file = temp.WriteFile("taken", "keep me");
    const QString folder = temp.MakeDir("folder");
    ASSERT_EQ(symlink(qPrintable(temp.Join("nowhere")), qPrintable(temp.Join("dangling"))), 0);
    QString reason;
    EXPECT_EQ(IO::ReserveDiskSpaceAtName(file, 1 << 20, reason), IO::SpaceReservation::NameTaken);
    EXPECT_EQ(IO::ReserveDiskSpaceAtName(folder, 10, reason), IO::SpaceReservation::NameTaken);
    EXPECT_EQ(IO::ReserveDiskSpaceAtName(temp.Join("dangling"), 10, reason), IO::SpaceReservation::NameTaken);
    // Without a name of its own, an entry at the name is no obstacle.
    EXPECT_EQ(IO::ReserveDiskSpace(file, 1 << 20, reason), IO::SpaceReservation::Reserved) << reason.toStdString();
    EXPECT_EQ(ReadFile(file), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(temp.Join("nowhere"))) << "a link is not followed";
    EXPECT_EQ(Entries(temp.Path()), (QStringList{"dangling", "folder", "taken"}));
    for (const auto reserve : {&IO::ReserveDiskSpace, &IO::ReserveDiskSpaceAtName}) {
        EXPECT_EQ(reserve(temp.Join("missing/x"), 10, reason), IO::SpaceReservation::Failed);
    }
}

// Space the process may not take (a file-size limit stands for a quota)
// fails with the system's reason, and nothing is left.
TEST(ReserveDiskSpace, SpaceThatMayNotBeTakenFailsWithTheReason)
{
    TempTree temp;
    for (const auto reserve : {&IO::ReserveDiskSpace, &IO::ReserveDiskSpaceAtName}) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 16, 1 << 16};
            setrlimit(RLIMIT_FSIZE, &limit);
            QString reason;
            const bool failed = reserve(temp.Join("tmp.2"), 1 << 20, reason) == IO::SpaceReservation::Failed;
            _exit(failed && !reason.isEmpty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(Entries(temp.Path()), QStringList());
}

} // namespace disk_space_reservation_test
