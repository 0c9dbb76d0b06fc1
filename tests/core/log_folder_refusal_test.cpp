// Which folders a run takes for its logs: only one of its own user's that
// nobody else can write, reached through folders nobody else can change,
// and nothing is made where another user could change the way to it.
#include "core/log/log_folder_refusal.h"

#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZolvaInstaller::Core::LogFolderRefusal;
using namespace ZolvaInstaller::Testing;

// It only has to differ from 0, the id of root, under which the test runs; chown also accepts a
// number that has no account.
constexpr unsigned otherUser = 47023;

QByteArray Native(const QString& path)
{
    // The system calls take bytes in the encoding of file names. The array returned is a temporary
    // at each call below, so its constData() is valid only until that full expression ends.
    return QFile::encodeName(path);
}

TEST(LogFolderRefusal, TakesOnlyAFolderNobodyElseCanChangeOrReach)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give folders to another user";
    }
    const TempTree tree;
    const QString own = tree.MakeDir("own");
    const QString others = tree.MakeDir("others");
    ASSERT_EQ(::chown(Native(others).constData(), otherUser, otherUser), 0);
    const QString shared = tree.MakeDir("shared");
    ASSERT_EQ(::chmod(Native(shared).constData(), 0777), 0);
    // The sticky bit lets only the owner of an entry, the owner of the folder or root rename or
    // remove the entry. That is why new folders are accepted in this folder but not in the plain
    // 0777 one above.
    const QString sticky = tree.MakeDir("sticky");
    ASSERT_EQ(::chmod(Native(sticky).constData(), 01777), 0);
    // As a file system of its own mounted in the shared temporary folder.
    const QString inner = tree.MakeDir("sticky/inner");
    ASSERT_EQ(::chmod(Native(inner).constData(), 01777), 0);
    const QString planted = tree.MakeDir("sticky/planted");
    ASSERT_EQ(::chown(Native(planted).constData(), otherUser, otherUser), 0);
    ASSERT_EQ(::symlink(Native(own).constData(), Native(tree.Join("others/link")).constData()), 0);
    // lchown changes the link itself. chown would follow it and give away "own", which has to stay
    // with the running user for the first two cases.
    ASSERT_EQ(::lchown(Native(tree.Join("others/link")).constData(), otherUser, otherUser), 0);

    const struct Case {
        const char* name;
        QString folder;
        bool taken;
    } cases[] = {
        {"an existing folder of its own", own, true},
        {"a new folder below one of its own", own + "/new/logs", true},
        {"a new folder in a sticky shared folder", sticky + "/new", true},
        {"a new folder in a sticky folder in a sticky folder", inner + "/new/logs", true},
        {"a folder of another user", others, false},
        {"a new folder below another user's", others + "/logs", false},
        {"a new folder below another user's in a sticky folder", planted + "/logs", false},
        {"a folder that others may write", shared, false},
        {"a new folder below one that others may write", shared + "/logs", false},
        {"a link of another user's to a folder of its own", tree.Join("others/link"), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // An empty reason means that the folder is taken. By then the call has also made it, with
        // any folders missing above it, as the lstat below confirms.
        const QString reason = LogFolderRefusal(test.folder);
        EXPECT_EQ(reason.isEmpty(), test.taken) << reason.toStdString();
        if (test.taken) {
            struct stat status {};
            ASSERT_EQ(::lstat(Native(test.folder).constData(), &status), 0);
            // lstat does not follow links, so a link in the folder's place would fail S_ISDIR. The
            // mask 022 picks the write bits of group and others: 0755 passes, while 0775 leaves
            // 020 and fails.
            EXPECT_TRUE(S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 022) == 0);
        } else if (!QFileInfo(test.folder).isSymLink() && test.folder != others && test.folder != shared) {
            // The link, "others" and "shared" were there before the call, so only the refused new
            // folders can be checked for absence.
            EXPECT_FALSE(IsPresent(test.folder)) << "nothing is made there";
        }
    }
}

} // namespace
