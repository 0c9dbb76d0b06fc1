// The payloads a silent install copies from its package into the download
// cache are copied while the free disk space is counted, as files without
// names: an install names and uses them, a refused check or a copy that finds
// its volume full leaves no copy behind, and the refusal names the volume.
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_copies_during_count_test {
namespace {

using namespace OfflineProduct;

const QStringList payloadNames = {"core.zip", "docs.tgz", "plugins.cup"};

// No size declared: the archives are counted, which is when the copies are
// made. With `largeCore` the core's archive holds 64 KiB that do not
// compress.
TestPackageDescription Product(bool largeCore)
{
    if (!largeCore) {
        return Description("http://127.0.0.1:9");
    }
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator generator(110);
    for (char& byte : noise) {
        byte = char(generator.bounded(256));
    }
    return Description("http://127.0.0.1:9", {{coreId, {TestFile{"data/noise.bin", noise}}}});
}

class SilentCopiesDuringTheCount : public ::testing::Test {
protected:
    explicit SilentCopiesDuringTheCount(bool largeCore = false) : package(Product(largeCore)), runs(package) {}

    SilentRunResult Install(const QString& folder, const QStringList& extra = {}) const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, folder) + extra);
    }

    // Every file named like a payload outside the package folder.
    QStringList CopiesBelow(const QString& folder) const
    {
        QStringList found;
        QDirIterator files(folder, payloadNames, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.startsWith(package.PackageFolder() + '/')) {
                found << file;
            }
        }
        return found;
    }

    static QString Log(const SilentRunResult& run) { return QString::fromUtf8(ReadFile(run.mainLog)); }

    static std::string Describe(const SilentRunResult& run)
    {
        return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
                "\nlog: " + run.mainLog)
            .toStdString();
    }

    TestPackage package;
    SilentInstallerRuns runs;
};

class SilentCopiesOfALargeCore : public SilentCopiesDuringTheCount {
protected:
    SilentCopiesOfALargeCore() : SilentCopiesDuringTheCount(true) {}
};

TEST_F(SilentCopiesDuringTheCount, AnInstallNamesTheCopiesMadeDuringTheCount)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult run = Install(installDir);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const QString log = Log(run);
    EXPECT_EQ(log.count(QRegularExpression("<PayloadCopiesAhead> '[^']*' takes the copy of '[^']*' made during the "
                                           "count")),
              payloadNames.size())
        << Describe(run);
    EXPECT_TRUE(log.contains(QRegularExpression("held already by copies made during the count"))) << Describe(run);
    const QStringList copies = CopiesBelow(package.Root());
    ASSERT_EQ(copies.size(), payloadNames.size()) << copies.join(' ').toStdString();
    for (const QString& copy : copies) {
        const QString name = QFileInfo(copy).fileName();
        const QString id = name == "core.zip" ? coreId : name == "docs.tgz" ? docsId : pluginsId;
        EXPECT_EQ(ReadFile(copy), ReadFile(package.PayloadPath(id, name))) << copy.toStdString();
    }
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

// The copies were made; the installation folder's volume is too small, so
// none of them ever gets a name.
TEST_F(SilentCopiesDuringTheCount, ARefusedCheckLeavesNoCopy)
{
    const SmallTmpfs small(16);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const SilentRunResult run = Install(QDir(small.Path()).filePath("studio"));
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardError.contains("Drive " + small.Path() + " has ")) << Describe(run);
    EXPECT_EQ(Log(run).count(QRegularExpression("<PayloadCopiesAhead> '[^']*' is copied for")), payloadNames.size())
        << Describe(run);
    EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
    EXPECT_EQ(FilesBelow(small.Path()), QStringList());
}

// The download cache's volume cannot take the core's archive: its copy
// fails, holds nothing, and the check refuses that volume by name.
TEST_F(SilentCopiesOfALargeCore, ACopyOntoAFullVolumeEndsInTheRefusalNamingIt)
{
    const SmallTmpfs small(48);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString cache = QDir(small.Path()).filePath("downloads");
    const SilentRunResult run = Install(QDir(package.Root()).filePath("install"), {"--download-cache", cache});
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardError.contains(QRegularExpression(
        "Drive " + QRegularExpression::escape(small.Path()) +
        " has [0-9.]+ KB available, but the installation needs [0-9.]+ KB")))
        << Describe(run);
    EXPECT_TRUE(Log(run).contains(QRegularExpression("core.zip' is copied after the free disk space check: no "
                                                     "nameless copy could be made")))
        << Describe(run);
    EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
    EXPECT_EQ(FilesBelow(small.Path()), QStringList());
}

} // namespace
} // namespace silent_copies_during_count_test
} // namespace ZolvaInstaller::Testing
