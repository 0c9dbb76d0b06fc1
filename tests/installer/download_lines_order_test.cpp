// What a silent installation that downloads its payloads prints about them:
// first how much it is going to download, then a line for each file as it
// arrives.
#include "tests/installer/mirror_package.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace download_lines_order_test {
namespace {

using namespace OfflineProduct;

using SilentDownloadLines = MirrorPackage;

TEST_F(SilentDownloadLines, TheAmountComesBeforeTheFilesThatArrived)
{
    RemovePayloadsFromPackage(package);

    const SilentRunResult install = runs.Run(InstallArguments());
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QStringList lines = install.standardOutput.split('\n');
    const qsizetype announced = lines.indexOf(QRegularExpression("^Downloading \\d+(\\.\\d+)? (bytes|KiB|MiB)\\.\\.\\.$"));
    const QStringList arrived = lines.filter(QRegularExpression("^Downloaded "));
    ASSERT_EQ(arrived.size(), 3) << Described(install);
    ASSERT_GE(announced, 0) << Described(install);
    for (const QString& line : arrived) {
        EXPECT_LT(announced, lines.indexOf(line)) << line.toStdString() << "\n" << Described(install);
    }
    EXPECT_EQ(lines.filter(QRegularExpression("^Downloading \\d")).size(), 1) << Described(install);
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));
}

} // namespace
} // namespace download_lines_order_test
} // namespace ZolvaInstaller::Testing
