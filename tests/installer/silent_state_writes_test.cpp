// What runs that change nothing leave on a machine where nothing was ever
// installed, through the installer program with the real back end on the
// signed offline package: a listing and a refused command write no file
// and make no folder anywhere (the run's own log folder aside), and a
// refused removal beside an installed product writes no consent answer.
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::Testing {
namespace silent_state_writes_test {
namespace {

using namespace OfflineProduct;

struct UnchangingCase {
    const char* name;
    int code;
    std::function<QStringList(const SilentInstallerRuns&, const TestPackage&)> arguments;
};

void PrintTo(const UnchangingCase& unchanging, std::ostream* out)
{
    *out << unchanging.name;
}

class MachineState : public ::testing::Test {
protected:
    MachineState()
    {
        ServePackageFolder(server, package);
        // The runs' temporary folder is the test's own.
        runs.Environment();
    }

    // Every entry below the package's root but the runs' log folders. The
    // installers' lock file counts by its presence alone: each run that holds
    // it writes its process id there.
    QStringList Machine() const
    {
        QStringList entries;
        const QString logs = QDir(package.Root()).relativeFilePath(package.LogFolder());
        const TreeSnapshot tree = SnapshotTree(package.Root());
        for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
            if (entry.key() == logs || entry.key().startsWith(logs + "/")) {
                continue;
            }
            const bool lock = QFileInfo(entry.key()).fileName() == ".installer_lock_file";
            entries << entry.key() + " " + (lock ? QString("lock") : entry.value());
        }
        return entries;
    }

    // What `run` made and took below the package's root.
    void ExpectUnchanged(const QStringList& before, const SilentRunResult& run) const
    {
        const QStringList after = Machine();
        QStringList made;
        for (const QString& entry : after) {
            if (!before.contains(entry)) {
                made << entry;
            }
        }
        QStringList gone;
        for (const QString& entry : before) {
            if (!after.contains(entry)) {
                gone << entry;
            }
        }
        EXPECT_EQ(made, QStringList()) << Described(run);
        EXPECT_EQ(gone, QStringList()) << Described(run);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
};

class WritesNothing : public MachineState, public ::testing::WithParamInterface<UnchangingCase> {};

TEST_P(WritesNothing, OnAFreshMachine)
{
    const QStringList before = Machine();
    const SilentRunResult run = runs.Run(GetParam().arguments(runs, package));
    EXPECT_EQ(run.exitCode, GetParam().code) << Described(run);
    EXPECT_FALSE(run.mainLog.isEmpty()) << Described(run);
    ExpectUnchanged(before, run);
}

// Where a product is installed, a refused removal writes no consent answer
// the user never gave, nor changes anything else.
TEST_F(MachineState, ARefusedRemovalBesideAnInstalledProductWritesNoConsent)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QString consent = QDir(package.Home()).filePath("zolva/yopa");
    ASSERT_TRUE(QFile::remove(consent));
    const QStringList before = Machine();

    const SilentRunResult refused =
        runs.Run(runs.ActionArguments("remove", productId, productVersion) + QStringList{"--product-ver", "9.9"});
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_FALSE(IsPresent(consent));
    ExpectUnchanged(before, refused);
}

using Runs = const SilentInstallerRuns&;
using Package = const TestPackage&;

INSTANTIATE_TEST_SUITE_P(
    Cases, WritesNothing,
    ::testing::Values(
        UnchangingCase{"ListProducts", 1, [](Runs, Package) { return QStringList{"--list-products"}; }},
        UnchangingCase{"ListProductsOfThePackage", 0,
                       [](Runs, Package package) {
                           return QStringList{"--list-products", "--package-path", package.PackageFolder()};
                       }},
        UnchangingCase{"ListInstances", 0, [](Runs, Package) { return QStringList{"--list-instances"}; }},
        UnchangingCase{"ListComponents", 0,
                       [](Runs, Package package) {
                           return QStringList{"--list-components", "--package-path", package.PackageFolder(),
                                              "--product-id",      productId,        "--product-ver",
                                              productVersion};
                       }},
        // Nothing is installed: the removal is refused.
        UnchangingCase{"RefusedRemoval", 1,
                       [](Runs runs, Package) { return runs.ActionArguments("remove", productId, productVersion); }},
        UnchangingCase{"RefusedRemovalWithAnAnswer", 1,
                       [](Runs runs, Package) {
                           return runs.ActionArguments("remove", productId, productVersion) +
                                  QStringList{"--zolva-sw-improvement-program-consent", "accept"};
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace silent_state_writes_test
} // namespace ZolvaInstaller::Testing
