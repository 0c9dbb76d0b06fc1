/*
 * Builds the JSON of channel and package manifests and puts it, with signatures, on the test
 * server or in a local folder. Data runs from the leaves up: Publish() serves a manifest and
 * returns its URLs and bytes, TestReference::To() turns those into a reference with checksums, and
 * the text of the next manifest lists that reference. A referenced manifest therefore has to be
 * published before the one that names it. Signing works on files, so even served manifests are
 * first written to the site's folder.
 */
#include "tests/support/test_update_site.h"

#include "core/json/json.h"
#include "tests/support/test_package_p.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>

namespace ZolvaInstaller::Testing {

using Core::Json::JsonArray;
using Core::Json::JsonObject;
using namespace TestPackageDetail;

namespace {

QByteArray Sha256Hex(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// Optional members are left out rather than written empty. A size of 0 is written, while the
// default of -1 writes none.
JsonObject PayloadObject(const QString& fileName, const QString& url, const QByteArray& sha256, qint64 size = -1)
{
    JsonObject payload;
    payload.InsertMember("fileName", fileName);
    if (size >= 0) {
        payload.InsertMember("size", size);
    }
    if (!url.isEmpty()) {
        payload.InsertMember("url", url);
    }
    if (!sha256.isEmpty()) {
        payload.InsertMember("sha256", QString::fromLatin1(sha256));
    }
    return payload;
}

// The manifest's payload comes before its signature's, and an empty file name drops either one.
// The signature payload never lists a size. "payloads" is written even when it has no entries.
JsonObject ReferenceObject(const TestReference& reference)
{
    JsonObject object = Header(reference.id, reference.version, reference.type);
    JsonArray payloads;
    if (!reference.fileName.isEmpty()) {
        payloads.PushBack(PayloadObject(reference.fileName, reference.url, reference.sha256, reference.size));
    }
    if (!reference.signatureFileName.isEmpty()) {
        payloads.PushBack(
            PayloadObject(reference.signatureFileName, reference.signatureUrl, reference.signatureSha256));
    }
    object.InsertMember("payloads", payloads);
    if (!reference.packageVersion.isEmpty()) {
        object.InsertMember("packageVersion", reference.packageVersion);
    }
    return object;
}

QByteArray Text(const JsonObject& object)
{
    return object.Stringify(true).toUtf8();
}

} // namespace

// The checksums are taken from the bytes in `served`, so a reference made before the content is
// changed and published again keeps the old ones. For the file name "manifest.json" the signature
// payload is named "manifest.json.sig". An unsigned manifest leaves the signature fields empty,
// and ReferenceObject() then writes one payload. The listed size stays at -1; a test that wants
// one sets it on the result.
TestReference TestReference::To(const QString& type, const QString& id, const QString& version,
                                const TestServedManifest& served, const QString& fileName, bool withChecksums)
{
    TestReference reference;
    reference.type = type;
    reference.id = id;
    reference.version = version;
    reference.fileName = fileName;
    reference.url = served.url;
    if (withChecksums) {
        reference.sha256 = Sha256Hex(served.content);
    }
    if (!served.signature.isEmpty()) {
        reference.signatureFileName = fileName + ".sig";
        reference.signatureUrl = served.signatureUrl;
        if (withChecksums) {
            reference.signatureSha256 = Sha256Hex(served.signature);
        }
    }
    return reference;
}

QByteArray ChannelManifestText(const QString& id, const QString& version, const QList<TestReference>& packages)
{
    JsonObject manifest = Header(id, version, "channelmanifest");
    JsonArray entries;
    for (const TestReference& reference : packages) {
        entries.PushBack(ReferenceObject(reference));
    }
    manifest.InsertMember("packages", entries);
    return Text(manifest);
}

// The version serves as both the manifest's own version and its display version; the product line
// members are the same for every manifest. "packages" and "includes" are written even when their
// lists are empty.
QByteArray PackageManifestText(const QString& id, const QString& version, const QList<TestProductEntry>& products,
                               const QList<TestReference>& includes)
{
    JsonObject manifest = Header(id, version, "packagemanifest");
    manifest.InsertMember("buildDate", QStringLiteral("2024-01-15T10:00:00"));
    manifest.InsertMember("productDisplayVersion", version);
    manifest.InsertMember("productLineId", QStringLiteral("zolva.test"));
    manifest.InsertMember("productLineName", QStringLiteral("Zolva Test"));
    manifest.InsertMember("productLineVersion", QStringLiteral("2024"));
    manifest.InsertMember("productRelease", QStringLiteral("gold"));
    JsonArray packages;
    for (const TestProductEntry& product : products) {
        JsonObject entry = Header(product.id, product.version, product.type, product.language);
        // Without a title the entry gets no "display" member at all, instead of one with an empty
        // title.
        if (!product.title.isEmpty()) {
            TestDisplay display;
            display.title = product.title;
            entry.InsertMember("display", DisplayObject(display));
        }
        packages.PushBack(entry);
    }
    manifest.InsertMember("packages", packages);
    JsonArray entries;
    for (const TestReference& reference : includes) {
        entries.PushBack(ReferenceObject(reference));
    }
    manifest.InsertMember("includes", entries);
    return Text(manifest);
}

QByteArray ReferenceText(const TestReference& reference)
{
    return Text(ReferenceObject(reference));
}

// The version stays at the default "1.0" and no signature file is named, so ReferenceObject()
// writes the archive as the only payload.
TestReference BootstrapperInclude(const TestBootstrapperArchive& archive)
{
    TestReference reference;
    reference.type = "bootstrapper";
    reference.id = "zolva.bootstrapper";
    reference.fileName = archive.fileName;
    reference.url = archive.url;
    reference.sha256 = archive.sha256;
    reference.size = archive.size;
    return reference;
}

// `path` has to start with "/", because it is appended as it stands to the local folder name:
// "/channel.json" is signed as "published/channel.json" and its signature is served at
// "/channel.json.sig". With `sign` false nothing is written locally, and the empty signature in
// the result tells TestReference::To() to list none.
TestServedManifest TestUpdateSite::Publish(const QString& path, const QByteArray& content, bool sign)
{
    TestServedManifest served;
    served.path = path;
    served.url = server.Url(path);
    served.content = content;
    server.Serve(path.toUtf8(), content);
    if (sign) {
        const QString file = WriteLocal("published" + path, content, true);
        // SignFile() leaves its result on disk, so the signature is read back to be served and
        // later hashed.
        served.signature = ReadFile(file + ".sig");
        served.signatureUrl = server.Url(path + ".sig");
        server.Serve((path + ".sig").toUtf8(), served.signature);
    }
    return served;
}

// The file must be complete before SignFile() runs, since the signature covers the bytes on disk.
// A test that alters the file afterwards has a signature that no longer matches.
QString TestUpdateSite::WriteLocal(const QString& relative, const QByteArray& content, bool sign)
{
    const QString path = tree.Join(relative);
    WriteBytes(path, content);
    if (sign) {
        SignFile(path);
    }
    return path;
}

// The channels become the manifest's "includes". The file is signed, as WriteLocal() does by
// default.
QString TestUpdateSite::InstalledPackage(const QString& name, const QString& id, const QString& version,
                                         const QList<TestProductEntry>& products, const QList<TestReference>& channels)
{
    return WriteLocal(name + "/packagemanifest.json", PackageManifestText(id, version, products, channels));
}

} // namespace ZolvaInstaller::Testing
