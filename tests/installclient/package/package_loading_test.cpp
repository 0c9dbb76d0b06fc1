// Loading a package's content manifests into component nodes: depth-first
// order, repeated listings, the failures that stop loading, and repeated
// loads that do not read unchanged content manifests again.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/manifest_wrapper.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace package_loading_test {

using namespace ZolvaInstaller;
using Core::Log;
using InstallClient::ComponentNode;
using InstallClient::Package;
using InstallClient::ThreadManifestReadCounters;
using Testing::InstallerPackageDescription;
using Testing::InstallerPackageVariant;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// Matching lines keep their log order and their repeats, so comparing the result with a full list
// also checks order and number. No match gives an empty list.
QStringList WithPrefix(const QStringList& lines, const QString& prefix)
{
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(prefix)) {
            found << line;
        }
    }
    return found;
}

// Every file below `root` but not below `inside`, with its size.
QStringList FilesOutside(const QString& root, const QString& inside)
{
    QStringList files;
    // Hidden and system entries are included so that a stray dot file or a broken link beside the
    // package shows up too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The added slash makes this a test for the folder itself: with `inside` as /t/pkg,
        // /t/pkg/a is left out but /t/pkg-copy/a is kept.
        if (!path.startsWith(inside + "/")) {
            // With the size in the entry, a file that grew or shrank counts as a difference. One
            // rewritten at the same length does not.
            files << path + " " + QString::number(QFileInfo(path).size());
        }
    }
    // QDirIterator promises no order, and two listings are compared element by element.
    files.sort();
    return files;
}

// The defaults fit the plain components. The product has to be asked for with its own version and
// language, "2024.1" and "en-us". Tests check the result for null before they use the node.
ComponentNode* NodeOf(const Package& package, const QString& id, const QString& version = "1.0",
                      const QString& language = QString())
{
    return package.GetNodePool()->FindObject(id, Core::Version(version), language);
}

class PackageLoadingTest : public Testing::WrittenPackageTest {};

TEST_F(PackageLoadingTest, NestedManifestsComeFirstAndTheirNamesResolveAgainstTheIncludingFolder)
{
    const TestPackage written(InstallerPackageDescription());
    Package package(written.PackageManifestPath(), root);
    // Taken after the constructor, so the differences below count only what LoadContent reads and
    // not what building the package read.
    const InstallClient::ManifestReadCounters before = ThreadManifestReadCounters();

    package.LoadContent();

    // The whole list is compared, so order and number count: the nested manifest's tools entry is
    // appended before the suite and the compiler, which the top manifest lists itself.
    EXPECT_EQ(WithPrefix(Logged(), "<LoadContent>: Append component"),
              (QStringList{"<LoadContent>: Append component 'zolva.tools,v=1.0' with manifest path '" +
                               written.ManifestPath("zolva.tools") + "'.",
                           "<LoadContent>: Append component 'zolva.suite,v=2024.1,l=en-us' with manifest path '" +
                               written.ManifestPath("zolva.suite") + "'.",
                           "<LoadContent>: Append component 'zolva.compiler,v=1.0' with manifest path '" +
                               written.ManifestPath("zolva.compiler") + "'."}));
    const QString top = written.ContentManifestPath("contentmanifest.json");
    const QString nested = written.ContentManifestPath("tools/contentmanifest.json");
    ComponentNode* tools = NodeOf(package, "zolva.tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetManifestFilePath(), written.ManifestPath("zolva.tools"));
    // The nested manifest lies in tools/, so its component path must begin with that folder and
    // not with the top manifest's.
    EXPECT_TRUE(tools->GetManifestFilePath().startsWith(QFileInfo(nested).absolutePath() + "/"));
    EXPECT_EQ(package.GetContentManifestPath(tools), nested);
    EXPECT_EQ(package.GetContentManifestPath(NodeOf(package, "zolva.suite", "2024.1", "en-us")), top);
    EXPECT_EQ(package.GetContentManifestPath(nullptr), QString());
    QStringList loaded = package.GetLoadedContentManifests();
    // The order of the reported manifests is not under test. After sorting, contentmanifest.json
    // stands before tools/contentmanifest.json, which is the order of the expected list.
    loaded.sort();
    EXPECT_EQ(loaded, (QStringList{top, nested}));
    EXPECT_EQ(package.GetNodePool()->GetCount(), 3);
    // Nodes read their own manifests only when a graph needs them.
    EXPECT_EQ(ThreadManifestReadCounters().unifiedPackageManifests, before.unifiedPackageManifests);
    // One read for the top manifest and one for the nested one.
    EXPECT_EQ(ThreadManifestReadCounters().contentManifests - before.contentManifests, 2);
    EXPECT_EQ(package.GetObjectId(), "zolva.suite.package,v=2024.1");
    EXPECT_EQ(package.GetLocation(), written.PackageFolder());
    // The size is asserted first because first() may not be called on an empty list. The suite
    // leads here although the tools node was the first one appended.
    ASSERT_EQ(package.GetPackages().size(), 3);
    EXPECT_EQ(package.GetPackages().first()->GetId(), "zolva.suite");
}

TEST_F(PackageLoadingTest, AComponentListedTwiceKeepsItsFirstListingAndRecordsTheLastManifest)
{
    TestPackageDescription description = InstallerPackageDescription();
    // Depth first, the nested manifest's listing of the compiler comes first.
    Testing::TestContentEntry again("zolva.compiler");
    // The name is relative to the manifest that lists it. Listed from tools/contentmanifest.json,
    // it becomes tools/elsewhere/manifest.json, which tells this listing apart from the top
    // manifest's.
    again.manifestFileName = "elsewhere/manifest.json";
    // contentManifests[0] is the top manifest and includes[0] the nested one, so the compiler is
    // now listed in both.
    description.contentManifests[0].includes[0].packages.append(again);
    Testing::TestContentManifest empty;
    empty.id = "zolva.content.empty";
    empty.fileName = "empty.json";
    // A second manifest beside the top one, with no packages of its own, so no node can name it as
    // its last listing.
    description.contentManifests.append(empty);
    const TestPackage written(description);
    Package package(written.PackageManifestPath(), root);

    package.LoadContent();

    ComponentNode* compiler = NodeOf(package, "zolva.compiler");
    ASSERT_NE(compiler, nullptr);
    // The two answers come from different listings: the node's path stays that of the nested
    // manifest met first, while the recorded content manifest is the top one met last.
    EXPECT_EQ(compiler->GetManifestFilePath(), written.ContentManifestPath("tools/elsewhere/manifest.json"));
    EXPECT_EQ(package.GetContentManifestPath(compiler), written.ContentManifestPath("contentmanifest.json"));
    EXPECT_EQ(package.GetNodePool()->GetCount(), 3);
    // One creation line means that the second listing found the existing node. The prefix stops
    // after the id, so a node made under another version would be counted as well.
    EXPECT_EQ(WithPrefix(Logged(), "No existing object in pool. Adding new with object id: 'zolva.compiler").size(), 1);
    // A manifest that is the last listing of no node is not reported.
    QStringList loaded = package.GetLoadedContentManifests();
    loaded.sort();
    EXPECT_EQ(loaded, (QStringList{written.ContentManifestPath("contentmanifest.json"),
                                   written.ContentManifestPath("tools/contentmanifest.json")}));
}

// One row of the failure table: how to damage a good description and which reason loading must
// then give.
struct SpoiltPackage {
    const char* name;
    std::function<void(TestPackageDescription&)> spoil;
    QString reason; // the whole reason, or its start when `prefixOnly`
    bool prefixOnly = false;
};

TEST_F(PackageLoadingTest, EachSpoiltPackageEndsLoadingWithItsReasonListedForTheUser)
{
    // The returned function replaces the whole description and keeps nothing set earlier. It holds
    // `which` by value because it outlives this call.
    const auto variant = [](InstallerPackageVariant which) {
        return [which](TestPackageDescription& description) { description = InstallerPackageDescription(which); };
    };
    const std::vector<SpoiltPackage> cases{
        {"entry without manifest.json", variant(InstallerPackageVariant::EntryWithoutManifest),
         "<LoadContent>: Missing manifest.json in package payloads in content manifest."},
        {"unsigned content manifest listed without checksum",
         [](TestPackageDescription& description) {
             // Both settings go off together: with neither a listed checksum nor a signature,
             // nothing vouches for the nested manifest, and the expected reason is the failed
             // signature check.
             description.contentManifests[0].includes[0].listChecksum = false;
             description.contentManifests[0].includes[0].sign = false;
         },
         "Failed to load manifest file.\nCannot validate digital signature of JSON document ", true},
        {"self-include", variant(InstallerPackageVariant::SelfInclude),
         "Content Manifest JSON includes itself: contentmanifest.json -> contentmanifest.json."},
        {"two manifests including each other",
         [](TestPackageDescription& description) {
             // Renaming the nested manifest puts it beside the top one, so its include of
             // contentmanifest.json leads back to the start. The reason names the whole chain,
             // ending with the repeated file.
             Testing::TestContentManifest& nested = description.contentManifests[0].includes[0];
             nested.fileName = "b.json";
             nested.includeFiles = {"contentmanifest.json"};
         },
         "Content Manifest JSON includes itself: contentmanifest.json -> b.json -> contentmanifest.json."},
        {"climbing component manifest name", variant(InstallerPackageVariant::ClimbingName),
         "Incorrect relative path: ../zolva.tools,v=1.0/manifest.json", true},
        {"absolute component manifest name",
         [](TestPackageDescription& description) {
             description.contentManifests[0].packages[1].manifestFileName = "/tmp/zolva-absolute/manifest.json";
         },
         "Incorrect relative path: /tmp/zolva-absolute/manifest.json", true},
    };
    for (const SpoiltPackage& spoilt : cases) {
        SCOPED_TRACE(spoilt.name);
        // Errors listed by an earlier case would otherwise remain and could satisfy the check for
        // this case's reason.
        Log::ClearUserInterfaceErrors();
        Testing::ServedFiles served;
        TestPackageDescription description = InstallerPackageDescription();
        spoilt.spoil(description);
        // Set after spoil(), because a variant case assigns a whole new description and would drop
        // an address set before it.
        description.downloadUrl = served.server.Url("/pkg");
        const TestPackage written(description);
        // Listed once the package is written and before anything loads, so a difference afterwards
        // can only come from loading.
        const QStringList outsideBefore = FilesOutside(written.Root(), written.PackageFolder());
        Package package(written.PackageManifestPath(), root);
        package.SetFileReceiver(&served.receiver);
        // The log runs on through all cases. Counting from this position leaves out the lines of
        // earlier ones.
        const qsizetype logStart = Logged().size();

        QString reason;
        try {
            package.LoadContent();
            // ADD_FAILURE does not leave the try block by itself. The reason then stays empty, so
            // the comparison below fails as well.
            ADD_FAILURE() << "loading did not fail";
        } catch (const Core::CoreException& exception) {
            reason = exception.GetReason();
        }

        if (spoilt.prefixOnly) {
            // Only part of the reason is fixed here. The rest is not compared but is printed when
            // the check fails.
            EXPECT_TRUE(reason.contains(spoilt.reason)) << reason.toStdString();
        } else {
            EXPECT_EQ(reason, spoilt.reason);
        }
        EXPECT_TRUE(Log::GetUserInterfaceErrors().contains(reason));
        // Every file was there already: nothing was fetched, nothing written
        // beside the package.
        EXPECT_EQ(served.RequestedTargets(), QStringList());
        EXPECT_EQ(FilesOutside(written.Root(), written.PackageFolder()), outsideBefore);
        // The walk stopped where the fault was found: the package manifest,
        // the two content manifests and at most one step back into the chain.
        EXPECT_LE(WithPrefix(Logged().mid(logStart), "Content recursive loading.").size(), 4);
    }
}

TEST_F(PackageLoadingTest, ALoadAgainReadsNoUnchangedManifestButGivesEveryNodeTheCurrentReceiver)
{
    Testing::ServedFiles served;
    TestPackageDescription description = InstallerPackageDescription();
    description.downloadUrl = served.server.Url("/pkg");
    const TestPackage written(description);
    Package package(written.PackageManifestPath(), root);
    package.LoadContent();
    // Both manifests have been read by now. The later checks compare with this total, so a further
    // read shows as reads + 1.
    const qint64 reads = ThreadManifestReadCounters().contentManifests;
    const QStringList created = WithPrefix(Logged(), "No existing object in pool.");
    // One line each for tools, suite and compiler. The list is compared again after the second
    // load to show that no node was made anew.
    ASSERT_EQ(created.size(), 3);
    ComponentNode* tools = NodeOf(package, "zolva.tools");
    const QString nested = package.GetContentManifestPath(tools);

    // The tools manifest went missing; only the receiver handed out by the
    // second load can bring it back.
    const QString toolsManifest = written.ManifestPath("zolva.tools");
    const QByteArray toolsBytes = Testing::ReadFile(toolsManifest);
    // The first load recorded this path without reading the file, so removing it now leaves the
    // node with nothing to read from disk.
    ASSERT_TRUE(QFile::remove(toolsManifest));
    // The served name is the download address's path plus the file's path relative to the package
    // folder: /pkg/tools/zolva.tools,v=1.0/manifest.json.
    served.server.Serve("/pkg/" + QDir(written.PackageFolder()).relativeFilePath(toolsManifest).toUtf8(), toolsBytes);
    package.SetFileReceiver(&served.receiver);
    package.LoadContent();

    EXPECT_EQ(ThreadManifestReadCounters().contentManifests, reads);
    EXPECT_EQ(WithPrefix(Logged(), "No existing object in pool."), created);
    EXPECT_EQ(package.GetNodePool()->GetCount(), 3);
    // The same pointer, not just an equal node: a caller that kept a node from the first load can
    // go on using it.
    EXPECT_EQ(NodeOf(package, "zolva.tools"), tools);
    EXPECT_EQ(package.GetContentManifestPath(tools), nested);
    EXPECT_EQ(tools->GetObjectId(), "zolva.tools,v=1.0");
    // Checked after the object id was asked for, so a fetch made on demand is included. Exactly
    // one file may have been requested, and neither content manifest.
    EXPECT_EQ(served.RequestedTargets(), (QStringList{"/pkg/tools/zolva.tools,v=1.0/manifest.json"}));

    // Written again (same bytes): read and checked again.
    Testing::WriteFileAt(nested, Testing::ReadFile(nested));
    package.LoadContent();
    // One read more, not two: the nested manifest is read again although its bytes are equal, and
    // the untouched top manifest is not.
    EXPECT_EQ(ThreadManifestReadCounters().contentManifests, reads + 1);

    // Changed: the listed checksum no longer matches, and loading says so.
    QFile file(nested);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // A trailing space leaves the JSON valid, so only the checksum can object to it. The file is
    // closed before loading so that the byte has reached the disk.
    file.write(" ");
    file.close();
    EXPECT_THROW(package.LoadContent(), Core::CoreException);
}

TEST_F(PackageLoadingTest, TenLoadsOfALargePackageReadEachContentManifestOnceAndNoComponentManifest)
{
    // 1,050 nodes: large enough that a load reading any component manifest
    // or a content manifest twice stands out in the counts, small enough to
    // end well within the time-out on a busy machine of two cores.
    const TestPackage written(Testing::LargeInstallerPackageDescription(50, 1000, 20));
    Package package(written.PackageManifestPath(), root);
    Log::CloseLogFile(false); // 10 x 1,000 registrations need no log
    const InstallClient::ManifestReadCounters before = ThreadManifestReadCounters();

    for (int load = 0; load < 10; ++load) {
        package.LoadContent();
    }

    // A load that read every manifest again would bring this to 10 x 21 = 210.
    EXPECT_EQ(ThreadManifestReadCounters().contentManifests - before.contentManifests, 21);
    EXPECT_EQ(ThreadManifestReadCounters().unifiedPackageManifests - before.unifiedPackageManifests, 0);
    // Still 1,050 after ten loads: repeated registrations find the existing nodes and do not add
    // to the pool.
    EXPECT_EQ(package.GetNodePool()->GetCount(), 1050);
    EXPECT_EQ(package.GetLoadedContentManifests().size(), 21);
}

} // namespace

} // namespace package_loading_test
