/*
 * Starts copies of sleep(1) from a temporary folder and checks which path the process listing
 * reports for them while their file is in place, after it is replaced and after it is removed.
 * PathOf takes a new listing at every call, so each check sees the state of that moment.
 */
#include "core/platform/process_list.h"

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

QString PathOf(qint64 pid)
{
    for (const Platform::RunningProcess& process : Platform::ListRunningProcesses()) {
        if (process.pid == pid) {
            return process.path;
        }
    }
    // No absolute path equals this text, so an unlisted pid fails the comparison and shows why in
    // its message.
    return "not listed";
}

TEST(ListRunningProcesses, AProgramReplacedOnDiskKeepsItsPath)
{
    TempTree temp;
    const QString path = temp.Join("replaced-sleeper");
    ASSERT_TRUE(QFile::copy("/bin/sleep", path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    QProcess process;
    process.start(path, {"30"});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_EQ(PathOf(process.processId()), path);

    // An update writes the new program beside it and renames it into place:
    // the running program's file is then gone from the folder.
    const QString update = temp.Join("update");
    ASSERT_TRUE(QFile::copy("/bin/sleep", update));
    // The rename drops the old file's name, while the running child keeps executing the old file.
    ASSERT_EQ(std::rename(qPrintable(update), qPrintable(path)), 0);
    EXPECT_EQ(PathOf(process.processId()), path);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(PathOf(process.processId()), path);
    process.kill();
    process.waitForFinished();
}

TEST(ListRunningProcesses, AProgramWhoseNameEndsLikeTheMarkKeepsItsName)
{
    TempTree temp;
    // Linux appends " (deleted)" to the link of a running program whose file was unlinked; here
    // the suffix belongs to the real name and must stay.
    const QString path = temp.Join("tool (deleted)");
    ASSERT_TRUE(QFile::copy("/bin/sleep", path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    QProcess process;
    process.start(path, {"30"});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_EQ(PathOf(process.processId()), path);
    process.kill();
    process.waitForFinished();
}

} // namespace
