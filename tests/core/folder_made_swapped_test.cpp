// A folder made in a folder that others can change: between its making and
// its opening someone puts something else at its name. What is there then
// is never taken for the folder made: it is neither filled nor counted as
// made (so nothing removes it as the run's), whatever it is.
#include "core/io/folder_handle.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <unistd.h>

using namespace ZolvaInstaller;
using Core::IO::FolderHandle;
using Testing::TempTree;

namespace {

constexpr unsigned otherUser = 47013;

struct Swap {
    const char* name;
    // Puts something at `path` (the folder just made there was moved aside)
    // and says whether it could.
    std::function<bool(const TempTree& tree, const QString& path)> put;
    // Needs root (a folder of another user).
    bool asRoot = false;
};

class FolderMadeSwapped : public ::testing::TestWithParam<Swap> {
protected:
    // Makes the swap happen when MakeChild has made `path`; `put` then says
    // whether it did, and `putThere` what it put.
    void SwapWhenMade(const QString& path)
    {
        put = false;
        FolderHandle::SetMadeHook([this, path](const QString& made) {
            if (QDir::cleanPath(made) == path && !put) {
                put = QFile::rename(path, path + ".aside") && GetParam().put(tree, path);
                putThere = Testing::SnapshotTree(path);
            }
        });
    }
    ~FolderMadeSwapped() override { FolderHandle::SetMadeHook({}); }

    const TempTree tree;
    bool put = false;
    Testing::TreeSnapshot putThere;
};

TEST_P(FolderMadeSwapped, WhatTookItsPlaceIsNotTakenForIt)
{
    if (GetParam().asRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder to another user";
    }
    tree.WriteFile("outside/kept.conf", "not the run's");
    const Testing::TreeSnapshot outside = Testing::SnapshotTree(tree.Join("outside"));
    const FolderHandle top = FolderHandle::Open(tree.MakeDir("parent"));
    ASSERT_TRUE(top.IsOpen());

    const QString bin = tree.Join("parent/bin");
    SwapWhenMade(bin);
    bool made = true;
    const FolderHandle child = top.MakeChild("bin", 0755, &made);
    const int reason = errno;
    ASSERT_TRUE(put);
    EXPECT_FALSE(child.IsOpen());
    // A link is refused as a link; anything else as not the folder made.
    EXPECT_TRUE(reason == ELOOP || reason == ENOTDIR || reason == ESTALE) << reason;
    EXPECT_FALSE(made);
    EXPECT_EQ(Testing::SnapshotTree(bin), putThere);

    // On the way to a folder further down: the swapped one is not among the
    // folders made, and nothing is made below it.
    const QString lib = tree.Join("parent/lib");
    SwapWhenMade(lib);
    QList<QString> created;
    const FolderHandle below = top.Below("lib/plugins", true, 0755, &created);
    ASSERT_TRUE(put);
    EXPECT_FALSE(below.IsOpen());
    EXPECT_EQ(created, QList<QString>());
    EXPECT_EQ(Testing::SnapshotTree(lib), putThere);
    EXPECT_EQ(Testing::SnapshotTree(tree.Join("outside")), outside) << "untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, FolderMadeSwapped,
    ::testing::Values(
        Swap{"ALink",
             [](const TempTree& tree, const QString& path) { return QFile::link(tree.Join("outside"), path); }},
        Swap{"AnEmptyFolderOfAnotherUser",
             [](const TempTree&, const QString& path) {
                 return QDir().mkdir(path) && ::chown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
             },
             true}),
    [](const ::testing::TestParamInfo<Swap>& info) { return std::string(info.param.name); });

// The run's other threads write into a folder as soon as they find it made
// (the lanes of a download batch, each with a file of its own): a folder
// that holds their files by the time it is opened is still the one made.
TEST(FolderMadeFilledAtOnce, IsStillTheFolderMade)
{
    const TempTree tree;
    const FolderHandle top = FolderHandle::Open(tree.MakeDir("parent"));
    ASSERT_TRUE(top.IsOpen());
    const QString folder = tree.Join("parent/downloads");
    FolderHandle::SetMadeHook([&folder](const QString& made) {
        if (QDir::cleanPath(made) == folder) {
            QFile file(folder + "/b.bin.part");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    });
    bool made = false;
    const FolderHandle child = top.MakeChild("downloads", 0755, &made);
    FolderHandle::SetMadeHook({});
    EXPECT_TRUE(child.IsOpen()) << errno;
    EXPECT_TRUE(made);
}

} // namespace
