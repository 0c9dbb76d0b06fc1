#pragma once

#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/test_update_site.h"

#include <QByteArray>
#include <QCryptographicHash>

// The sample product as an update run meets it: its installed package
// manifest includes a channel on the test server, the channel lists a newer
// package manifest (2024.2), and that one names a bootstrapper archive the
// update downloads from "/update/bootstrapper.zip".
namespace ZolvaInstaller::Testing {

// The sample product's description with the channel include.
inline TestPackageDescription WithUpdateChannel(HttpTestServer& server)
{
    TestPackageDescription description = OfflineProduct::Description(server.Url(""));
    TestReference channel;
    channel.type = "channelmanifest";
    channel.id = "zolva.studio.channel";
    channel.fileName = "channel.json";
    channel.url = server.Url("/update/channel.json");
    channel.signatureFileName = "channel.json.sig";
    channel.signatureUrl = server.Url("/update/channel.json.sig");
    channel.packageVersion = "[2024.1,)";
    description.moreIncludes = {ReferenceText(channel)};
    return description;
}

// What PublishUpdate serves.
struct PublishedUpdate {
    TestServedManifest channel;
    TestServedManifest package;
};

// Serves the channel, the newer package manifest (both signed) and
// `archive` as the bootstrapper archive they lead to.
inline PublishedUpdate PublishUpdate(TestUpdateSite& site, const TestPackage& package, const QByteArray& archive)
{
    HttpTestServer& server = site.Server();
    TestBootstrapperArchive bootstrapper;
    bootstrapper.url = server.Url("/update/bootstrapper.zip");
    bootstrapper.sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    bootstrapper.size = archive.size();
    server.Serve("/update/bootstrapper.zip", archive);
    PublishedUpdate published;
    published.package = site.Publish(
        "/update/packagemanifest.json",
        PackageManifestText(package.Description().id, "2024.2", {TestProductEntry{OfflineProduct::productId, "2024.2"}},
                            {BootstrapperInclude(bootstrapper)}));
    const TestReference listed = TestReference::To("packagemanifest", package.Description().id, "2024.2",
                                                   published.package, "packagemanifest.json");
    published.channel =
        site.Publish("/update/channel.json", ChannelManifestText("zolva.studio.channel", "1.0", {listed}));
    return published;
}

} // namespace ZolvaInstaller::Testing
