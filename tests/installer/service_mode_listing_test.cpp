// The listings of the installer program over products the real back end
// installed: the tables it prints, the choice of the product whose
// components are listed, the consent text, and the exit codes.
#include "core/io/file_operations.h"
#include "datamodel/manifest.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ZolvaInstaller::Testing {
namespace {

const QString installerId = "zolva.installer";

// The installer's view of the suite, with names for its components.
TestPackageDescription NamedSuite(const QString& version)
{
    TestPackageDescription description = InstallerPackageDescription();
    description.version = version;
    for (TestUnifiedPackage& package : description.packages) {
        if (package.type == "product") {
            package.version = version;
            package.display->version = version;
        } else {
            // Named after the product version, so a listing shows which
            // product's graph it walked.
            package.display =
                TestDisplay{(package.id == "zolva.compiler" ? "Compiler " : "Tools ") + version, QString(), {}};
        }
    }
    return description;
}

// Installs every unified package of `source` (the product last) with the
// back end of `layout` into `target`, as the installer's own installation
// does: the back end records the package under this installer and its
// installer cache folder, which receives the package's manifests. The
// files of the offline package that only a first run reads (its download
// configuration and state) stay out of the cache.
void InstallForReal(const TestPackage& layout, const TestPackage& source, const QString& target)
{
    const QString cache = QDir(layout.Home())
                              .filePath("machine/installer/cache/" + installerId + "/" +
                                        DataModel::Manifest::GenerateObjectId(source.Description().id,
                                                                              source.Description().version, QString()));
    QList<TestUnifiedPackage> order = source.Description().packages;
    std::stable_partition(order.begin(), order.end(),
                          [](const TestUnifiedPackage& one) { return one.type != "product"; });
    for (const TestUnifiedPackage& one : order) {
        Core::CommandLine::StowkeeperCommandLineBuilder builder = source.CommandLine("install", one.id, target);
        builder.SetInstallerCache(cache);
        builder.SetInstallerId(installerId);
        QProcess process;
        process.setProcessEnvironment(layout.Environment());
        process.setWorkingDirectory(layout.Root());
        process.start(layout.StowkeeperProgram(), builder.GetArguments(false));
        const TestRunResult run = FinishRun(process);
        ASSERT_EQ(run.exitCode, 0) << one.id.toStdString() << ": " << run.standardError.toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
    ASSERT_TRUE(Core::IO::CopyDirectoryRecursively(source.PackageFolder(), cache));
    for (const QString& firstRunOnly :
         {QFileInfo(source.DownloadConfigPath()).fileName(), QFileInfo(source.StateManifestPath()).fileName()}) {
        ASSERT_TRUE(QFile::remove(QDir(cache).filePath(firstRunOnly)));
        QFile::remove(QDir(cache).filePath(firstRunOnly + ".sig"));
    }
}

QString Golden(const QString& name)
{
    return QString::fromUtf8(ReadFile(QStringLiteral(ZOLVA_TEST_DATA_DIR "/service_mode/") + name));
}

// What the run printed, as the golden files hold it: the standard output,
// then, when there is any, the standard error below a marker line, with the
// run's log folder written as "<logs>" and its log file as "<log file>".
QString Console(const TestRunResult& run)
{
    static const QRegularExpression logFolderLine(QStringLiteral("^The log files are in .*$"),
                                                  QRegularExpression::MultilineOption);
    static const QRegularExpression logFileLine(QStringLiteral("^The installer's log file of this run is '.*'\\.$"),
                                               QRegularExpression::MultilineOption);
    QString error = run.standardError;
    error.replace(logFolderLine, QStringLiteral("The log files are in <logs>"));
    error.replace(logFileLine, QStringLiteral("The installer's log file of this run is <log file>."));
    return error.isEmpty() ? run.standardOutput : run.standardOutput + "[standard error]\n" + error;
}

struct ListingCase {
    const char* name;
    QStringList arguments;
    int code;
    // The file under data/service_mode/ that the console output equals.
    QString golden;
};

void PrintTo(const ListingCase& listing, std::ostream* out)
{
    *out << listing.name;
}

std::string NameOf(const ::testing::TestParamInfo<ListingCase>& info)
{
    return info.param.name;
}

// A layout with products the back end installed; `versions` are the
// versions of the suite, each installed from a package of its own.
class InstalledLayout {
public:
    explicit InstalledLayout(const QStringList& versions) : layout(WithInstaller(NamedSuite(versions.first())))
    {
        InstallForReal(layout, layout, targets.MakeDir(versions.first()));
        for (const QString& version : versions.mid(1)) {
            TestPackageDescription description = NamedSuite(version);
            description.installer.reset();
            others.push_back(std::make_unique<TestPackage>(description));
            InstallForReal(layout, *others.back(), targets.MakeDir(version));
        }
    }
    ~InstalledLayout() { RemoveDefaultLogFolder(layout); }
    InstalledLayout(const InstalledLayout&) = delete;
    InstalledLayout& operator=(const InstalledLayout&) = delete;

    // "<package>" in the arguments names the layout's package.
    void Check(const ListingCase& listing) const
    {
        QStringList arguments = listing.arguments;
        arguments.replaceInStrings("<package>", layout.PackageFolder());
        const TestRunResult run = RunWithLogs(layout, arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, listing.code) << run.standardOutput.toStdString();
        EXPECT_EQ(Console(run), Golden(listing.golden));
    }

    const TestPackage& Layout() const { return layout; }

private:
    TestPackage layout;
    TempTree targets;
    std::vector<std::unique_ptr<TestPackage>> others;
};

// The suite installed in its newest `count` versions of 2024.1 and 2023.1.
template <int count> class InstalledListing : public ::testing::TestWithParam<ListingCase> {
protected:
    static void SetUpTestSuite()
    {
        installed = std::make_unique<InstalledLayout>(QStringList{"2024.1", "2023.1"}.mid(0, count));
    }
    static void TearDownTestSuite() { installed.reset(); }

    static inline std::unique_ptr<InstalledLayout> installed;
};

using OneInstalledProduct = InstalledListing<1>;
using TwoInstalledVersions = InstalledListing<2>;

TEST_P(OneInstalledProduct, PrintsItsListing)
{
    installed->Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneInstalledProduct,
    ::testing::Values(
        ListingCase{"Products", {"--list-products"}, 0, "one_product.txt"},
        ListingCase{"ProductsOfASilentRun", {"--list-products", "--silent"}, 0, "one_product.txt"},
        ListingCase{"ProductsBeforeComponents", {"--list-components", "--list-products"}, 0, "one_product.txt"},
        // The one installed product is taken, with its version and language.
        ListingCase{"ComponentsOfTheOnlyProduct", {"--list-components"}, 0, "components.txt"},
        ListingCase{"Instances", {"--list-instances"}, 0, "instances.txt"},
        ListingCase{"InstancesBeforeProducts", {"--list-products", "--list-instances"}, 0, "instances.txt"},
        ListingCase{"UnknownProduct",
                    {"--list-components", "--product-id", "zolva.missing", "--product-ver", "1.0"},
                    1,
                    "unknown_product.txt"}),
    NameOf);

TEST_P(TwoInstalledVersions, PrintsItsListing)
{
    installed->Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoInstalledVersions,
    ::testing::Values(ListingCase{"Products", {"--list-products"}, 0, "two_products.txt"},
                      ListingCase{"ComponentsWithoutProduct", {"--list-components"}, 3, "choose_product.txt"},
                      ListingCase{"ComponentsWithoutVersion",
                                  {"--list-components", "--product-id", "zolva.suite"},
                                  3,
                                  "choose_version.txt"},
                      ListingCase{"ComponentsOfOneVersion",
                                  {"--list-components", "--product-id", "zolva.suite", "--product-ver", "2023.1"},
                                  0,
                                  "components_2023.txt"},
                      // A package given decides the version among its own
                      // products, not among the installed ones.
                      ListingCase{"ComponentsOfThePackagesVersion",
                                  {"--list-components", "--package-path", "<package>", "--product-id", "zolva.suite"},
                                  0,
                                  "components.txt"},
                      // Ids are compared case-sensitively.
                      ListingCase{"ComponentsOfAnotherLetterCase",
                                  {"--list-components", "--product-id", "Zolva.Suite"},
                                  3,
                                  "no_installed_product.txt"}),
    NameOf);

// Nothing is installed: the listings end with 1 and 3, and a package given
// is listed instead; one that cannot be loaded ends the run with 1. Each
// run has a package of its own, as a run that finds nothing installed
// removes the installer afterwards.
TEST(NothingInstalled, ListsOnlyAGivenPackage)
{
    const QString given = "<package>";
    const ListingCase cases[] = {
        {"Products", {"--list-products"}, 1, "no_products.txt"},
        // The default instance is where an install goes, made or not.
        {"Instances", {"--list-instances"}, 0, "instances.txt"},
        {"Components", {"--list-components", "--product-id", "zolva.suite"}, 3, "no_installed_product.txt"},
        {"ProductsOfThePackage", {"--list-products", "--package-path", given}, 0, "package_product.txt"},
        // The product of the package's download configuration, in the one
        // language the package has it in; its state.json says the compiler
        // is installed, which makes nothing installed.
        {"ComponentsOfThePackage", {"--list-components", "--package-path", given}, 0, "package_components.txt"},
        // The id alone names the package's product: its version is the
        // package's, not one of the installed products'.
        {"ComponentsOfThePackageById",
         {"--list-components", "--package-path", given, "--product-id", "zolva.suite"},
         0,
         "package_components.txt"},
        {"NoPackage", {"--list-products", "--package-path", "/nonexistent/zolva-package"}, 1, "no_package.txt"},
    };
    for (const ListingCase& one : cases) {
        SCOPED_TRACE(one.name);
        const TestPackage package(WithInstaller(NamedSuite("2024.1")));
        QStringList arguments = one.arguments;
        arguments.replaceInStrings(given, package.PackageFolder());
        const TestRunResult run = RunWithLogs(package, arguments);
        EXPECT_EQ(run.exitCode, one.code);
        EXPECT_EQ(Console(run), Golden(one.golden));
        EXPECT_TRUE(AwaitSelfRemovals(package));
        RemoveDefaultLogFolder(package);
    }
}

// A product whose components are all hidden lists none, and says why
// rather than that its packages could not be loaded.
TEST(NothingInstalled, AProductWithoutAVisibleComponentSaysSo)
{
    TestPackageDescription description = NamedSuite("2024.1");
    for (TestUnifiedPackage& unifiedPackage : description.packages) {
        unifiedPackage.visible = unifiedPackage.type == "product";
    }
    const TestPackage package(WithInstaller(description));
    const TestRunResult run = RunWithLogs(package, {"--list-components", "--package-path", package.PackageFolder()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Console(run), Golden("no_visible_component.txt"));
    EXPECT_TRUE(AwaitSelfRemovals(package));
    RemoveDefaultLogFolder(package);
}

// The consent text needs no configuration: with a back end that cannot be
// loaded it is still printed, alone, while a listing fails.
TEST(ConsentText, IsPrintedAloneWithoutTheConfiguration)
{
    const TestPackage package(WithInstaller());
    ASSERT_TRUE(QFile::remove(package.StowkeeperManifestPath() + ".sig"));
    const QString consent = "--show-zolva-sw-improvement-program-consent";
    for (const QStringList& arguments : {QStringList{consent}, QStringList{"--list-products", consent}}) {
        const TestRunResult run = RunWithLogs(package, arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(Console(run), Golden("consent.txt"));
    }
    const TestRunResult listing = RunWithLogs(package, {"--list-products"});
    EXPECT_EQ(listing.exitCode, 1);
    EXPECT_TRUE(listing.standardOutput.isEmpty()) << listing.standardOutput.toStdString();
    EXPECT_TRUE(listing.standardError.startsWith("The installer failed: ")) << listing.standardError.toStdString();
    RemoveDefaultLogFolder(package);
}

} // namespace
} // namespace ZolvaInstaller::Testing
