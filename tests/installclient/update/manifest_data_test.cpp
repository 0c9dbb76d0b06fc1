// How a manifest reference's payloads become the remote manifest the update
// check fetches, and which references it can use.
#include "installclient/update/manifest_data.h"

#include "datamodel/payload/payload.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ManifestData;

namespace {

// Sets no size, so a test that needs one sets it on the returned payload, as the sizes test
// further down does.
DataModel::Payload PayloadOf(const QString& fileName, const QString& url)
{
    DataModel::Payload payload;
    payload.SetFileName(fileName);
    payload.SetUrl(url);
    return payload;
}

// The expected members are independent of each other: an unusable reference may still keep a name
// or a url, and it may even have a local file.
struct PayloadCase {
    const char* name;
    QList<std::pair<QString, QString>> payloads; // file name, url
    QString url;
    QString fileName;
    QString signatureUrl;
    QString signatureFileName;
    bool usable;
    QString localFile; // relative to the folder; empty: none
};

class ManifestDataTest : public ::testing::TestWithParam<PayloadCase> {};

// In LaterMatchReplacesEarlier, "a.json" fills name and url first, "b.json.sig" fills only the
// signature pair, and "b.json" then replaces both manifest values, so a url never stays behind
// with another payload's name. In the first row "c.zip" matches neither extension and changes
// nothing.
TEST_P(ManifestDataTest, FillsFromPayloadsInOrder)
{
    const PayloadCase& c = GetParam();
    QList<DataModel::Payload> payloads;
    for (const auto& [fileName, url] : c.payloads) {
        payloads << PayloadOf(fileName, url);
    }
    const ManifestData data = ManifestData::FromPayloads(payloads, "/srv/channel1");

    EXPECT_EQ(data.url, c.url);
    EXPECT_EQ(data.fileName, c.fileName);
    EXPECT_EQ(data.signatureUrl, c.signatureUrl);
    EXPECT_EQ(data.signatureFileName, c.signatureFileName);
    EXPECT_EQ(data.path, "/srv/channel1");
    EXPECT_EQ(data.IsUsable(), c.usable);
    // An absolute name or one that climbs out must give an empty path, not the bare folder, hence
    // the separate branch. "sub/c.json" stays below the folder and gives
    // "/srv/channel1/sub/c.json".
    EXPECT_EQ(data.ManifestFile(), c.localFile.isEmpty() ? QString() : "/srv/channel1/" + c.localFile);
}

// Usable needs both a url and a name that stays inside the folder. NoUrl has a local file but
// nothing to fetch it from; NameClimbsOut has a url but no place to store the file, though url and
// name are still kept as given.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ManifestDataTest,
    ::testing::Values(
        PayloadCase{"ManifestAndSignature",
                    {{"c.json", "http://h/c.json"}, {"c.json.sig", "http://h/c.json.sig"}, {"c.zip", "http://h/z"}},
                    "http://h/c.json",
                    "c.json",
                    "http://h/c.json.sig",
                    "c.json.sig",
                    true,
                    "c.json"},
        PayloadCase{"LaterMatchReplacesEarlier",
                    {{"a.json", "http://h/a"}, {"b.json.sig", "http://h/bs"}, {"b.json", "http://h/b"}},
                    "http://h/b",
                    "b.json",
                    "http://h/bs",
                    "b.json.sig",
                    true,
                    "b.json"},
        PayloadCase{"ExtensionIsCaseSensitive", {{"c.JSON", "http://h/c"}}, {}, {}, {}, {}, false, {}},
        PayloadCase{"SignatureAlone", {{"c.json.sig", "http://h/s"}}, {}, {}, "http://h/s", "c.json.sig", false, {}},
        PayloadCase{"NoUrl", {{"c.json", ""}}, {}, "c.json", {}, {}, false, "c.json"},
        PayloadCase{
            "NameInASubfolder", {{"sub/c.json", "http://h/c"}}, "http://h/c", "sub/c.json", {}, {}, true, "sub/c.json"},
        PayloadCase{"NameClimbsOut", {{"../c.json", "http://h/c"}}, "http://h/c", "../c.json", {}, {}, false, {}},
        PayloadCase{"AbsoluteName", {{"/etc/c.json", "http://h/c"}}, "http://h/c", "/etc/c.json", {}, {}, false, {}}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The sizes bound the fetches of a check: those listed are kept, one not
// listed (or not a size) is 0.
TEST(ManifestDataSizesTest, TheListedSizesOfTheManifestAndItsSignatureAreKept)
{
    // Manifest and signature get different numbers, so a size stored in the wrong member fails the
    // first row. The negative row shows that -1 and -5 are not passed on as limits but become 0,
    // the same as not listed.
    const struct {
        const char* name;
        qint64 manifestSize;
        qint64 signatureSize;
        qint64 keptManifest;
        qint64 keptSignature;
    } cases[] = {
        {"both listed", 796, 2439, 796, 2439},
        {"none listed", 0, 0, 0, 0},
        {"negative", -1, -5, 0, 0},
    };
    for (const auto& c : cases) {
        // The rows share one test, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        DataModel::Payload manifest = PayloadOf("c.json", "http://h/c.json");
        manifest.SetSize(c.manifestSize);
        DataModel::Payload signature = PayloadOf("c.json.sig", "http://h/c.json.sig");
        signature.SetSize(c.signatureSize);
        const ManifestData data = ManifestData::FromPayloads({manifest, signature}, "/srv/channel1");
        EXPECT_EQ(data.size, c.keptManifest);
        EXPECT_EQ(data.signatureSize, c.keptSignature);
    }
}

} // namespace
