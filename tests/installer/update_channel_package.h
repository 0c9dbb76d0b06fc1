#pragma once

#include "tests/support/archive_builder.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/test_update_site.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QList>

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

// A bootstrapper archive (zip) whose program is `script`, listed with its
// checksum by a bootstrapper manifest the site signs, with `more` members
// beside it in the bundle; made in `scratchFolder`.
inline QByteArray BootstrapperArchive(TestUpdateSite& site, const QString& scratchFolder, const QByteArray& script,
                                      const QList<ArchiveMember>& more = {})
{
    const QByteArray manifest =
        R"({"id": "zolva.bootstrapper", "version": "2.0", "type": "bootstrapper",
            "minimalInstallerVersion": "1.0", "minimalStowkeeperVersion": "1.0",
            "payloads": [{"fileName": "bootstrapper", "sha256": ")" +
        QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex() + R"("}]})";
    const QString signedCopy = site.WriteLocal("bundle/bootstrapper.json", manifest);
    const QString archive = QDir(scratchFolder).filePath("bootstrapper.zip");
    using Kind = ArchiveMember::Kind;
    const QString resources = "bootstrapper.app/Contents/Resources";
    QList<ArchiveMember> members{MakeMember("bootstrapper.app", Kind::Directory),
                                 MakeMember("bootstrapper.app/Contents", Kind::Directory),
                                 MakeMember("bootstrapper.app/Contents/MacOS", Kind::Directory),
                                 MakeMember("bootstrapper.app/Contents/MacOS/bootstrapper", Kind::File, script, {}, 0755)};
    members << more;
    members << QList<ArchiveMember>{
        MakeMember(resources, Kind::Directory), MakeMember(resources + "/bootstrapper.json", Kind::File, manifest),
        MakeMember(resources + "/bootstrapper.json.sig", Kind::File, ReadFile(signedCopy + ".sig"))};
    WriteArchive(archive, "zip", nullptr, members);
    return ReadFile(archive);
}

} // namespace ZolvaInstaller::Testing
