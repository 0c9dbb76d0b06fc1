#pragma once

#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Signed channel and package manifests published on the HTTP test server,
// and the installed package manifests that include a channel, for tests of
// the product update check:
//
//   installed package manifest --includes--> channel manifest (served)
//   channel manifest --packages--> published package manifests (served)
//   published package manifest: newer products and a bootstrapper include
//
// Everything is signed with the test PKI's trusted signer unless asked
// otherwise.
namespace ZolvaInstaller::Testing {

// One served manifest with its detached signature beside it.
struct TestServedManifest {
    QString path; // on the server, "/..."
    QString url;
    QString signatureUrl;
    QByteArray content;
    QByteArray signature; // empty when not signed
};

// A manifest reference as a package manifest's "includes" or a channel's
// "packages" list it: its header and the payloads of the manifest file and
// of its signature.
struct TestReference {
    QString type; // "channelmanifest", "packagemanifest", "bootstrapper", ...
    QString id;
    QString version = "1.0";
    // The manifest payload; an empty name writes none.
    QString fileName;
    QString url;
    QByteArray sha256; // hex; empty: no checksum listed (the signature decides)
    qint64 size = -1;  // the listed size of the manifest payload; negative: none
    // The signature payload; an empty name writes none.
    QString signatureFileName;
    QString signatureUrl;
    QByteArray signatureSha256;
    // Channel includes: the package versions admitted; empty: not written.
    QString packageVersion;

    // A reference to a served manifest named `fileName` (its signature
    // "<fileName>.sig"), with the checksums of both unless `withChecksums`
    // is false.
    static TestReference To(const QString& type, const QString& id, const QString& version,
                            const TestServedManifest& served, const QString& fileName = "manifest.json",
                            bool withChecksums = true);
};

// A product entry of a package manifest.
struct TestProductEntry {
    QString id;
    QString version = "1.0";
    QString language = {};
    QString type = "product";
    QString title = {}; // the "en-us" display title; empty: no display
};

// A bootstrapper archive as a package manifest's bootstrapper include names
// it (its first payload).
struct TestBootstrapperArchive {
    QString fileName = "bootstrapper.zip";
    QString url;
    QByteArray sha256; // hex; empty: none listed
    qint64 size = -1;  // negative: none listed
};

// Manifest texts.
QByteArray ChannelManifestText(const QString& id, const QString& version, const QList<TestReference>& packages);
QByteArray PackageManifestText(const QString& id, const QString& version, const QList<TestProductEntry>& products,
                               const QList<TestReference>& includes);
// A bootstrapper include whose first payload is the archive.
TestReference BootstrapperInclude(const TestBootstrapperArchive& archive);
// The reference as a manifest lists it (for TestPackageDescription::moreIncludes).
QByteArray ReferenceText(const TestReference& reference);

// Publishes on `server` and writes local manifests in a folder that goes
// with the object. Throws std::runtime_error when a file cannot be written
// or signed.
class TestUpdateSite {
public:
    explicit TestUpdateSite(HttpTestServer& server) : server(server) {}

    // Serves `content` at `path` and, when `sign`, its signature at
    // "<path>.sig".
    TestServedManifest Publish(const QString& path, const QByteArray& content, bool sign = true);
    // Writes `content` at `relative` below this site's folder, signed unless
    // told otherwise; returns the file's path.
    QString WriteLocal(const QString& relative, const QByteArray& content, bool sign = true);

    // An installed package manifest "<name>/packagemanifest.json" with the
    // products and one channel include per reference, in order.
    QString InstalledPackage(const QString& name, const QString& id, const QString& version,
                             const QList<TestProductEntry>& products, const QList<TestReference>& channels);

    HttpTestServer& Server() const { return server; }
    QString Folder() const { return tree.Path(); }

private:
    HttpTestServer& server;
    TempTree tree;
};

} // namespace ZolvaInstaller::Testing
