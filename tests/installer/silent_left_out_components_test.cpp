// A component the user names in --components that the machine does not let
// the run take (its install condition does not hold) is left out and the run
// goes on: the console says which and why, as the log does.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_left_out_components_test {
namespace {

using namespace OfflineProduct;

// The sample product whose samples component is installed only where a
// variable nobody sets says "yes".
TestPackageDescription WithConditionalSamples(const QString& serverUrl)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& package : description.packages) {
        if (package.id == samplesId) {
            package.extraMembers.insert("installCondition", R"({"expression": "[WithSamples] == 'yes'"})");
        }
    }
    return description;
}

struct LeftOutCase {
    const char* name;
    QStringList components; // empty: no --components
    bool told;
};

void PrintTo(const LeftOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeftOutComponent : public ::testing::TestWithParam<LeftOutCase> {
protected:
    LeftOutComponent() { ServePackageFolder(server, package); }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestPackage package{WithConditionalSamples(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(LeftOutComponent, IsToldWhenTheUserNamedItAndTheRunGoesOn)
{
    QStringList arguments = runs.ActionArguments("install", productId, productVersion, installDir);
    if (!GetParam().components.isEmpty()) {
        arguments << "--components" << GetParam().components.join(':');
    }
    const SilentRunResult install = runs.Run(arguments);
    const std::string told = (install.standardOutput + "\n--- standard error ---\n" + install.standardError).toStdString();
    EXPECT_EQ(install.exitCode, 0) << told;
    const QString line = QString("Not installed: %1. Its install condition does not hold on this machine").arg(samplesId);
    EXPECT_EQ(install.standardOutput.count(line), GetParam().told ? 1 : 0) << told;
    EXPECT_FALSE(install.standardOutput.contains("Not installed: " + coreId)) << told;
    EXPECT_TRUE(Installed().contains(InstalledNames({coreId}).first())) << told;
    for (const QString& name : InstalledNames({samplesId})) {
        EXPECT_FALSE(Installed().contains(name)) << name.toStdString() << "\n" << told;
    }
    AwaitSelfRemovals({install.logFolder});
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOutComponent,
                         ::testing::Values(LeftOutCase{"NamedInTheList", {coreId, samplesId}, true},
                                           LeftOutCase{"AddedToTheDefault", {"default", "+" + samplesId}, true},
                                           LeftOutCase{"NotNamed", {}, false},
                                           LeftOutCase{"NotNamedInTheList", {coreId}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace silent_left_out_components_test
} // namespace ZolvaInstaller::Testing
