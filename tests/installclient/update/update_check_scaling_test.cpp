// The number of requests of a check depends on the channels, not on how
// many products share them.
#include "tests/installclient/update/update_check_fixture.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using Testing::TestProductEntry;
using Testing::TestReference;
using Testing::TestServedManifest;

namespace {

class UpdateCheckScalingTest : public Testing::UpdateCheckTest, public ::testing::WithParamInterface<int> {
protected:
    // GET requests whose target starts with `prefix`.
    int GetsBelow(const QByteArray& prefix) const
    {
        // Matching by prefix counts a manifest and its signature together: "/channels/" covers
        // both /channels/0.json and /channels/0.json.sig.
        int count = 0;
        for (const Testing::HttpRequestRecord& request : server.Requests("GET")) {
            count += request.target.startsWith(prefix) ? 1 : 0;
        }
        return count;
    }
};

TEST_P(UpdateCheckScalingTest, ChannelsAreFetchedOncePerDistinctUrl)
{
    const int products = GetParam();
    constexpr int channels = 3;
    Testing::TestBootstrapperArchive archive;
    archive.url = server.Url("/archives/bootstrapper.zip");
    QList<TestReference> includes;
    for (int c = 0; c < channels; ++c) {
        QList<TestProductEntry> offered;
        // Deals the products out round robin, so the channels offer disjoint sets: with 10
        // products, channel 0 offers 0, 3, 6 and 9, channel 1 offers 1, 4 and 7, and channel 2
        // offers 2, 5 and 8.
        for (int i = c; i < products; i += channels) {
            offered << TestProductEntry{QString("zolva.product.%1").arg(i), "2.0", {}, "product", "2.0"};
        }
        const QString id = QString("zolva.pkg.%1").arg(c);
        const TestServedManifest package =
            site.Publish(QString("/packages/%1.json").arg(c),
                         Testing::PackageManifestText(id, "2.0", offered, {Testing::BootstrapperInclude(archive)}));
        includes << ChannelInclude(
            PublishChannel(QString("/channels/%1.json").arg(c),
                           {TestReference::To("packagemanifest", id, "2.0", package, "packagemanifest.json")}));
    }
    for (int i = 0; i < products; ++i) {
        // The modulo must mirror the stride above, so that each product's channel is the one
        // offering its update: product 7 includes channel 1 and belongs to zolva.pkg.1. Each
        // product gets an installed manifest of its own, so only the channel URL is shared.
        Install(QString("installed%1").arg(i), "1.0", {TestProductEntry{QString("zolva.product.%1").arg(i), "1.0"}},
                {includes.at(i % channels)}, QString("zolva.pkg.%1").arg(i % channels));
    }

    const Testing::CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_EQ(outcome.result.size(), products);
    EXPECT_EQ(GetsBelow("/channels/"), 2 * channels) << "one manifest and one signature per channel";
    EXPECT_EQ(GetsBelow("/packages/"), 2 * channels);
    // Counted while the checker is alive, because its channel folders are deleted with it.
    EXPECT_EQ(Testing::ChannelFolders(LogFolder()).size(), channels);
}

// Even the smallest size exceeds the three channels, so every channel is shared, and the expected
// counts stay at 6, 6 and 3 throughout.
INSTANTIATE_TEST_SUITE_P(Products, UpdateCheckScalingTest, ::testing::Values(10, 100, 1000));

} // namespace
