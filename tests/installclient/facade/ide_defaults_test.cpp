// What the facade takes from earlier installations for the IDE integration
// (the default custom Eclipse folder) and the IDE summary it writes to the
// user log when an installation starts.
#include "core/core_constants.h"
#include "installclient/engine/ide_integration_data.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/active_product_test.h"
#include "tests/installclient/facade/registered_products.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::Version;
using InstallClient::IDEIntegrationData;
using InstallClient::InstallerInternals;

namespace {

// Rows are brace lists in this field order, so a field put in the middle would shift the values in
// the tables below. `installed` stands last so that a row can leave it out.
struct EarlierInstallation {
    QString version; // of the product, also its package's
    QString productLine;
    QString installDate;
    QString eclipseSource;
    QString eclipsePath;
    bool installed = true;
};

// A package of the suite in another version whose state manifest records the
// product as installed at `installDate` with the Eclipse settings; the
// database records the installation (IDEDefaultsTest::Load).
std::unique_ptr<Testing::TestPackage> EarlierPackage(const EarlierInstallation& earlier)
{
    Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
    description.id = "zolva.suite.package." + earlier.version;
    description.version = earlier.version;
    description.productLineId = earlier.productLine;
    description.packages[0].version = earlier.version;
    description.installer.reset();
    description.downloadConfig.reset();
    Testing::TestPackageState product;
    product.id = "zolva.suite";
    product.version = earlier.version;
    product.type = "product";
    product.language = "en-us";
    // The same flag decides here what the state manifest says and in Load whether the database
    // gets a record, so the two sources agree about a row.
    product.installState = earlier.installed ? "installed" : "notinstalled";
    description.state = Testing::TestStateManifest{{{Core::eclipsePathVariableName, earlier.eclipsePath},
                                                    {Core::eclipseUserSelectionVariableName, earlier.eclipseSource}},
                                                   {product}};
    auto package = std::make_unique<Testing::TestPackage>(description);
    // The installer reads its own state file unchecked.
    QJsonObject state = QJsonDocument::fromJson(Testing::ReadFile(package->StateManifestPath())).object();
    // The date is put in after the package is built: the finished state file is parsed, given this
    // one key and written back, which keeps the Eclipse variables and the product state from the
    // description.
    state.insert("installDate", earlier.installDate);
    Testing::WriteFileAt(package->StateManifestPath(), QJsonDocument(state).toJson());
    return package;
}

class IDEDefaultsTest : public Testing::ActiveProductTest {
protected:
    // A row's package is built, then registered in the database if it is installed, then loaded
    // through the installer, so that the record is there before the installer sees the package.
    void Load(const std::vector<EarlierInstallation>& installations)
    {
        for (const EarlierInstallation& earlier : installations) {
            earlierPackages.push_back(EarlierPackage(earlier));
            if (earlier.installed) {
                Testing::TestPackageState product;
                product.id = "zolva.suite";
                product.version = earlier.version;
                product.language = "en-us";
                product.installDir = "/opt/suite-" + earlier.version;
                Testing::RegisterInstalledProducts(package, {product});
            }
            installer->CreatePackage(earlierPackages.back()->PackageFolder());
        }
    }
    QVariant DefaultPath() const
    {
        return installer->GetMetaVariables()->GetValue(Core::eclipseDefaultCustomPathVariableName, true);
    }
    QStringList UserLoggedSince(qsizetype mark) const { return UserLogged().mid(mark); }
    // The main log's own lines since `mark`, without the variable lookups.
    QStringList MainLoggedSince(qsizetype mark) const
    {
        // Reading a variable logs at the same level as the summary, so these lines must go or the
        // exact comparison with the expected list would fail.
        static const QRegularExpression lookup("^<MetaVariablesManager> ");
        QStringList lines = LevelSince(mark, "MESSAGE");
        lines.removeIf([](const QString& line) { return line.contains(lookup); });
        return lines;
    }

    std::vector<std::unique_ptr<Testing::TestPackage>> earlierPackages;
};

// The products are walked by version, so the one installed later is walked
// first: its date decides, not the order.
TEST_F(IDEDefaultsTest, TheLatestInstallationOfTheProductLineGivesTheDefaultEclipsePath)
{
    // 2020.1 has a later date than the winner but the source "none"; 2021.1 is later too but
    // belongs to another line; 2023.2 has the latest date but is not installed. Of the two rows
    // left, 2024-03-01 beats 2023-01-01, so 2022.1 gives "/eclipse/later" although 2023.1 is the
    // higher version.
    Load({
        {"2020.1", "zolva.suite", "2026-01-01T10:00:00", "none", "/eclipse/no-source"},
        {"2021.1", "zolva.other", "2025-01-01T10:00:00", "custom", "/eclipse/other-line"},
        {"2022.1", "zolva.suite", "2024-03-01T10:00:00", "custom", "/eclipse/later"},
        {"2023.1", "zolva.suite", "2023-01-01T10:00:00", "embedded", "/eclipse/earlier"},
        {"2023.2", "zolva.suite", "2026-06-01T10:00:00", "custom", "/eclipse/not-installed", false},
    });

    // Modify and repair come first because the fetch in install mode sets the variable; after
    // that, a mode that fetched could not be told from one that left the variable alone.
    for (Core::InstallMode mode : {Core::InstallMode::Modify, Core::InstallMode::Repair}) {
        InstallerInternals::SetInstallMode(*installer, mode);
        InstallerInternals::FetchLatestEclipsePath(*installer);
        EXPECT_FALSE(DefaultPath().isValid()) << int(mode);
    }

    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Install);
    InstallerInternals::FetchLatestEclipsePath(*installer);
    EXPECT_EQ(DefaultPath().toString(), "/eclipse/later");
}

TEST_F(IDEDefaultsTest, WithoutAnInstallationOfItsOwnLineTheLatestOfAllLinesIsTaken)
{
    // No row has the line "zolva.suite", so the dates of the other lines are compared: 2025-02-01
    // is later than 2025-01-01 and 2024-01-01. The winner stands in the middle of the version
    // order, so taking the first or the last one walked would not pass.
    Load({
        {"2021.1", "zolva.other", "2025-01-01T10:00:00", "custom", "/eclipse/other-line"},
        {"2022.1", "zolva.third", "2025-02-01T10:00:00", "custom", "/eclipse/third-line"},
        {"2023.1", "zolva.fourth", "2024-01-01T10:00:00", "custom", "/eclipse/fourth-line"},
    });
    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Install);
    InstallerInternals::FetchLatestEclipsePath(*installer);
    EXPECT_EQ(DefaultPath().toString(), "/eclipse/third-line");
}

TEST_F(IDEDefaultsTest, NothingCollectedLeavesTheDefaultUnset)
{
    // Both rows are installed and of the right line, yet neither counts: the first has a usable
    // source but an empty path, the second a path but a source that is not accepted.
    Load({
        {"2021.1", "zolva.suite", "2025-01-01T10:00:00", "custom", ""},
        {"2022.1", "zolva.suite", "2025-02-01T10:00:00", "bogus", "/eclipse/bogus-source"},
    });
    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Install);
    InstallerInternals::FetchLatestEclipsePath(*installer);
    EXPECT_FALSE(DefaultPath().isValid());
}

TEST_F(IDEDefaultsTest, TheUserLogListsTheChosenIDEsWithTheVisualStudioYears)
{
    IDEIntegrationData data;
    data.SetXcodePath("/Applications/Xcode.app");
    data.SetXcodeSelection(DataModel::XCodeSource::custom);
    data.SetEmbeddedEclipsePath("/opt/eclipse/eclipse");
    data.SetEclipseSelection(DataModel::EclipseSource::embedded);
    // A version stays in the data with the state false, so the summary has to filter by state:
    // 2022 must not show up under Visual Studio, nor 2019 under the build tools.
    data.SetVisualStudioVersionSelectedState(Version("2022"), false);
    // 2019 goes in before 2017, while the expected list has 2017 first: the output order comes
    // from the versions and not from the calls.
    data.SetVisualStudioVersionSelectedState(Version("2019"), true);
    data.SetVisualStudioVersionSelectedState(Version("2017"), true);
    data.SetVisualStudioBuildToolsVersionSelectedState(Version("2022"), true);
    data.SetVisualStudioBuildToolsVersionSelectedState(Version("2019"), false);
    loadedPackage->StoreIDEIntegrationData(data);

    const QStringList expected{
        "Product will be (un)integrated with the following IDEs:",
        "Xcode* (path /Applications/Xcode.app)",
        "Eclipse IDE* (path /opt/eclipse/eclipse)",
        "Microsoft Visual Studio* 2017",
        "Microsoft Visual Studio* 2019",
        "Microsoft C++ Build Tools* 2022",
        "End of IDE list.",
    };
    qsizetype userMark = UserLogged().size();
    qsizetype mainMark = Mark();
    InstallClient::DumpIDEToUserLogFile(loadedPackage);
    EXPECT_EQ(UserLoggedSince(userMark), expected);
    EXPECT_EQ(MainLoggedSince(mainMark), expected);

    // Empty data replaces the choices made above; the heading and the closing line are written
    // even with nothing between them.
    loadedPackage->StoreIDEIntegrationData(IDEIntegrationData());
    userMark = UserLogged().size();
    mainMark = Mark();
    InstallClient::DumpIDEToUserLogFile(loadedPackage);
    const QStringList bare{expected.first(), expected.last()};
    EXPECT_EQ(UserLoggedSince(userMark), bare);
    EXPECT_EQ(MainLoggedSince(mainMark), bare);
}

} // namespace
