// The removal of empty folders after a removal stays on the mount of the
// folder it cleans: a folder something is mounted on (a volume, or a bind
// mount of a user's folder a package's program made) keeps what the mount
// shows, empty folders included, while the plain empty folders beside it go.
// Each mount lives in a child with a mount namespace of its own.
#include "core/io/empty_folder_removal.h"
#include "core/io/file_operations.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/own_mount_namespace.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/mount.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// What the child found, as its exit code.
enum Outcome : int {
    Right = 0,
    NoMount = 10,
    MountShownFolderRemoved,
    MountPointRemoved,
    PlainFolderLeft,
    PlainFolderNotRemoved,
    BelowTheMountNotRefused,
    MountPointNotRefused,
};

struct Mount {
    const char* name;
    bool bind; // a bind mount of the user's folder; else a fresh volume
};

class EmptyFoldersBesideMounts : public LogLinesTest, public ::testing::WithParamInterface<Mount> {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to mount";
        }
        tree.MakeDir("top/plain/deeper");
        tree.MakeDir("top/studio");
        tree.MakeDir("users/mine/empty");
    }

    // Mounts the user's folder, or a volume holding an empty folder of the
    // same name, on top/studio (in the child).
    bool MountOnStudio() const
    {
        const QByteArray target = QFile::encodeName(tree.Join("top/studio"));
        if (GetParam().bind) {
            return ::mount(QFile::encodeName(tree.Join("users/mine")).constData(), target.constData(), nullptr, MS_BIND,
                           nullptr) == 0;
        }
        return ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") == 0 &&
               QDir().mkdir(tree.Join("top/studio/empty"));
    }

    bool ShownFolderKept() const { return QFileInfo(tree.Join("top/studio/empty")).isDir(); }

    TempTree tree;
};

TEST_P(EmptyFoldersBesideMounts, TheDownwardRemovalKeepsWhatTheMountShowsAndRemovesThePlainOnes)
{
    const int outcome = InOwnMountNamespace([&] {
        if (!MountOnStudio()) {
            return int(NoMount);
        }
        Core::IO::RemoveEmptyDirectoriesDown(tree.Join("top"));
        if (!ShownFolderKept()) {
            return int(MountShownFolderRemoved);
        }
        if (!QFileInfo(tree.Join("top/studio")).isDir()) {
            return int(MountPointRemoved);
        }
        return int(QFileInfo::exists(tree.Join("top/plain")) ? PlainFolderLeft : Right);
    });
    ASSERT_NE(outcome, noMountNamespace) << "no mount namespace of its own";
    EXPECT_EQ(outcome, Right) << "the child's outcome (see Outcome)";
    EXPECT_TRUE(LevelSince(0, "WARNING")
                    .contains(QString("<RemoveEmptyDirectoriesDown>: directory '%1' is kept: something is mounted on it.")
                                  .arg(tree.Join("top/studio"))));
    EXPECT_TRUE(QFileInfo(tree.Join("users/mine/empty")).isDir()) << "the user's empty folder was removed";
}

TEST_P(EmptyFoldersBesideMounts, AFolderIsRemovedOnlyWhereNoMountIsOnItsWay)
{
    const int outcome = InOwnMountNamespace([&] {
        if (!MountOnStudio()) {
            return int(NoMount);
        }
        Core::IO::EmptyFolderRemovalOnOneMount removal(tree.Join("top"));
        if (removal.Remove(tree.Join("top/studio/empty")) || errno != EXDEV) {
            return int(ShownFolderKept() ? BelowTheMountNotRefused : MountShownFolderRemoved);
        }
        if (removal.Remove(tree.Join("top/studio")) || errno != EBUSY) {
            return int(MountPointNotRefused);
        }
        if (!removal.Remove(tree.Join("top/plain/deeper")) || !removal.Remove(tree.Join("top/plain"))) {
            return int(PlainFolderNotRemoved);
        }
        return int(Right);
    });
    ASSERT_NE(outcome, noMountNamespace) << "no mount namespace of its own";
    EXPECT_EQ(outcome, Right) << "the child's outcome (see Outcome)";
}

INSTANTIATE_TEST_SUITE_P(Mounts, EmptyFoldersBesideMounts,
                         ::testing::Values(Mount{"BindMountOfTheUsersFolder", true}, Mount{"Volume", false}),
                         [](const ::testing::TestParamInfo<Mount>& info) { return std::string(info.param.name); });

}  // namespace
