// After a removal, the empty folders the installation made go, climbing
// from the removed files up to the installation folder; a folder something
// is mounted on (a user's folder a package's program bind-mounted over one
// the installation made) ends the climb there: an empty folder of the
// user's the mount shows at a made folder's name stays. The mount lives in a
// child with a mount namespace of its own.
#include "stowkeeper/installunits/unit_paths_p.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/own_mount_namespace.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

enum Outcome : int {
    Right = 0,
    NoMount = 10,
    UsersFolderRemoved,
    MountPointRemoved,
    PlainFoldersLeft,
};

class EmptyFoldersAfterRemoval : public LogLinesTest {};

TEST_F(EmptyFoldersAfterRemoval, TheClimbStopsAtAMountedFolderAndTheUsersEmptyFolderStays)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount";
    }
    const TempTree tree;
    const QString install = QDir(tree.MakeDir("install")).canonicalPath();
    tree.MakeDir("install/share/studio");
    tree.MakeDir("install/doc/guide");
    tree.MakeDir("users/mine/sub");
    const QSet<QString> made{install + "/share", install + "/share/studio", install + "/share/studio/sub",
                             install + "/doc", install + "/doc/guide"};
    // What the removal removed: a file in share/studio/sub (hidden by the
    // mount) and one in doc/guide.
    const QList<QString> removed{install + "/share/studio/sub/readme.txt", install + "/doc/guide/intro.txt"};

    const int outcome = InOwnMountNamespace([&] {
        if (::mount(QFile::encodeName(tree.Join("users/mine")).constData(),
                    QFile::encodeName(install + "/share/studio").constData(), nullptr, MS_BIND, nullptr) != 0) {
            return int(NoMount);
        }
        InstallUnits::RemoveEmptyFolders({install}, removed, false, &made);
        if (!QFileInfo(tree.Join("users/mine/sub")).isDir()) {
            return int(UsersFolderRemoved);
        }
        if (!QFileInfo(install + "/share/studio").isDir()) {
            return int(MountPointRemoved);
        }
        return int(QFileInfo::exists(install + "/doc") ? PlainFoldersLeft : Right);
    });
    ASSERT_NE(outcome, noMountNamespace) << "no mount namespace of its own";
    EXPECT_EQ(outcome, Right) << "the child's outcome (see Outcome)";
    EXPECT_TRUE(QFileInfo(tree.Join("users/mine/sub")).isDir()) << "the user's empty folder was removed";
    EXPECT_TRUE(LevelSince(0, "WARNING")
                    .contains(QString("Failed to remove empty folder '%1': something is mounted on a folder on its "
                                      "way.")
                                  .arg(install + "/share/studio/sub")))
        << LinesSince(0).join('\n').toStdString();
}

}  // namespace
