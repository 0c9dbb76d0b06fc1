/*
 * Checks that ThreadWorkingFolder changes the working folder of the calling thread alone and puts
 * it back when it goes out of scope. The work is done in separate threads, so the test's main
 * thread keeps the process's folder and can serve as the comparison. Paths that are not the
 * folder's own canonical one must leave the object inactive and the folder unchanged.
 */
#include "core/platform/thread_working_folder.h"

#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core::Platform;
using namespace ZolvaInstaller::Testing;

namespace thread_working_folder_test {
namespace {

QString WorkingFolder()
{
    // getcwd answers for the calling thread, which lets one helper serve both sides. A failure
    // gives a null string.
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? QFile::decodeName(path) : QString();
}

// The thread works in the folder and writes there by a relative name, while
// another thread still works in the process's folder; afterwards the thread
// is back where it was.
TEST(ThreadWorkingFolderTest, OnlyTheThreadWorksInTheFolderAndComesBack)
{
    const TempTree tree;
    // The canonical path is needed twice: the class enters a folder only by its own path, and
    // getcwd reports the resolved one.
    const QString folder = QDir(tree.MakeDir("target")).canonicalPath();
    const QString before = WorkingFolder();
    ASSERT_NE(before, folder);

    // The two promises hold the worker inside the folder while the main thread looks: the worker
    // sets entered and waits, the main thread reads its own folder, then sets looked. Without them
    // the worker could have left before the comparison.
    std::promise<void> entered;
    std::promise<void> looked;
    QString inside;
    QString after;
    bool active = false;
    std::thread worker([&] {
        {
            const ThreadWorkingFolder working(folder);
            active = working.Active();
            inside = WorkingFolder();
            const int file = ::open("written.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // A failed open is not reported here; the check for written.txt after the join shows
            // it.
            if (file >= 0) {
                ::close(file);
            }
            entered.set_value();
            looked.get_future().wait();
        }
        // Read after the inner scope closed, so the destructor has already run.
        after = WorkingFolder();
    });
    entered.get_future().wait();
    const QString otherThread = WorkingFolder();
    looked.set_value();
    worker.join();

    EXPECT_TRUE(active);
    EXPECT_EQ(inside, folder);
    EXPECT_EQ(otherThread, before) << "the other threads keep the process's working folder";
    EXPECT_TRUE(QFile::exists(folder + "/written.txt"));
    EXPECT_FALSE(QFile::exists(before + "/written.txt"));
    EXPECT_EQ(after, before);
}

// A folder that is not known by exactly the given path is not entered.
TEST(ThreadWorkingFolderTest, AFolderReachedOtherwiseThanByItsOwnPathIsNotEntered)
{
    const TempTree tree;
    const QString real = QDir(tree.MakeDir("real/target")).canonicalPath();
    const QString root = QDir(tree.Path()).canonicalPath();
    ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));
    // In turn: through a symbolic link, through "..", a folder that does not exist, and no path at
    // all. The first two do lead to the real folder.
    for (const QString& path : {root + "/link/target", root + "/real/../real/target", root + "/missing", QString()}) {
        SCOPED_TRACE(path.toStdString());
        // Each path gets a new thread, so a folder change left by one cannot affect the next.
        std::thread worker([&] {
            const QString before = WorkingFolder();
            {
                const ThreadWorkingFolder working(path);
                EXPECT_FALSE(working.Active());
                EXPECT_EQ(WorkingFolder(), before);
            }
            EXPECT_EQ(WorkingFolder(), before);
        });
        worker.join();
    }
    // The same folder by its own path is entered, so the refusals above come from the path and not
    // from the folder.
    std::thread worker([&] { EXPECT_TRUE(ThreadWorkingFolder(real).Active()); });
    worker.join();
}

} // namespace
} // namespace thread_working_folder_test
