// Product graphs built by a package: the product lookup, the signal, the
// graph file, mutually exclusive peers, pre-download files and a missing
// required dependency.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/package/i_file_receiver.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QFileInfo>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ComponentNode;
using InstallClient::FileReceiveInfo;
using InstallClient::Package;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// Answers every request as told and keeps the lists it was given.
class ScriptedReceiver final : public InstallClient::IFileReceiver {
public:
    // Single file requests succeed without being recorded; the tests look only at the lists.
    bool ReceiveFile(const QString&, const QString&, const QList<DataModel::CheckSum>&, qint64) override
    {
        return true;
    }
    bool ReceiveFiles(const std::list<FileReceiveInfo>& files) override
    {
        // The list is copied before the answer is given, so a request that is told to fail can
        // still be examined afterwards.
        lists.push_back(files);
        return answer;
    }
    // The folder is returned unchanged, so the local paths stay those of the written package.
    QString FetchFolderFor(const QString& folder) override { return folder; }

    // Must be set before the graph is built, because ReceiveFiles is called during
    // CreateProductGraph.
    bool answer = true;
    std::vector<std::list<FileReceiveInfo>> lists;
};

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

// The suite's compiler and tools in one mutually exclusive group; the
// compiler's payload is received before installing when `preDownload`.
TestPackageDescription ExclusivePair(bool preDownload)
{
    TestPackageDescription description = Testing::InstallerPackageDescription();
    for (Testing::TestUnifiedPackage& package : description.packages) {
        // The suite stays outside the group; the other packages of the description join it. The
        // inserted value brings its own quotation marks, which makes it a JSON string.
        if (package.id != "zolva.suite") {
            package.extraMembers.insert("mutuallyExclusiveGroup", "\"toolchain\"");
        }
        // The flag goes on the first payload, so the compiler's description needs at least one.
        if (package.id == "zolva.compiler") {
            package.payloads.first().preDownload = preDownload;
        }
    }
    return description;
}

class PackageGraphTest : public Testing::WrittenPackageTest {
protected:
    // Gives null when the receiver refuses the pre-download files, and lets the exception for a
    // missing required dependency through to the test.
    std::unique_ptr<InstallClient::ComponentGraph> BuildSuite(Package& package)
    {
        return package.CreateProductGraph("zolva.suite", Core::Version("2024.1"), "en-us");
    }
};

TEST_F(PackageGraphTest, AnIndexWithoutNodeGivesNoGraphNoLineAndNoSignal)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    Package package(written.PackageManifestPath(), root);
    package.LoadContent();
    QSignalSpy started(&package, &Package::ProductDataLoadingStarted);
    // Taken after LoadContent, so that only lines written by the lookups below would make a
    // difference.
    const QStringList logged = Logged();

    // Each lookup misses for a different reason: the language, then the version, then the id.
    EXPECT_EQ(package.CreateProductGraph("zolva.suite", Core::Version("2024.1"), "de-de"), nullptr);
    EXPECT_EQ(package.CreateProductGraph("zolva.suite", Core::Version("2024.2"), "en-us"), nullptr);
    EXPECT_EQ(package.CreateProductGraph("zolva.absent", Core::Version("1.0"), QString()), nullptr);

    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(Logged(), logged);
}

TEST_F(PackageGraphTest, AProductGraphSignalsOnceWritesItsFileAndPairsTheGroupOnce)
{
    const TestPackage written(ExclusivePair(false));
    Package package(written.PackageManifestPath(), root);
    package.LoadContent();
    QSignalSpy started(&package, &Package::ProductDataLoadingStarted);

    const auto graph = BuildSuite(package);

    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(started.count(), 1);
    // The pointers are compared: the graph's root is the node held by the pool, not a copy of it.
    EXPECT_EQ(graph->root, package.GetNodePool()->FindObject("zolva.suite", Core::Version("2024.1"), "en-us"));
    EXPECT_EQ(graph->root->children.size(), 2);
    // The graph file is placed beside the main log and named after the product's id, version and
    // language.
    EXPECT_TRUE(QFileInfo(QFileInfo(logPath).absolutePath() + "/zolva.suite,v=2024.1,l=en-us.dot").isFile());
    EXPECT_TRUE(Logged().contains("Create product graph id 'zolva.suite', version '2024.1', language 'en-us'."))
        << Logged().filter("Create product graph").join('\n').toStdString();
    // No receiver: no pre-download pass.
    EXPECT_TRUE(WithPrefix(Logged(), "Dump for pre-download files:").isEmpty());

    ComponentNode* compiler = package.GetNodePool()->FindObject("zolva.compiler", Core::Version("1.0"), QString());
    ComponentNode* tools = package.GetNodePool()->FindObject("zolva.tools", Core::Version("1.0"), QString());
    // Comparing whole lists makes a repeated entry fail too: {tools, tools} is not equal to
    // {tools}.
    const auto expectPaired = [&] {
        EXPECT_EQ(compiler->mutuallyExclusiveNodes, QList<ComponentNode*>{tools});
        EXPECT_EQ(tools->mutuallyExclusiveNodes, QList<ComponentNode*>{compiler});
    };
    expectPaired();

    // Every product graph load runs LoadContent again, then builds.
    package.LoadContent();
    const auto second = BuildSuite(package);
    ASSERT_NE(second, nullptr);
    // The spy counts on from the first build, so two means one signal for each graph.
    EXPECT_EQ(started.count(), 2);
    // The pool's nodes already carried their pairing from the first build; building again must
    // leave one entry on each side.
    expectPaired();
}

TEST_F(PackageGraphTest, WithAReceiverThePreDownloadFilesOfTheReachedNodesAreReceivedFirst)
{
    struct Case {
        const char* name;
        bool preDownload;
        bool answer;
    };
    // Only the last case refuses. The first shows that an empty list is handed over as well, and
    // the other two differ solely in the receiver's answer.
    for (const Case& c : {Case{"nothing marked", false, true}, Case{"compiler payload marked", true, true},
                          Case{"receiving fails", true, false}}) {
        SCOPED_TRACE(c.name);
        const TestPackage written(ExclusivePair(c.preDownload));
        Package package(written.PackageManifestPath(), root);
        ScriptedReceiver receiver;
        receiver.answer = c.answer;
        package.SetFileReceiver(&receiver);
        package.LoadContent();
        // The log may already hold lines of earlier cases, so the dump is searched only from here
        // on.
        const qsizetype logStart = Logged().size();

        const auto graph = BuildSuite(package);

        // A refusal by the receiver yields no graph; an empty request that is answered with true
        // does not stand in the way.
        EXPECT_EQ(graph != nullptr, c.answer);
        // The files arrive in one call, even when there is nothing to receive.
        ASSERT_EQ(receiver.lists.size(), 1u);
        const std::list<FileReceiveInfo>& files = receiver.lists.front();
        // Picks the heading and the entry lines, which start with a quotation mark, and passes
        // over the rest of the log.
        const QStringList dump = Logged().mid(logStart).filter(QRegularExpression("^Dump for pre-download|^'"));
        if (!c.preDownload) {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(dump, QStringList{"Dump for pre-download files:"});
            continue;
        }
        // This holds for the refused request too, since the receiver keeps the list before it
        // answers.
        ASSERT_EQ(files.size(), 1u);
        const QString payload = written.PayloadPath("zolva.compiler", "compiler.bin");
        EXPECT_EQ(files.front().localPath, payload);
        EXPECT_EQ(files.front().url, QString()); // the builder gives component payloads no URL
        ASSERT_EQ(files.front().checkSums.size(), 1);
        // The checksum is compared as lower-case hexadecimal SHA-256 text of the payload's
        // content, the word "compiler".
        EXPECT_EQ(files.front().checkSums.first().GetValue(),
                  QCryptographicHash::hash("compiler", QCryptographicHash::Sha256).toHex());
        // The empty URL is still printed, as a pair of quotation marks before the arrow.
        EXPECT_EQ(dump, (QStringList{"Dump for pre-download files:", "'' -> '" + payload + "'"}));
    }
}

TEST_F(PackageGraphTest, AMissingRequiredDependencyReachesTheCallerAndLeavesNothingReached)
{
    TestPackageDescription description = Testing::InstallerPackageDescription();
    Testing::TestDependency absent;
    absent.id = "zolva.absent";
    // No package of the description carries this id, so the dependency cannot be satisfied.
    description.packages[0].dependencies.append(absent);
    const TestPackage written(description);
    Package package(written.PackageManifestPath(), root);
    ScriptedReceiver receiver;
    package.SetFileReceiver(&receiver);
    package.LoadContent();

    // The failure arrives as an exception, unlike an unknown product or a refused download, which
    // both give null.
    EXPECT_THROW(BuildSuite(package), Core::UnsatisfiedDependencyException);

    // The exception comes before the receiver is asked, so nothing is downloaded for a graph that
    // cannot be completed.
    EXPECT_TRUE(receiver.lists.empty());
    package.GetNodePool()->Traverse([](ComponentNode* node) {
        // The build may have visited nodes before it failed; afterwards none may count as reached
        // or keep a peer.
        EXPECT_TRUE(node->unreached);
        EXPECT_TRUE(node->mutuallyExclusiveNodes.isEmpty());
    });
    // A second attempt has to fail in the same way, and not succeed on what the first left behind.
    EXPECT_THROW(BuildSuite(package), Core::UnsatisfiedDependencyException);
}

} // namespace
