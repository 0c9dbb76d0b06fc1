// Products of a package: loading their content and graph, their installed
// state and size from the package states, and their links.
#include "installclient/package/product.h"

#include "core/core_exception.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QSignalSpy>

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using InstallClient::Index;
using InstallClient::Package;
using InstallClient::Product;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// Only the graph test compares against this index: the suite must still report it after its
// manifest pointer has moved from the package's entry to the one held by the root node.
const Index suiteIndex{"zolva.suite", Core::Version("2024.1"), "en-us"};

// The package manifest's entry for the id (and language).
DataModel::UnifiedPackageManifest* EntryOf(const Package& package, const QString& id,
                                           const QString& language = QString())
{
    // Id and language have to match exactly, and the version is not compared, so the first entry
    // in package order would win if two versions shared both. The returned pointer is borrowed
    // from the package's entry, which is why the tests keep the package alive beside the product.
    for (const auto& entry : package.GetPackages()) {
        if (entry->GetId() == id && entry->GetLanguage() == language) {
            return entry.get();
        }
    }
    // Throwing instead of returning null stops a test with a mistyped id right here, with the id
    // as the message, before a null manifest can reach a Product.
    throw std::out_of_range(id.toStdString());
}

int CountStartingWith(const QStringList& lines, const QString& prefix)
{
    // A prefix is enough because callers want to count occurrences of a message without fixing how
    // its line ends. The cast turns the iterator difference into the int that the expectations
    // compare with.
    return static_cast<int>(
        std::count_if(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.startsWith(prefix); }));
}

class ProductTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        // This override replaces the base class's set-up, so that one has to be called by hand;
        // Mark, LinesSince and LevelSince come from there. The test root is trusted before any
        // test body writes and loads a package.
        LogLinesTest::SetUp();
        Testing::TrustTestRoot();
    }

    // Every package a test opens gets this manager. The framework builds a new fixture for each
    // test, so variables set during one test do not reach the next.
    std::shared_ptr<MetaVariables::MetaVariablesManager> root = std::make_shared<MetaVariables::MetaVariablesManager>();
};

TEST_F(ProductTest, WithoutAPackageNothingLoadsAndEachStepSaysWhy)
{
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.alone");
    manifest.SetVersion("3.1");
    manifest.SetLanguage("de-de");
    Product product(nullptr, &manifest);
    // The index comes from the manifest alone, so a product can be identified, and named in its
    // error lines, even without a package.
    EXPECT_EQ(product.GetIndex(), (Index{"zolva.alone", Core::Version("3.1"), "de-de"}));

    const qsizetype mark = Mark();
    EXPECT_EQ(product.LoadContent(), ReturnCode::Error);
    EXPECT_EQ(product.CreateProductGraph(), ReturnCode::Error);

    const QString described = "id: 'zolva.alone', version: '3.1' and language: 'de-de'";
    // Two calls give three errors: LoadContent writes the first, then CreateProductGraph runs the
    // same load again, which repeats that line, and adds its own about the graph. A fourth line or
    // a missing repeat would mean that the graph step no longer goes through the load step.
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              (QStringList{"Can't load package of product with " + described + ", because package is nullptr",
                           "Can't load package of product with " + described + ", because package is nullptr",
                           "Can't create graph for package of product with " + described +
                               ", because package failed to load content."}));
    EXPECT_EQ(product.GetGraph(), nullptr);
    EXPECT_EQ(product.GetProductManifest(), &manifest);
    // Compared as a number on purpose: renumbering ReturnCode would leave the comparisons by name
    // intact but fail here.
    EXPECT_EQ(static_cast<int>(product.LoadContent()), 1);
}

TEST_F(ProductTest, ProductsArePooledUnderTheIndexOfTheirManifest)
{
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.suite");
    manifest.SetVersion("2024.1");
    manifest.SetLanguage("en-us");
    InstallClient::UnifiedObjectsPool<Product> pool;
    Product* pooled = pool.NewObject(nullptr, &manifest);
    // A second request with an equal index returns the object made by the first instead of a new
    // one, so pointers handed out earlier stay the current ones.
    EXPECT_EQ(pool.NewObject(nullptr, &manifest), pooled);
    EXPECT_EQ(pool.FindObject("zolva.suite", Core::Version("2024.1"), "en-us"), pooled);
    // An empty language is a language value of its own to the pool and not a wildcard, so it does
    // not find the en-us product.
    EXPECT_EQ(pool.FindObject("zolva.suite", Core::Version("2024.1"), QString()), nullptr);
}

TEST_F(ProductTest, TheGraphIsBuiltOnceWhileEveryCallReloadsTheContent)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    Package package(written.PackageManifestPath(), root);
    DataModel::UnifiedPackageManifest* entry = EntryOf(package, "zolva.suite", "en-us");
    Product suite(&package, entry);
    // The sibling never builds anything itself; it is there to show that a build started through
    // one product is announced to another product of the same package.
    Product sibling(&package, EntryOf(package, "zolva.compiler"));
    // Both spies have to be connected before the first CreateProductGraph, because the signal is
    // emitted during that call and a spy records only what comes after it.
    QSignalSpy suiteStarted(&suite, &Product::ProductDataLoadingStarted);
    QSignalSpy siblingStarted(&sibling, &Product::ProductDataLoadingStarted);
    const QString loadingLine =
        "MESSAGE Content recursive loading. Processing manifest: '" + written.PackageManifestPath() + "'.";
    const QString buildLine = "MESSAGE Create product graph id 'zolva.suite'";

    // The first call writes one loading line and one build line; the second, measured from a fresh
    // mark, writes one loading line and no build line. The difference between the two pairs shows
    // that content is reloaded but the graph is kept.
    qsizetype mark = Mark();
    ASSERT_EQ(suite.CreateProductGraph(), ReturnCode::Success);
    EXPECT_EQ(CountStartingWith(LinesSince(mark), loadingLine), 1);
    EXPECT_EQ(CountStartingWith(LinesSince(mark), buildLine), 1);
    InstallClient::ComponentGraph* graph = suite.GetGraph();
    ASSERT_NE(graph, nullptr);
    // The graph works on the package's own node pool and not on a private one, so nodes are shared
    // with whatever else uses that package.
    EXPECT_EQ(graph->pool, package.GetNodePool());
    // The verified manifest of the root node replaces the package manifest's
    // entry; both describe the same product.
    EXPECT_NE(suite.GetProductManifest(), entry);
    EXPECT_EQ(suite.GetProductManifest(), graph->root->GetManifest());
    EXPECT_EQ(suite.GetIndex(), suiteIndex);
    // The package announces the build to each of its products.
    EXPECT_EQ(suiteStarted.count(), 1);
    EXPECT_EQ(siblingStarted.count(), 1);

    mark = Mark();
    ASSERT_EQ(suite.CreateProductGraph(), ReturnCode::Success);
    EXPECT_EQ(CountStartingWith(LinesSince(mark), loadingLine), 1);
    EXPECT_EQ(CountStartingWith(LinesSince(mark), buildLine), 0);
    // The same pointer comes back, so a caller that kept the graph from the first call is not left
    // with a replaced object after the reload.
    EXPECT_EQ(suite.GetGraph(), graph);
    // Still one in total: reloading the content without building does not announce anything to the
    // suite.
    EXPECT_EQ(suiteStarted.count(), 1);
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty()) << LevelSince(mark, "ERROR").join('\n').toStdString();
}

// Three failures at three depths: the content does not load, the content loads but holds no node
// for the product, and the node exists but its graph cannot be completed. The first two come back
// as an error code and the third as an exception, so callers need to handle both.
TEST_F(ProductTest, AFailedBuildLeavesTheProductWithoutGraphAndWithItsEntry)
{
    const QString described = "id: 'zolva.suite', version: '2024.1' and language: 'en-us'";
    // Content that fails to load.
    {
        // In each block the written package is declared before the Package and the product last.
        // Destruction runs the other way round, so neither object outlives what it was made from.
        const TestPackage written(Testing::InstallerPackageDescription(Testing::InstallerPackageVariant::SelfInclude));
        Package package(written.PackageManifestPath(), root);
        Product product(&package, EntryOf(package, "zolva.suite", "en-us"));
        const qsizetype mark = Mark();
        EXPECT_EQ(product.CreateProductGraph(), ReturnCode::Error);
        // The package's own lines name the reason; the product's name it.
        const QStringList errors = LevelSince(mark, "ERROR").filter("of product with");
        // A hard assertion, because the next lines read both elements and would run past the end
        // of a shorter list.
        ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith("Failed to load package of product with " + described +
                                         ", error: 'Content Manifest JSON includes itself:"))
            << errors[0].toStdString();
        EXPECT_EQ(errors[1], "Can't create graph for package of product with " + described +
                                 ", because package failed to load content.");
        EXPECT_EQ(product.GetGraph(), nullptr);
    }
    // A product no content manifest lists: the package has no node for it.
    {
        TestPackageDescription description = Testing::InstallerPackageDescription();
        // Only the content manifest loses the suite; the package manifest still lists it. EntryOf
        // therefore finds an entry, and the failure comes from the missing node rather than from a
        // missing product.
        description.contentManifests[0].packages.removeFirst();
        const TestPackage written(description);
        Package package(written.PackageManifestPath(), root);
        DataModel::UnifiedPackageManifest* entry = EntryOf(package, "zolva.suite", "en-us");
        Product product(&package, entry);
        const qsizetype mark = Mark();
        EXPECT_EQ(product.CreateProductGraph(), ReturnCode::Error);
        // Exactly one line, and not the one about content failing to load: loading succeeded here
        // and only the graph step gave up.
        EXPECT_EQ(LevelSince(mark, "ERROR"),
                  QStringList{"Failed to create graph for package of product with " + described});
        EXPECT_EQ(product.GetGraph(), nullptr);
        EXPECT_EQ(product.GetProductManifest(), entry);
    }
    // A graph build that throws passes the exception on and keeps nothing.
    {
        TestPackageDescription description = Testing::InstallerPackageDescription();
        // Only the id is filled in, and it names nothing the package offers, so the dependency
        // cannot be satisfied while the graph is built.
        Testing::TestDependency absent;
        absent.id = "zolva.absent";
        description.packages[0].dependencies.append(absent);
        const TestPackage written(description);
        Package package(written.PackageManifestPath(), root);
        DataModel::UnifiedPackageManifest* entry = EntryOf(package, "zolva.suite", "en-us");
        Product product(&package, entry);
        EXPECT_THROW(product.CreateProductGraph(), Core::UnsatisfiedDependencyException);
        EXPECT_EQ(product.GetGraph(), nullptr);
        EXPECT_EQ(product.GetProductManifest(), entry);
    }
}

// Products of the suite's package beside the suite, each with or without a
// package state; the state manifest knows one of them only without a
// language.
TestPackageDescription PackageWithProductStates()
{
    TestPackageDescription description = Testing::InstallerPackageDescription();
    // The ids have to agree with the case table of the test below. zolva.stateless gets a package
    // entry here but is left out of the states further down, which is what its row relies on.
    for (const char* id : {"zolva.kept", "zolva.removed", "zolva.stateless", "zolva.localized"}) {
        Testing::TestUnifiedPackage product;
        product.id = id;
        product.type = "product";
        description.packages.append(product);
    }
    // Applies to zolva.localized because that id is last in the loop's list; appending another id
    // after it would move the language to the wrong product.
    description.packages.last().language = "de-de";
    // The default version has to equal the one TestUnifiedPackage gives the products above, since
    // a state is found by its full index; zolva.kept would otherwise not get its size of 12. Only
    // the suite needs other values.
    const auto state = [](const char* id, const char* installState, const char* directory, qint64 size,
                          const char* version = "1.0", const char* language = "") {
        Testing::TestPackageState entry;
        entry.id = id;
        entry.version = version;
        entry.type = "product";
        entry.installState = installState;
        entry.installDir = directory;
        entry.installSize = size;
        entry.language = language;
        return entry;
    };
    // Replaces the whole list of states the base description brought along, so the test sees these
    // four and no others. The description must already have a state, as it is dereferenced here.
    description.state->packages = {state("zolva.suite", "installed", "/opt/zolva", 43, "2024.1", "en-us"),
                                   state("zolva.kept", "installed", "/opt/kept", 12),
                                   state("zolva.removed", "notinstalled", "/opt/removed", 9),
                                   state("zolva.localized", "installed", "/opt/neutral", 5)};
    return description;
}

// The installed flag and the folder are the cache database's alone: a state
// that says installed elsewhere changes neither. Only the size shown for a
// product the database knows installed comes from the state of exactly its
// index.
TEST_F(ProductTest, OnlyTheSizeOfAnInstalledProductComesFromTheStateOfExactlyItsIndex)
{
    const TestPackage written(PackageWithProductStates());
    Package package(written.PackageManifestPath(), written.StateManifestPath(), root);
    // Without a state manifest the rows whose size stays the same would pass for the wrong reason,
    // so the test stops here in that case.
    ASSERT_NE(package.GetStateManifest(), nullptr);
    struct Case {
        const char* id;
        const char* language;
        // As the cache database left the product.
        bool installed;
        const char* directory;
        long long sizeBefore;
        // After FillProductInstalledSize.
        long long size;
        // Follows the installed flag and not a change of the size: zolva.stateless gets the log
        // line although its size stays 3.
        bool sizeLine;
    };
    // The sizes before the call are chosen to tell outcomes apart. zolva.removed goes from 4 to 9,
    // so the state's size replaces the old one instead of adding up to 13, and it does so although
    // that state says notinstalled. zolva.stateless starts at 3 rather than 0, so a reset would
    // show.
    const Case cases[] = {
        // The state says installed in /opt/zolva: the database does not.
        {"zolva.suite", "en-us", false, "", 0, 0, false},
        {"zolva.kept", "", true, "/cache/kept", 0, 12, true},
        {"zolva.removed", "", true, "/cache/removed", 4, 9, true},
        // No state: the size stands.
        {"zolva.stateless", "", true, "/cache/stateless", 3, 3, true},
        // Only a language-neutral state: not this product's.
        {"zolva.localized", "de-de", false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Product product(&package, EntryOf(package, c.id, c.language));
        product.SetIsInstalled(c.installed);
        product.SetInstallDir(c.directory);
        product.SetInstalledSize(c.sizeBefore);

        // Taken after the three setters, so only lines written by FillProductInstalledSize are
        // looked at.
        const qsizetype mark = Mark();
        package.FillProductInstalledSize(&product);

        EXPECT_EQ(product.GetIsInstalled(), c.installed);
        EXPECT_EQ(product.GetInstallDir(), c.directory);
        EXPECT_EQ(product.GetInstalledSize(), c.size);
        const QStringList lines = LevelSince(mark, "MESSAGE");
        EXPECT_EQ(lines.contains(QString("Update product '%1' installed size from state.json.").arg(c.id)), c.sizeLine);
    }
}

TEST_F(ProductTest, LinksComeFromTheEntryOfTheIdAndVersionInExactlyTheLanguage)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    const Package package(written.PackageManifestPath(), root);

    qsizetype mark = Mark();
    // Links are read from the package manifest, so a const package without any loaded content is
    // enough. The get-started link is still among them; sorting it out is left to the product's
    // view model.
    const QList<DataModel::LinkResource> links =
        package.GetProductLinks("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].GetId(), "gettingstarted");
    EXPECT_EQ(links[0].GetUrl(), "https://zolva.example/start");
    EXPECT_EQ(links[1].GetTitle(), "Release notes");
    EXPECT_EQ(links[1].GetUrl(), "https://zolva.example/notes");
    // A language the entry has no resource in: no links, no warning.
    EXPECT_TRUE(package.GetProductLinks("zolva.suite", Core::Version("2024.1"), "de-de").isEmpty());
    // A known product without a resource in the language is a normal answer and stays silent,
    // unlike the unknown id or version below, which warns.
    EXPECT_TRUE(LevelSince(mark, "WARNING").isEmpty());

    struct Case {
        const char* id;
        const char* version;
        const char* objectId;
    };
    // Each row differs from the existing entry in one part: another id, another version, and the
    // same id in other letter case. The last one shows that ids are compared case-sensitively.
    for (const Case& c : {Case{"zolva.none", "2024.1", "zolva.none,v=2024.1,l=en-us"},
                          Case{"zolva.suite", "2023.1", "zolva.suite,v=2023.1,l=en-us"},
                          Case{"Zolva.Suite", "2024.1", "Zolva.Suite,v=2024.1,l=en-us"}}) {
        SCOPED_TRACE(c.objectId);
        mark = Mark();
        EXPECT_TRUE(package.GetProductLinks(c.id, Core::Version(c.version), "en-us").isEmpty());
        // The warning spells out the index that was asked for, language included, and appears
        // exactly once per call.
        EXPECT_EQ(LevelSince(mark, "WARNING"),
                  QStringList{QString("No link resources found for '%1'.").arg(c.objectId)});
    }
}

} // namespace
