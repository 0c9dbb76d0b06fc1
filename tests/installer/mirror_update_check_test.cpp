// What an update run makes of a server that answers a file of the check
// (the channel manifest, the package manifest or a signature file) with
// bytes other than those signed: the same length changed, a login page, the
// file with megabytes after it. The check fails (it does not say "no
// update"), the message names the file's address and what arrived, nothing
// of it is used, and the next run, the server put right, finds the update.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_update_check_test {
namespace {

using namespace OfflineProduct;

// Each case replaces one file of the update check with wrong content, runs the update, puts the
// file back and runs the update again. The fixture holds the published bytes by server path, which
// serve both as the source of the spoiled answers and as what is restored afterwards. The first
// update run must fail without asking for the archive or changing the installed files, and the
// second must ask for it exactly once. The product is installed before anything is spoiled, and
// the requests are counted over the whole life of the server.
enum class Answer { OtherBytes, HtmlPage, MuchLonger };

struct SpoiledFetch {
    const char* name;
    const char* path; // on the server
    Answer answer;
};

// A signature file is bounded by its own small limit, so only the manifests
// are served megabytes long.
const SpoiledFetch spoiledFetches[] = {
    {"ChannelManifestOtherBytes", "/update/channel.json", Answer::OtherBytes},
    {"ChannelManifestHtmlPage", "/update/channel.json", Answer::HtmlPage},
    {"ChannelManifestMuchLonger", "/update/channel.json", Answer::MuchLonger},
    {"ChannelSignatureOtherBytes", "/update/channel.json.sig", Answer::OtherBytes},
    {"ChannelSignatureHtmlPage", "/update/channel.json.sig", Answer::HtmlPage},
    {"PackageManifestOtherBytes", "/update/packagemanifest.json", Answer::OtherBytes},
    {"PackageManifestHtmlPage", "/update/packagemanifest.json", Answer::HtmlPage},
    {"PackageManifestMuchLonger", "/update/packagemanifest.json", Answer::MuchLonger},
    {"PackageSignatureOtherBytes", "/update/packagemanifest.json.sig", Answer::OtherBytes},
    {"PackageSignatureHtmlPage", "/update/packagemanifest.json.sig", Answer::HtmlPage},
};

// Lets GoogleTest print the case's name in a failure instead of the raw bytes of the struct.
void PrintTo(const SpoiledFetch& spoiled, std::ostream* out)
{
    *out << spoiled.name;
}

class MirrorUpdateCheck : public ::testing::TestWithParam<SpoiledFetch> {
protected:
    MirrorUpdateCheck()
    {
        ServePackageFolder(server, package);
        const PublishedUpdate published = PublishUpdate(site, package, "an archive that is not one");
        for (const TestServedManifest& manifest : {published.channel, published.package}) {
            served.insert(manifest.path, manifest.content);
            served.insert(manifest.path + ".sig", manifest.signature);
        }
    }

    // The path must be one of the keys of "served"; for any other the right bytes would be empty
    // and there would be no middle byte to change.
    void Spoil(const QString& path, Answer answer)
    {
        const QByteArray right = served.value(path);
        const QByteArray at = path.toUtf8();
        switch (answer) {
        case Answer::OtherBytes: {
            QByteArray other = right;
            // The middle byte becomes 'x', or 'y' where it already was 'x', so the content always
            // differs while the length stays the same. In a file of 5 bytes it is the one at index
            // 2.
            other[other.size() / 2] = other[other.size() / 2] == 'x' ? 'y' : 'x';
            server.Serve(at, other);
            break;
        }
        case Answer::MuchLonger:
            // Adds 8 << 20, that is 8388608, spaces. White space after a JSON document does not
            // change what it says, so the answer differs from the signed file in its bytes and
            // size but not in its meaning.
            server.Serve(at, right + QByteArray(8 << 20, ' '));
            break;
        case Answer::HtmlPage:
            server.Serve(at, "<html><body><h1>Welcome</h1><p>Please log in to the network.</p></body></html>\n" +
                                 QByteArray(4096, ' '));
            break;
        }
    }

    void PutRight(const QString& path) { server.Serve(path.toUtf8(), served.value(path)); }

    // Counts from the start of the server, not from the last run, so the value after the second
    // update run includes whatever the first one asked for.
    int ArchiveRequests() const
    {
        int count = 0;
        for (const HttpRequestRecord& request : server.Requests("GET")) {
            count += request.target == "/update/bootstrapper.zip" ? 1 : 0;
        }
        return count;
    }

    // The pattern drops paths that begin with "logs/" and keeps one such as "bin/logs/a", so log
    // files written by a run do not count as a change to the product.
    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    // Uses the package in its initializer, so it has to stay declared after it.
    QString installDir = QDir(package.Root()).filePath("install");
    QHash<QString, QByteArray> served;
};

TEST_P(MirrorUpdateCheck, TheCheckFailsNamingTheAddressAndTheNextRunFindsTheUpdate)
{
    const SpoiledFetch& spoiled = GetParam();
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    // Taken after the install and before the failing run, as the state that run must leave
    // untouched.
    const QStringList installed = Installed();

    Spoil(spoiled.path, spoiled.answer);
    const SilentRunResult refused = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    // A failed check must not pass for a finished one that found nothing, since the user would
    // then believe the product is up to date.
    EXPECT_FALSE(refused.standardOutput.contains("No updates were found.")) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("The check for updates failed.")) << Described(refused);
    const QString address = server.Url(spoiled.path);
    // The file name and the address are escaped because their dots would otherwise match any
    // character. The byte count is matched as any number, and the closing bracket is left out so
    // that more text may follow "arrived". As the dot does not match a line break here, name,
    // address and count have to stand on one line.
    const QRegularExpression named(QRegularExpression::escape(QFileInfo(spoiled.path).fileName()) +
                                   " downloaded from " + QRegularExpression::escape(address) +
                                   R"( .*\(\d+ bytes arrived)");
    EXPECT_TRUE(refused.standardError.contains(named)) << Described(refused);
    EXPECT_EQ(ArchiveRequests(), 0) << "the update went on with what the server sent\n" << Described(refused);
    EXPECT_FALSE(refused.standardOutput.contains("Downloading the update")) << Described(refused);
    EXPECT_EQ(Installed(), installed);

    PutRight(spoiled.path);
    const SilentRunResult next = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_TRUE(next.standardOutput.contains("Downloading the update...")) << Described(next);
    // The failed run added nothing, so the one request belongs to this run; it also shows that the
    // archive, which cannot be unpacked, is not fetched a second time.
    EXPECT_EQ(ArchiveRequests(), 1) << Described(next);
}

INSTANTIATE_TEST_SUITE_P(Answers, MirrorUpdateCheck, ::testing::ValuesIn(spoiledFetches),
                         [](const ::testing::TestParamInfo<SpoiledFetch>& info) { return info.param.name; });

} // namespace
} // namespace mirror_update_check_test
} // namespace ZolvaInstaller::Testing
