#include "core/platform/volumes.h"

#include "tests/support/small_tmpfs.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace volumes_test {
namespace {

using Core::Platform::FreeSpaceIsExact;

TEST(FreeSpaceFigures, OnlyATmpfsWithoutQuotasIsExact)
{
    const struct {
        const char* type;
        const char* options;
        bool exact;
    } cases[] = {
        {"tmpfs", "rw,nosuid,nodev,relatime,rw,size=65536k", true},
        {"tmpfs", "rw,relatime,rw,size=16k,nr_inodes=100,huge=always,noswap", true},
        {"tmpfs", "rw,relatime,rw,size=64m,usrquota", false},
        {"tmpfs", "rw,relatime,rw,grpquota", false},
        {"tmpfs", "rw,relatime,rw,quota", false},
        {"tmpfs", "rw,relatime,rw,usrquota_block_hardlimit=1048576", false},
        {"ext4", "rw,relatime,rw,errors=remount-ro", false},
        {"xfs", "rw,relatime,rw", false},
        {"ramfs", "rw,relatime,rw", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreeSpaceIsExact(c.type, c.options), c.exact) << c.type << " " << c.options;
    }
}

// The system's volumes read the mount of the folder they are asked about:
// a tmpfs mounted on a folder is exact there, and the folder it hides is
// not what is measured.
TEST(FreeSpaceFigures, ATmpfsMountedHereIsMeasuredAsExact)
{
    const SmallTmpfs small(256);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    ASSERT_TRUE(QDir().mkpath(small.Path() + "/inner"));
    for (const QString& path : {small.Path(), small.Path() + "/inner"}) {
        const Core::Platform::VolumeInfo volume = Core::Platform::SystemVolumes().VolumeOf(path);
        ASSERT_TRUE(volume.usable) << path.toStdString();
        EXPECT_TRUE(volume.freeSpaceIsExact) << path.toStdString();
        EXPECT_EQ(volume.fileSystemType, "tmpfs");
        EXPECT_EQ(volume.bytesAvailable, 256 * 1024);
    }
}

} // namespace
} // namespace volumes_test
} // namespace ZolvaInstaller::Testing
