/*
 * Writes small trees of content manifests into a temporary folder and checks what
 * ContentManifestTree::Load returns or throws for them. Helpers build the JSON, hash it and sign
 * the files, so that an include can be vouched for by a digest or by a signature. Files have to be
 * written, and signed where a signature is expected, before Load is called.
 */
#include "manifestloader/content_manifest_tree.h"

#include "datamodel/documents/content_manifest.h"
#include "datamodel/payload/check_sum.h"
#include "manifestloader/manifest_schema_exception.h"
#include "tests/manifestloader/document_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using DataModel::ContentManifest;

// An include of the content manifest in `file`, with the sha256 `digest`
// when one is given (the signature is checked otherwise).
QString Include(const QString& file, const QString& digest = {})
{
    const QString checksum = digest.isEmpty() ? QString() : QString(R"(, "sha256": "%1")").arg(digest);
    // The reference id comes from the path: shared/leaf.json gives shared.leaf.json. The ids
    // compared in the tests are those of the loaded manifests, so that file shows up as leaf.
    return QString(R"({"id": "%1", "version": "1.0", "type": "contentmanifest",
                       "payloads": [{"fileName": "%2"%3}]})")
        .arg(QString(file).replace('/', '.'), file, checksum);
}

QByteArray Content(const QString& id, const QStringList& includes)
{
    return QString(R"({"id": "%1", "version": "1.0", "type": "contentmanifest", "includes": [%2]})")
        .arg(id, includes.join(", "))
        .toUtf8();
}

QString Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QStringList Ids(const QList<std::shared_ptr<ContentManifest>>& manifests)
{
    return Each(manifests, [](const auto& m) { return m->GetId(); });
}

class ContentManifestTreeTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        TrustTestRoot();
    }

    // Writes and signs a content manifest in the folder.
    QString Signed(const QString& file, const QString& id, const QStringList& includes) const
    {
        const QString path = folder.WriteFile(file, Content(id, includes));
        // Signing comes after writing because the signature has to match the bytes on disk.
        SignFile(path);
        return path;
    }

    QList<std::shared_ptr<ContentManifest>> Load(const QString& file) const
    {
        // With no checksum given the root is judged by its signature, so the roots loaded through
        // this helper are written with Signed.
        return ContentManifestTree::Load(folder.Join(file), {});
    }

    TempTree folder;
};

TEST_F(ContentManifestTreeTest, FollowsContentIncludesDepthFirstAndLoadsEachFileOnce)
{
    const QByteArray leaf = Content("leaf", {});
    // Written without a signature: the digest in the two references vouches for these exact bytes.
    folder.WriteFile("shared/leaf.json", leaf);
    Signed("a.json", "a", {Include("shared/leaf.json", Sha256(leaf))});
    Signed("b.json", "b", {Include("shared/leaf.json", Sha256(leaf))});
    Signed("root.json", "root",
           {Include("a.json"),
            R"({"id": "zolva.channel", "version": "1.0", "type": "channelmanifest",
                "payloads": {"fileName": "missing-channel.json"}})",
            Include("b.json")});
    // From root the walk enters a, then its leaf, and then b. The leaf is not listed again under
    // b, and the channelmanifest reference is passed over: its file does not exist, yet loading
    // succeeds.
    EXPECT_EQ(Ids(Load("root.json")), QStringList({"root", "a", "leaf", "b"}));

    // The root through its checksum.
    const QByteArray root = Content("alone", {});
    const QString path = folder.WriteFile("alone.json", root);
    DataModel::CheckSum checksum;
    checksum.SetValue(Sha256(root));
    EXPECT_EQ(Ids(ContentManifestTree::Load(path, {checksum})), QStringList({"alone"}));
}

TEST_F(ContentManifestTreeTest, IncludesThatLeadBackFailInsteadOfRecursing)
{
    Signed("self.json", "self", {Include("self.json")});
    Signed("root.json", "root", {Include("a.json")});
    Signed("a.json", "a", {Include("b.json")});
    Signed("b.json", "b", {Include("root.json")});
    Signed("linked.json", "linked", {Include("alias.json")});
    // An assertion, because without the link the last case would not contain a loop at all.
    ASSERT_TRUE(QFile::link(folder.Join("linked.json"), folder.Join("alias.json")));
    const struct {
        const char* root;
        // The files in the order visited, from the one passed to Load to the include that closes
        // the loop. The last chain ends in alias.json, another name for linked.json, so a loop is
        // recognised even when the names differ.
        const char* chain;
    } cases[] = {
        {"self.json", "self.json -> self.json"},
        {"root.json", "root.json -> a.json -> b.json -> root.json"},
        {"a.json", "a.json -> b.json -> root.json -> a.json"},
        {"linked.json", "linked.json -> alias.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Attempt([&] { Load(c.root); }),
                  Thrown<ManifestSchemaException>(QString("Content Manifest JSON includes itself: %1.").arg(c.chain)))
            << c.root;
    }
}

TEST_F(ContentManifestTreeTest, AnIncludedFileMustBeNamedAndVerified)
{
    Signed("nameless.json", "nameless", {R"({"id": "zolva.next", "version": "1.0", "type": "contentmanifest"})"});
    EXPECT_EQ(Attempt([&] { Load("nameless.json"); }),
              Thrown<ManifestSchemaException>("Content Manifest reference 'zolva.next' names no file."));

    folder.WriteFile("tampered.json", Content("tampered", {}));
    // A well-formed digest of other bytes, so the comparison fails and not the reading of the
    // value.
    Signed("root.json", "root", {Include("tampered.json", Sha256("something else"))});
    EXPECT_EQ(Attempt([&] { Load("root.json"); }).type, typeid(Core::ChecksumException).name());

    // Neither a checksum nor a signature.
    Signed("unsigned-child.json", "root", {Include("unsigned.json")});
    folder.WriteFile("unsigned.json", Content("unsigned", {}));
    EXPECT_EQ(Attempt([&] { Load("unsigned-child.json"); }).type, typeid(Core::SignatureException).name());
}

} // namespace
