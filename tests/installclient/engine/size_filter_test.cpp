/*
 * Checks how the size filter turns a component graph into download, installation and per-folder
 * byte counts. A test describes its graph in a short text notation, fills in the manifests, and
 * then builds the dependencies and the selection. After that it adjusts single nodes, runs the
 * filter and reads the results from the nodes, the graph or the returned folder map. The filter
 * works through a pointer to the graph, so repeated runs write their results into the same nodes.
 * Real files in a temporary tree decide which payloads count as present, and block sizes come from
 * that tree's volume so that the expected values hold on different machines.
 */
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/filters/unpacked_files.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/utils/verified_files.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/manifest_reference.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/archive_builder.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::InstallMode;
using Testing::MemoryGraph;
using Testing::TempTree;

constexpr qint64 MiB = 1024 * 1024;

// The size is what the manifest declares and need not match a file on disk. Tests use the
// difference to make a file that is there count as missing.
DataModel::Payload MakePayload(const QString& name, qint64 size, bool cache = false)
{
    DataModel::Payload payload;
    payload.SetFileName(name);
    payload.SetSize(size);
    payload.SetCache(cache);
    return payload;
}

// A zip, tgz or cup payload's archive as a package carries it.
void WriteAtHand(const QString& path, const Testing::TestPayload& payload)
{
    QList<Testing::ArchiveMember> members;
    for (const Testing::TestFile& file : payload.files) {
        members.append({file.name, Testing::ArchiveMember::Kind::File, file.content, {}});
    }
    // The payload's kind picks the writer, not the file name. A cup is handed over whole because
    // its writer needs the folder mapping as well as the members.
    switch (payload.kind) {
    case Testing::PayloadKind::Zip:
        Testing::WriteArchive(path, "zip", "", members);
        break;
    case Testing::PayloadKind::Tgz:
        Testing::WriteArchive(path, "pax", "gzip", members);
        break;
    case Testing::PayloadKind::Cup:
        Testing::WriteCupArchive(path, payload);
        break;
    default:
        // FAIL returns from this helper alone: the calling test goes on, with the failure recorded
        // and no archive at the path.
        FAIL() << "not an archive";
    }
}

class SizeFilterTest : public Testing::LogLinesTest {
protected:
    // Gives the graph a test works on, with dependencies built and the root's selection applied.
    // Manifest values are set before this call, while changes to node state come after it, so that
    // the selection made here does not overwrite them.
    ComponentGraph Built(MemoryGraph& package)
    {
        ComponentGraph graph = package.Graph();
        // The edges have to be there first, because the selection spreads from the root to the
        // components it depends on.
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        return graph;
    }

    void InstallSize(MemoryGraph& package, const QString& name, qint64 size)
    {
        package.Manifest(name).SetInstallationDirectorySize(size);
    }

    // A filter with only a download folder (no caches, no package).
    SizeFilter Filter(ComponentGraph& graph, InstallMode mode = InstallMode::Install, const QString& download = {})
    {
        // The folder arguments are, in order, the installer's cache, the unified cache, the
        // download folder and the package folder, followed by the package's content files and its
        // manifest. The filter keeps the graph's address, so the caller's graph must outlive it.
        return SizeFilter(&graph, mode, {}, {}, download, {}, {}, nullptr);
    }

    // GoogleTest makes a new fixture object for each test, so files written by one test do not
    // count in another.
    TempTree tree;
};

// Sums over children count each selected node once, leave out what hangs
// only under a disabled node or an ignored or disabled edge, and never add
// an unselected child; the node's own sizes always count in its sums.
TEST_F(SizeFilterTest, SumsCountADiamondOnceAndLeaveOutDisabledAndIgnoredEdges)
{
    // D hangs under both A and B and forms the diamond. Z is reachable through X alone, so
    // disabling X must take Z out as well.
    MemoryGraph package("P(product): A req; B req; C rec; X req; Y req\n"
                        "A: D req\nB: D req\nX: Z req");
    // Each size is a different power of ten, so the digits of a sum tell which nodes are in it:
    // 10111 is P, A, B and D once each.
    const QMap<QString, qint64> sizes{{"P", 1}, {"A", 10}, {"B", 100}, {"C", 1000}, {"D", 10000},
                                      {"X", 100000}, {"Y", 1000000}, {"Z", 10000000}};
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        InstallSize(package, it.key(), it.value());
    }
    ComponentGraph graph = Built(package);
    package.Node("C")->selectionState = 0;
    package.Node("X")->SetDisableState(DisableState::disabledByPreRequisite, "t", "d");
    // The flag sits on the edge and not on the node, so Y itself stays enabled and is left out
    // merely because its one edge is ignored.
    for (ComponentEdge& edge : graph.root->children) {
        if (edge.node == package.Node("Y")) {
            edge.data->ignored = true;
        }
    }

    // Taken right before the run, so that the log checks below see this run's lines and not those
    // from building the graph.
    const qsizetype mark = Mark();
    Filter(graph).Execute();

    EXPECT_EQ(package.Node("A")->installationSizeOwnPlusChildren, 10 + 10000);
    EXPECT_EQ(package.Node("B")->installationSizeOwnPlusChildren, 100 + 10000);
    // Adding up the children's own totals would count D twice: 1 + 10010 + 10100 = 20111. The
    // expected 10111 shows that the sum goes over distinct nodes.
    EXPECT_EQ(graph.root->installationSizeOwnPlusChildren, 1 + 10 + 100 + 10000) << "D once, C unselected";
    EXPECT_EQ(package.Node("C")->installationSizeOwnPlusChildren, 1000) << "own sizes count unselected too";
    EXPECT_EQ(graph.installationSize, 1 + 10 + 100 + 10000);
    EXPECT_EQ(graph.downloadSize, 0);
    const QStringList logged = LinesSince(mark);
    // A missing log line shows that the node's sizes were not even computed. C is not in this
    // list, since its own sizes are computed although it is unselected.
    for (const QString skipped : {"X,v=1", "Y,v=1", "Z,v=1"}) {
        EXPECT_TRUE(logged.filter("Component " + skipped).isEmpty()) << qPrintable(skipped);
    }
    EXPECT_TRUE(logged.contains("MESSAGE <SizeFilter> Component D,v=1: downloadSize '0', downloadSizeOwnPlusChildren "
                                "'0', installationSizeOwn '10000', installationSizeOwnPlusChildren '10000'"))
        << qPrintable(logged.join('\n'));
    EXPECT_EQ(logged.filter("Component D,v=1").size(), 1) << "computed once per run";
    EXPECT_EQ(logged.last(), "MESSAGE <SizeFilter> Graph: downloadSize '0', installationSize '10111'");
}

// Where a payload is decides what it costs: in the download folder nothing,
// in the package a copy (installation size), nowhere a download; a cached
// payload also costs its copy in the unified cache unless it is there.
TEST_F(SizeFilterTest, APayloadCostsWhatIsMissingWhereItGoes)
{
    const QString payloadFolder = tree.MakeDir("payload");
    const QString download = tree.MakeDir("download");
    const QString unified = tree.MakeDir("unified");
    // The package's payload folder holds files directly, while the download folder and the unified
    // cache keep them in a subfolder for each component, here "A,v=1".
    tree.WriteFile("payload/inPackage.bin", "12345");
    tree.WriteFile("download/A,v=1/downloaded.bin", "123");
    tree.WriteFile("unified/A,v=1/cachedThere.bin", "1234567");
    // One byte on disk against 200 declared: the file has the right name but the wrong size, so it
    // counts as missing and the whole 200 are to be downloaded.
    tree.WriteFile("download/A,v=1/wrongSize.bin", "1");

    MemoryGraph package("P(product): A req");
    DataModel::UnifiedPackageManifest& manifest = package.Manifest("A");
    manifest.PushBackPayload(MakePayload("inPackage.bin", 5));
    manifest.PushBackPayload(MakePayload("downloaded.bin", 3));
    manifest.PushBackPayload(MakePayload("nowhere.bin", 40));
    manifest.PushBackPayload(MakePayload("wrongSize.bin", 200));
    manifest.PushBackPayload(MakePayload("cachedThere.bin", 7, true));
    manifest.PushBackPayload(MakePayload("cachedNowhere.bin", 9000, true));
    InstallSize(package, "A", 100000);
    ComponentGraph graph = Built(package);
    package.Node("A")->metaVariables->SetVariable(Core::payloadVariableName, payloadFolder);

    struct Case {
        InstallMode mode;
        qint64 installation;
    };
    for (const Case& c : {Case{InstallMode::Install, 100000 + 5 + 9000}, Case{InstallMode::Remove, 5 + 9000}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A new filter for each mode starts without kept sizes. Installing gives 100000 + 5 for
        // the copy from the package + 9000 for the copy in the unified cache; removing drops the
        // 100000.
        SizeFilter(&graph, c.mode, {}, unified, download, {}, {}, nullptr).Execute();
        ComponentNode* a = package.Node("A");
        // The sum is 9247. cachedThere.bin adds its 7 because a copy in the unified cache saves
        // the second copy, not the download: the file is neither in the download folder nor in the
        // package.
        EXPECT_EQ(a->downloadSize, 40 + 200 + 7 + 9000);
        EXPECT_EQ(a->installationSizeOwn, c.installation) << "remove mode leaves out the install size";
        EXPECT_EQ(graph.downloadSize, a->downloadSize);
    }
}

// The size a state manifest records is what the installation occupies, the
// same for a run that finds the copies of a killed one in the caches (or a
// later run that loads the product from the installer's cache, without the
// package's payloads) as for an uninterrupted one; only the space still
// needed shrinks. Every payload stays in the download folder once the run
// is over, copied from the package or downloaded.
TEST_F(SizeFilterTest, TheInstalledSizeDoesNotDependOnWhatTheCachesHold)
{
    const QString payloadFolder = tree.MakeDir("payload");
    const QString download = tree.MakeDir("download");
    const QString unified = tree.MakeDir("unified");
    tree.WriteFile("payload/inPackage.bin", "12345");

    MemoryGraph package("P(product): A req");
    DataModel::UnifiedPackageManifest& manifest = package.Manifest("A");
    manifest.PushBackPayload(MakePayload("inPackage.bin", 5));
    // This payload is in no folder yet, so it will be downloaded and then copied to the unified
    // cache, and takes 70 bytes in each place.
    manifest.PushBackPayload(MakePayload("cached.bin", 70, true));
    InstallSize(package, "A", 100000);
    InstallSize(package, "P", 3);
    ComponentGraph graph = Built(package);
    package.Node("A")->metaVariables->SetVariable(Core::payloadVariableName, payloadFolder);
    ComponentNode* a = package.Node("A");

    SizeFilter(&graph, InstallMode::Install, {}, unified, download, {}, {}, nullptr).Execute();
    // This counts the space still needed apart from downloads: the installation, the package
    // file's copy and the unified cache's copy, 100075 in all.
    EXPECT_EQ(a->installationSizeOwn, 100000 + 5 + 70);
    // 100145 is the space needed above plus another 70, as the installed size also includes the
    // downloaded file itself.
    const qint64 uninterrupted = 100000 + 5 + 70 + 70;
    EXPECT_EQ(a->installedSizeOwn, uninterrupted) << "the downloaded payload lies in the download folder too";
    EXPECT_EQ(graph.root->installedSizeOwnPlusChildren, 3 + uninterrupted);

    // What a killed run had copied already.
    tree.WriteFile("download/A,v=1/inPackage.bin", "12345");
    // Both copies have exactly their declared sizes, 5 and 70 bytes; otherwise they would count as
    // missing and the space needed would not shrink.
    tree.WriteFile("unified/A,v=1/cached.bin", QByteArray(70, 'c'));
    for (const InstallMode mode : {InstallMode::Install, InstallMode::Repair, InstallMode::Modify}) {
        SCOPED_TRACE(static_cast<int>(mode));
        SizeFilter(&graph, mode, {}, unified, download, {}, {}, nullptr).Execute();
        // It falls from 100075 to 100000, since both copies are found. cached.bin is still missing
        // from the download folder, but that is a matter of the download size.
        EXPECT_EQ(a->installationSizeOwn, 100000) << "only the installation itself is still needed";
        EXPECT_EQ(a->installedSizeOwn, uninterrupted);
        EXPECT_EQ(graph.root->installedSizeOwnPlusChildren, 3 + uninterrupted);
    }

    // A later run from the installer's cache: the package's payload folder
    // is not there.
    tree.WriteFile("download/A,v=1/cached.bin", QByteArray(70, 'c'));
    // Asserted, because with the file still in the package the last run would not test a missing
    // payload folder. Both payloads now lie in the download folder, which has to be enough to
    // reach the same installed size.
    ASSERT_TRUE(QFile::remove(payloadFolder + "/inPackage.bin"));
    SizeFilter(&graph, InstallMode::Repair, {}, unified, download, {}, {}, nullptr).Execute();
    EXPECT_EQ(a->installedSizeOwn, uninterrupted);
}

// The four combinations of selected and installed are spread over the components: P and A are
// selected and not installed, B is both, C is installed but unselected, and D is neither. Equal
// sizes everywhere make each result a count of components.
TEST_F(SizeFilterTest, FolderCountingFollowsSelectionAndInstallationAndReservesLogSpace)
{
    MemoryGraph package("P(product): A req; B rec; C rec; D rec");
    for (const QString name : {"P", "A", "B", "C", "D"}) {
        package.Manifest(name).PushBackPayload(MakePayload(name + ".bin", 7));
        InstallSize(package, name, 1000);
    }
    ComponentGraph graph = Built(package);
    const QString install = tree.Join("install");
    const QString download = tree.Join("download");
    for (const QString name : {"P", "A", "B", "C", "D"}) {
        package.Node(name)->metaVariables->SetVariable(Core::installDirVariableName, install);
    }
    package.Node("B")->installationState = DataModel::InstallationState::installed; // selected, installed
    package.Node("C")->installationState = DataModel::InstallationState::installed;
    package.Node("C")->selectionState = 0; // installed, to be removed
    package.Node("D")->selectionState = 0; // neither

    // Modify mode lets one run both add and remove: newly selected components add their size, and
    // installed ones that lost their selection give it back.
    SizeFilter filter = Filter(graph, InstallMode::Modify, download);
    // Execute is not called first, so this call must also fill the graph's totals, which the last
    // check of the test reads.
    const QHash<QString, qint64> folders = filter.GetInstallationDirectoriesSizes();

    EXPECT_EQ(folders.value(install), 1000 + 1000 - 1000) << "P and A add, B is there, C is freed";
    // Each file takes whole blocks of its volume.
    const qint64 block = QStorageInfo(tree.Path()).blockSize();
    // Six blocks in all: each 7-byte payload is rounded up to one, the package folders of P and A
    // take one each, and the download folder takes the last.
    EXPECT_EQ(folders.value(download), 3 * block + 2 * block + block)
        << "P, A and B download a file each, C and D none; P and A make their package folders there, each with "
           "the record of what the run puts in it, and the download folder is made with its own";
    const QString logFolder = QFileInfo(logPath).absolutePath();
    // The log folder gets a fixed 20 MiB plus 2 MiB for each component the run deals with: 20 + 4
    // * 2 = 28 MiB. D is neither installed nor selected and adds nothing.
    EXPECT_EQ(folders.value(logFolder), 20971520 + 4 * 2097152) << "P, A, B selected and C installed";
    // Exactly the install, download and log folders, so no entry appears for a cache or package
    // folder that was left empty.
    EXPECT_EQ(folders.size(), 3);
    EXPECT_EQ(graph.installationSize, 1000 + 1000 - 1000);
}

// A zip, tgz or cup component that declares no installation size still
// needs room for what it unpacks: with its archive at hand, each file its
// headers (a cup: its file list) name in whole blocks of the folder's
// volume; still to download, a zip or tgz archive's own bytes. The sizes
// shown stay as the manifests declare them.
TEST_F(SizeFilterTest, AnArchiveWithoutADeclaredSizeNeedsRoomForWhatItUnpacksInWholeBlocks)
{
    Testing::TrustTestRoot(); // the cup's file list is signed by the test PKI
    const qint64 block = QStorageInfo(tree.Path()).blockSize();
    // The file contents and expected values below are built from the block size, so the test
    // cannot go on with zero or the negative value Qt gives for an unknown one.
    ASSERT_GT(block, 0);
    const QString install = tree.Join("install");
    const QString plugins = tree.Join("plugins");
    using Testing::TestFile;
    using Testing::TestPayload;
    // Ten bytes, nothing and a block and one: one, none and two blocks.
    const QList<TestFile> files = {{"bin/tool", QByteArray(10, 'x')},
                                   {"share/empty", {}},
                                   {"share/large", QByteArray(block + 1, 'y')}};
    TestFile unlisted{"lib/extra", QByteArray(5, 'z')};
    TestFile missing{"lib/missing", QByteArray(7, 'm')};
    // The cup's file list still names this file but its archive lacks it, which sets apart
    // counting the list from counting what can be unpacked.
    missing.inArchive = false;
    // Two root folders map to two targets. Under "root" lie 10 bytes and a block plus one byte, so
    // three blocks go to the install folder; under "lib" the 5-byte file takes one block in the
    // plugins folder.
    const TestPayload cup =
        TestPayload::Cup("plugins.cup",
                         {{"root/" + files[0].name, files[0].content}, {"root/" + files[2].name, files[2].content},
                          {"lib/" + unlisted.name, unlisted.content}, missing},
                         {{"root", "[InstallDir]"}, {"lib", plugins}});
    // Without an archive at hand, the component declares two payloads to download, of 300 and 4000
    // bytes, which take one block each where blocks are 4096 bytes. A declared size replaces the
    // count and is not rounded: 50 stays 50.
    const struct {
        const char* what;
        DataModel::ManifestType type;
        std::optional<TestPayload> atHand; // in the package's payload folder
        qint64 declared;
        bool selected;
        qint64 installBytes;
        qint64 pluginsBytes;
    } cases[] = {
        {"zip to download", DataModel::ManifestType::zip, std::nullopt, 0, true, 2 * block, 0},
        {"tgz to download", DataModel::ManifestType::tgz, std::nullopt, 0, true, 2 * block, 0},
        {"cup to download: its file list is inside", DataModel::ManifestType::cup, std::nullopt, 0, true, 0, 0},
        {"zip in the package", DataModel::ManifestType::zip, TestPayload::Zip("one.zip", files), 0, true, 3 * block, 0},
        {"tgz in the package", DataModel::ManifestType::tgz, TestPayload::Tgz("one.zip", files), 0, true, 3 * block, 0},
        // The listed files in their mapped folders; a listed file the
        // archive lacks counts nothing.
        {"cup in the package", DataModel::ManifestType::cup, cup, 0, true, 3 * block, block},
        {"zip with a declared size", DataModel::ManifestType::zip, TestPayload::Zip("one.zip", files), 50, true, 50, 0},
        {"an executable installs elsewhere", DataModel::ManifestType::exe, std::nullopt, 0, true, 0, 0},
        {"not selected", DataModel::ManifestType::zip, TestPayload::Zip("one.zip", files), 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryGraph package("P(product): A rec");
        DataModel::UnifiedPackageManifest& manifest = package.Manifest("A");
        manifest.SetType(c.type);
        // The case's index, found by pointer difference, names a folder of its own, so an archive
        // from an earlier case is not found by a later one. This needs the loop variable to be a
        // reference into the array.
        const QString payloads = tree.MakeDir(QString("payloads-%1").arg(&c - cases));
        qint64 copied = 0; // a payload in the package is copied to the download folder
        if (c.atHand) {
            const QString path = QDir(payloads).filePath(c.atHand->fileName);
            WriteAtHand(path, *c.atHand);
            copied = QFileInfo(path).size();
            // The declared size is the archive's real length. The tgz case is also called one.zip,
            // so the file name cannot be what tells the format.
            manifest.PushBackPayload(MakePayload(c.atHand->fileName, copied));
        } else {
            manifest.PushBackPayload(MakePayload("one.zip", 300));
            manifest.PushBackPayload(MakePayload("two.zip", 4000));
        }
        // Zero stands for no declared size and is what makes the filter look into the archive.
        InstallSize(package, "A", c.declared);
        ComponentGraph graph = Built(package);
        package.Node("A")->selectionState = c.selected ? 1 : 0;
        for (const char* node : {"A", "P"}) {
            package.Node(node)->metaVariables->SetVariable(Core::installDirVariableName, install);
            package.Node(node)->metaVariables->SetVariable(Core::payloadVariableName, payloads);
        }

        SizeFilter filter = Filter(graph, InstallMode::Install, tree.Join("download"));
        const QHash<QString, qint64> folders = filter.GetInstallationDirectoriesSizes();
        EXPECT_EQ(folders.value(install), c.installBytes);
        // On a mismatch the log's warnings are printed, which can tell why an archive was not
        // read.
        EXPECT_EQ(folders.value(plugins), c.pluginsBytes) << LevelSince(0, "WARNING").join('\n').toStdString();
        // The blocks reserved for unpacking appear in the folder sums and not here. The copy to
        // the download folder is in the node's own size even for the unselected case, whose
        // install folder gets nothing.
        EXPECT_EQ(package.Node("A")->installationSizeOwn, c.declared + copied) << "shown as declared";
    }
}

// The archives the count reads are checked against their checksums on the
// way, so that the payload check after the free disk space check finds the
// answer for each unchanged file; one that does not match is not taken for
// checked, and an archive still to download is not looked at.
TEST_F(SizeFilterTest, TheArchivesItReadsAreCheckedOnTheWay)
{
    using Core::Utils::VerifiedFiles;
    VerifiedFiles::Enable(true, std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
    // The switch is static and outlives the test. The guard turns it off also when an ASSERT
    // returns early, so later tests do not run with it on.
    const auto off = qScopeGuard([] { VerifiedFiles::Enable(false); });
    const QString payloads = tree.MakeDir("payloads");
    const QList<Testing::TestFile> files = {{"bin/tool", QByteArray(10, 'x')}, {"share/doc", QByteArray(99, 'y')}};
    const struct {
        const char* component;
        DataModel::ManifestType type;
        Testing::TestPayload archive;
        bool rightChecksum;
    } cases[] = {
        {"A", DataModel::ManifestType::tgz, Testing::TestPayload::Tgz("a.tgz", files), true},
        {"B", DataModel::ManifestType::zip, Testing::TestPayload::Zip("b.zip", files), true},
        {"C", DataModel::ManifestType::tgz, Testing::TestPayload::Tgz("c.tgz", files), false},
    };
    MemoryGraph package("P(product): A rec; B rec; C rec; D rec");
    QHash<QString, QString> digests;
    for (const auto& c : cases) {
        const QString path = QDir(payloads).filePath(c.archive.fileName);
        WriteAtHand(path, c.archive);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        // The wrong digest differs in its first four hex digits and keeps its length, so it is
        // well formed and fails on comparison. The copy is needed because replace changes the
        // string in place.
        digests.insert(path, c.rightChecksum ? digest : QString(digest).replace(0, 4, "0000"));
        // The size is right for all three archives, so C differs from the others by its checksum
        // and cannot be turned down for its size.
        DataModel::Payload payload = MakePayload(c.archive.fileName, QFileInfo(path).size());
        DataModel::CheckSum checksum;
        checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
        checksum.SetValue(digests.value(path));
        payload.PushBackCheckSum(checksum);
        package.Manifest(c.component).SetType(c.type);
        package.Manifest(c.component).PushBackPayload(payload);
    }
    // Still to download: nothing at hand to check.
    package.Manifest("D").SetType(DataModel::ManifestType::zip);
    package.Manifest("D").PushBackPayload(MakePayload("d.zip", 300));
    ComponentGraph graph = Built(package);
    for (const char* node : {"A", "B", "C", "D", "P"}) {
        package.Node(node)->metaVariables->SetVariable(Core::installDirVariableName, tree.Join("install"));
        package.Node(node)->metaVariables->SetVariable(Core::payloadVariableName, payloads);
    }

    // The returned sizes do not matter here; what counts is what reading the archives leaves
    // behind in VerifiedFiles.
    Filter(graph, InstallMode::Install, tree.Join("download")).GetInstallationDirectoriesSizes();

    for (const auto& c : cases) {
        const QString path = QDir(payloads).filePath(c.archive.fileName);
        // The lookup uses the same digest as the manifest. For C that is the altered one, so the
        // answer must be no although the file itself was read.
        EXPECT_EQ(VerifiedFiles::IsKnownGood(path, Core::ChecksumAlgorithm::Sha256, digests.value(path)),
                  c.rightChecksum)
            << c.component;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(payloads).filePath("d.zip")));
}

// Rounding applies to each file before adding: sizes 1, 4096 and 4097 take 1 + 1 + 2 = 4 blocks of
// 4096, while rounding their total of 8194 would give 3. Zero and negative sizes take nothing, and
// a block size of 0 falls back to 4096.
TEST(BlocksTakenTest, EachFileWithDataTakesWholeBlocksAndTheSumSaturates)
{
    // The limit cases would overflow. Half of it is 2^62 - 1, which rounds up to 2^62; two of
    // those make 2^63, one more than fits, so the result stays at the limit.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const struct {
        QList<qint64> sizes;
        qint64 blockSize;
        qint64 taken;
    } cases[] = {
        {{}, 4096, 0},
        {{0, 0}, 4096, 0},
        {{1, 4096, 4097}, 4096, 4 * 4096},
        {{1, 512}, 512, 2 * 512},
        {{10}, 0, 4096}, // a volume that tells no block size
        {{largest}, 4096, largest},
        {{largest / 2, largest / 2}, 4096, largest},
        {{-5, 3}, 4096, 4096},
    };
    for (const auto& c : cases) {
        QStringList sizes;
        for (const qint64 size : c.sizes) {
            sizes << QString::number(size);
        }
        SCOPED_TRACE(QString("%1 in blocks of %2").arg(sizes.join(' ')).arg(c.blockSize).toStdString());
        EXPECT_EQ(BlocksTaken(c.sizes, c.blockSize), c.taken);
    }
}

// The size of an additional directory belongs to the component whether or not its path can be
// resolved, so plain totals work with an unknown variable; resolving is left to the per-folder
// count.
TEST_F(SizeFilterTest, AFolderThatCannotBeResolvedFailsOnlyWhenFoldersAreCounted)
{
    MemoryGraph package("P(product): A req");
    package.Manifest("A").PushBackAdditionalDirectorySize(DataModel::InstallationSize("[NoSuchVariable]/x", 5));
    ComponentGraph graph = Built(package);
    SizeFilter filter = Filter(graph);
    // Adds the 5 bytes without looking at the path. The same filter is then asked for folders, so
    // a successful run beforehand must not hide the error.
    filter.Execute();
    EXPECT_EQ(package.Node("A")->installationSizeOwn, 5);
    try {
        filter.GetInstallationDirectoriesSizes();
        // Reached when nothing was thrown. An exception of another type is not caught here and
        // makes GoogleTest fail the test.
        ADD_FAILURE() << "no exception";
    } catch (const Core::CoreException& exception) {
        EXPECT_EQ(exception.GetReason(), "Can't resolve installation path: [NoSuchVariable]/x");
    }
}

// A kept filter computes a node's own sizes once; a new download folder or
// mode makes them count again.
TEST_F(SizeFilterTest, AKeptFilterCountsAfreshOnlyAfterItsModeOrDownloadFolderChanges)
{
    const QString first = tree.MakeDir("first");
    const QString second = tree.MakeDir("second");
    MemoryGraph package("P(product): A req");
    package.Manifest("A").PushBackPayload(MakePayload("a.bin", 4));
    InstallSize(package, "A", 50);
    ComponentGraph graph = Built(package);
    SizeFilter filter = Filter(graph, InstallMode::Install, first);
    filter.Execute();
    ASSERT_EQ(package.Node("A")->downloadSize, 4);

    // The payload appears after the first run. A recount would give 0, so the 4 expected next
    // shows that the kept value was used.
    tree.WriteFile("first/A,v=1/a.bin", "1234");
    filter.Execute();
    EXPECT_EQ(package.Node("A")->downloadSize, 4) << "own sizes are kept";
    package.Node("A")->selectionState = 0;
    filter.Execute();
    EXPECT_EQ(graph.downloadSize, 0) << "totals follow the selection";
    package.Node("A")->selectionState = 1;

    filter.SetDownloadFolder(first);
    filter.Execute();
    EXPECT_EQ(package.Node("A")->downloadSize, 4) << "the same folder changes nothing";
    // Going to another folder and back drops the kept sizes although the folder ends up the same:
    // each setter call compares with the current value, and a real change is not undone by the
    // next one.
    filter.SetDownloadFolder(second);
    filter.SetDownloadFolder(first);
    filter.Execute();
    EXPECT_EQ(package.Node("A")->downloadSize, 0) << "counted afresh: the payload is there now";

    // The payload is in the download folder by now and removing leaves out the 50 bytes of the
    // installation, so nothing remains.
    filter.SetInstallMode(InstallMode::Remove);
    filter.Execute();
    EXPECT_EQ(package.Node("A")->installationSizeOwn, 0) << "counted afresh for remove";
    filter.SetInstallMode(InstallMode::Install);
    filter.Execute();
    EXPECT_EQ(package.Node("A")->installationSizeOwn, 50);
}

// In download mode the package's bootstrapper is added to the graph's total. With several includes
// of that type the last one counts, not their sum: 222, not 333 from 111 + 222.
TEST_F(SizeFilterTest, DownloadModeAddsTheLastBootstrapperOncePerMode)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = Built(package);
    DataModel::PackageManifest manifest;
    for (qint64 size : {111, 222}) {
        auto include = std::make_shared<DataModel::ManifestReference>();
        include->SetType(DataModel::ManifestType::bootstrapper);
        include->PushBackPayload(MakePayload(QString("boot%1").arg(size), size));
        manifest.PushBackInclude(include);
    }
    // A null entry at the very end must be skipped, and must not be taken for the last
    // bootstrapper.
    manifest.PushBackInclude(nullptr);
    SizeFilter filter(&graph, InstallMode::Download, {}, {}, {}, {}, {}, &manifest);
    filter.Execute();
    EXPECT_EQ(graph.downloadSize, 222);
    // Added behind the null entry while the filter is kept, so the next run shows whether the
    // earlier lookup is used again.
    manifest.PushBackInclude([] {
        auto later = std::make_shared<DataModel::ManifestReference>();
        later->SetType(DataModel::ManifestType::bootstrapper);
        later->PushBackPayload(MakePayload("boot333", 333));
        return later;
    }());
    filter.Execute();
    EXPECT_EQ(graph.downloadSize, 222) << "looked up once per mode";
    // Leaving download mode and coming back drops the kept lookup, so the new last bootstrapper is
    // found and replaces the 222.
    filter.SetInstallMode(InstallMode::Install);
    filter.SetInstallMode(InstallMode::Download);
    filter.Execute();
    EXPECT_EQ(graph.downloadSize, 333);
    SizeFilter(&graph, InstallMode::Install, {}, {}, {}, {}, {}, &manifest).Execute();
    EXPECT_EQ(graph.downloadSize, 0) << "only download mode adds it";
}

// The installer's cache receives the package manifest, its signature, the content files and the
// payloads marked for caching. Its need is a matter of the whole graph: it goes into the graph's
// total and the cache folder's entry, and not into a node's sizes.
TEST_F(SizeFilterTest, TheInstallerCacheNeedsTheMissingPackageFilesAndCachedPayloadsOfTheWholePool)
{
    const QString packageFolder = tree.MakeDir("package");
    tree.WriteFile("package/" + Core::packageManifestFileName, QByteArray(300, 'p'));
    tree.WriteFile("package/" + Core::packageManifestFileName + ".sig", QByteArray(20, 's'));
    const QString content = tree.WriteFile("package/sub/content.json", QByteArray(40, 'c'));
    const QString cache = tree.MakeDir("cache");
    // Same relative path and same length as in the package, so these 40 bytes cost nothing more.
    tree.WriteFile("cache/sub/content.json", QByteArray(40, 'c')); // already copied

    // Loose is no dependency of P, so it is not reached from the root, yet its cached payload
    // still counts for the cache.
    MemoryGraph package("P(product): A req\nLoose");
    package.Manifest("A").PushBackPayload(MakePayload("a.bin", 5000, true));
    package.Manifest("A").PushBackPayload(MakePayload("notCached.bin", 7));
    package.Manifest("Loose").PushBackPayload(MakePayload("l.bin", 60000, true)); // in the pool, not the graph
    ComponentGraph graph = Built(package);

    SizeFilter filter(&graph, InstallMode::Install, cache, {}, {}, packageFolder, {content}, nullptr);
    filter.Execute();
    // 65320 in all. The 40 bytes already copied and the 7 of the payload not marked for caching
    // are left out.
    EXPECT_EQ(graph.installationSize, 300 + 20 + 5000 + 60000);
    EXPECT_EQ(package.Node("A")->installationSizeOwn, 0) << "cache copies are not the node's own";

    const QHash<QString, qint64> folders = filter.GetInstallationDirectoriesSizes();
    // With blocks of 4096 bytes this is 1 + 1 + 2 + 15 = 19 blocks, or 77824 bytes, more than the
    // plain 65320 in the graph's total.
    EXPECT_EQ(folders.value(cache), BlocksTaken({300, 20, 5000, 60000}, QStorageInfo(cache).blockSize()))
        << "each copy takes whole blocks there";

    // The same package and payloads with an empty cache path: there is nowhere to copy to, so the
    // need is zero and the folder map gets no entry under an empty name.
    SizeFilter withoutCache(&graph, InstallMode::Install, {}, {}, {}, packageFolder, {content}, nullptr);
    EXPECT_FALSE(withoutCache.GetInstallationDirectoriesSizes().contains(QString())) << "no entry for no folder";
    EXPECT_EQ(withoutCache.UpdateInstallerCacheSize(false), 0);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
