#include "core/io/write_refusal.h"
#include "tests/support/small_tmpfs.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// Each refusal of the volume names the mount point that holds the path
// (also a path not made yet: its nearest existing folder's); the file-size
// limit names the file; any other error is the system's text alone.
TEST(WriteRefusal, TellsWhatTheRefusalMeansForThePath)
{
    const SmallTmpfs volume(64);
    if (!volume.IsMounted()) {
        GTEST_SKIP() << "a file system of its own cannot be mounted here";
    }
    const QString notYetMade = QDir(volume.Path()).filePath("studio/bin/tool.tmp");
    const struct {
        int error;
        QString expected;
    } cases[] = {
        {ENOSPC, "the volume mounted at '" + volume.Path() + "' is full"},
        {EDQUOT, "a disk quota applies on the volume mounted at '" + volume.Path() + "'"},
        {EROFS, "the volume mounted at '" + volume.Path() + "' is read-only"},
        {EFBIG, "a file size limit applies to '" + notYetMade + "'"},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.error);
        EXPECT_TRUE(Core::IO::IsVolumeRefusal(refusal.error));
        EXPECT_EQ(Core::IO::WriteRefusal(refusal.error, notYetMade),
                  QString::fromLocal8Bit(std::strerror(refusal.error)) + ": " + refusal.expected);
    }
    EXPECT_FALSE(Core::IO::IsVolumeRefusal(EACCES));
    EXPECT_EQ(Core::IO::WriteRefusal(EACCES, notYetMade), QString::fromLocal8Bit(std::strerror(EACCES)));
}

} // namespace
