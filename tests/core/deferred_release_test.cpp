#include "core/io/cache_folder_record.h"
#include "core/io/deferred_release.h"

#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace deferred_release_test {

using namespace ZolvaInstaller;
using Core::IO::DeferredRelease;

// How many descriptors of the process (this one by default) still refer to
// the removed file that was at `path`.
int DescriptorsOfRemoved(const QString& path, const QString& process = QStringLiteral("self"))
{
    int count = 0;
    const QDir descriptors("/proc/" + process + "/fd");
    for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(entry)) == path + " (deleted)") {
            ++count;
        }
    }
    return count;
}

// A large file is held while its name goes and closed by the closing
// thread afterwards: nothing of it stays open once the releases are done.
TEST(DeferredReleaseTest, ALargeFileIsHeldWhileItsNameGoesAndClosedAfterwards)
{
    Testing::TempTree temp;
    const QString large = temp.WriteFile("large.zip", QByteArray(64 * 1024, 'z'));
    {
        const DeferredRelease release({large}, 64 * 1024);
        EXPECT_EQ(release.HeldCount(), 1);
        ASSERT_TRUE(QFile::remove(large));
        EXPECT_FALSE(QFileInfo::exists(large)) << "the name goes at once";
        EXPECT_EQ(DescriptorsOfRemoved(large), 1) << "the file itself is held until the release";
    }
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DescriptorsOfRemoved(large), 0);
}

// Only a regular file of the minimum size is held, never what a link at the
// end of the path leads to, and never a FIFO, which is not opened at all
// (opening one to read would wait for a writer).
TEST(DeferredReleaseTest, OnlyLargeRegularFilesAreHeld)
{
    Testing::TempTree temp;
    const QString large = temp.WriteFile("large.zip", QByteArray(4096, 'z'));
    const QString small = temp.WriteFile("small.json", "{}");
    const QString link = temp.Join("link.zip");
    ASSERT_TRUE(QFile::link(large, link));
    const QString fifo = temp.Join("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(temp.Join("folder")));

    struct Case {
        const char* what;
        QString path;
        qsizetype held;
    };
    const Case cases[] = {
        {"a regular file of the minimum size", large, 1},
        {"a smaller file", small, 0},
        {"a link to a large file", link, 0},
        {"a FIFO", fifo, 0},
        {"a folder", temp.Join("folder"), 0},
        {"a missing file", temp.Join("missing.zip"), 0},
    };
    for (const Case& one : cases) {
        const DeferredRelease release({one.path}, 4096);
        EXPECT_EQ(release.HeldCount(), one.held) << one.what;
    }
    DeferredRelease::WaitForReleases();
    EXPECT_TRUE(QFileInfo::exists(large)) << "holding removes nothing";
}

// The removal of a cache folder gives a large archive's blocks back off the
// caller's thread and leaves no descriptor of it behind.
TEST(DeferredReleaseTest, ACacheFolderRemovalLeavesNoDescriptorOfItsArchive)
{
    Testing::TempTree temp;
    const QString folder = temp.Join("downloads/zolva.core,v=1.0");
    ASSERT_TRUE(Core::IO::CacheFolderRecord::Make(folder, {"manifest.json", "core.zip"}));
    temp.WriteFile("downloads/zolva.core,v=1.0/manifest.json", "{}");
    const QString archive = temp.WriteFile("downloads/zolva.core,v=1.0/core.zip",
                                           QByteArray(int(DeferredRelease::defaultMinimumBytes), 'z'));

    EXPECT_TRUE(Core::IO::CacheFolderRecord::Remove(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DescriptorsOfRemoved(archive), 0);
}

// From KeepUntilReleased() on, what is handed over stays open (its name
// gone) until it is released; then the closing thread closes it.
TEST(DeferredReleaseTest, WhatIsKeptStaysOpenUntilItIsReleased)
{
    Testing::TempTree temp;
    const QString large = temp.WriteFile("large.zip", QByteArray(64 * 1024, 'z'));
    DeferredRelease::KeepUntilReleased();
    {
        const DeferredRelease release({large}, 64 * 1024);
        ASSERT_TRUE(QFile::remove(large));
    }
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DeferredRelease::KeptCount(), 1);
    EXPECT_EQ(DescriptorsOfRemoved(large), 1) << "kept, not closed";
    DeferredRelease::ReleaseKept();
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DeferredRelease::KeptCount(), 0);
    EXPECT_EQ(DescriptorsOfRemoved(large), 0);

    // Released, the closing thread closes at once again.
    const QString next = temp.WriteFile("next.zip", QByteArray(64 * 1024, 'n'));
    {
        const DeferredRelease release({next}, 64 * 1024);
        ASSERT_TRUE(QFile::remove(next));
    }
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DescriptorsOfRemoved(next), 0);
}

// A program started detached taking what is kept holds those files (and
// only it: this process holds none once the program has started), so that
// their blocks are freed when it ends.
TEST(DeferredReleaseTest, AProgramStartedDetachedTakesWhatIsKeptAlong)
{
    Testing::TempTree temp;
    const QString large = temp.WriteFile("large.zip", QByteArray(64 * 1024, 'z'));
    const QString up = temp.Join("up");
    const QString go = temp.Join("go");
    for (const QString& fifo : {up, go}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    DeferredRelease::KeepUntilReleased();
    {
        const DeferredRelease release({large}, 64 * 1024);
        ASSERT_TRUE(QFile::remove(large));
    }

    QProcess program;
    program.setProgram("/bin/sh");
    // Says it runs (after its exec), then waits for the test's line.
    program.setArguments({"-c", "echo up > \"$0\"; read line < \"$1\"", up, go});
    qint64 pid = 0;
    ASSERT_TRUE(DeferredRelease::StartDetachedTakingKept(program, &pid));
    const int watch = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    ASSERT_GE(watch, 0);
    QFile running(up);
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    EXPECT_EQ(running.readLine(), "up\n");

    EXPECT_EQ(DescriptorsOfRemoved(large, QString::number(pid)), 1) << "the started program holds the file";
    DeferredRelease::WaitForReleases();
    EXPECT_EQ(DeferredRelease::KeptCount(), 0);
    EXPECT_EQ(DescriptorsOfRemoved(large), 0) << "this process holds nothing of it any more";

    QFile writer(go);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("go\n");
    writer.close();
    pollfd ended{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, -1), 1) << "the program ends once its line came";
    ::close(watch);
}

} // namespace deferred_release_test
