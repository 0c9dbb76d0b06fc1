// A silent install of a product that requires a component its package does
// not have: the run stops before anything is written and tells the user on
// the standard error which component is missing, in which version range and
// who requires it.
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_missing_dependency_test {
namespace {

using namespace OfflineProduct;

const QString missingId = QStringLiteral("zolva.studio.runtime");

// The offline product, with one more required dependency that no component
// of the package answers.
TestPackageDescription WithMissingDependency(TestPackageDescription description)
{
    for (TestUnifiedPackage& unified : description.packages) {
        if (unified.id == productId) {
            TestDependency missing;
            missing.id = missingId;
            missing.version = "[3.0,4.0)";
            unified.dependencies.append(missing);
        }
    }
    return description;
}

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + (run.crashed ? " (crashed)" : "") + "\n" +
            run.standardOutput + run.standardError + "\nlog: " + run.mainLog)
        .toStdString();
}

TEST(SilentMissingDependency, TheUserReadsWhichDependencyAndRangeAreMissing)
{
    HttpTestServer server;
    const TestPackage package{WithMissingDependency(Description(server.Url("")))};
    ServePackageFolder(server, package);
    const SilentInstallerRuns runs{package};
    const QString installDir = QDir(package.Root()).filePath("install");

    const SilentRunResult run = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_FALSE(run.crashed) << Describe(run);
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(run.exitCode));
    // In English, with the missing id, its range and the component that
    // requires it; once, and not as an untranslated key.
    const QRegularExpression told("'" + QRegularExpression::escape(productId) + ",v=[^']+' requires '" +
                                  QRegularExpression::escape(missingId) +
                                  "' in the version range \\[3(\\.0)?,4(\\.0)?\\), but the package has no component "
                                  "that matches it\\.");
    EXPECT_EQ(run.standardError.count(told), 1) << Describe(run);
    EXPECT_FALSE(run.standardError.contains("[MissingRequiredDependency")) << Describe(run);
    EXPECT_FALSE(run.standardOutput.contains(missingId)) << Describe(run);
    EXPECT_TRUE(QDir(installDir).isEmpty()) << "nothing installed";
}

} // namespace
} // namespace silent_missing_dependency_test
} // namespace ZolvaInstaller::Testing
