/*
 * Covers the loading of stowkeeper manifests, both from JSON text through
 * ConvertToStowkeeperManifest and from a file through FromFile and FromFileChecked. As the base
 * for its documents it uses a valid header, which With extends and ObjectText turns into JSON.
 * Paths and Each flatten nested results for comparison. The last test depends on its order of
 * steps: the same file is first refused without a signature, then signed, then loaded.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/stowkeeper_manifest.h"
#include "tests/manifestloader/document_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <gtest/gtest.h>

namespace stowkeeper_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::StowkeeperManifest;

// The values are JSON text including the quotes, and this list alone already forms a loadable
// manifest.
const Members header = {{"id", R"("zolva.stowkeeper")"}, {"version", R"("3.2.1")"}, {"type", R"("stowkeeper")"}};

std::unique_ptr<StowkeeperManifest> ToStowkeeper(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToStowkeeperManifest, text);
}

// The per-machine path comes first and the separator is always written, so a missing half stays
// visible: " | [TempFolder]/zolva" has a per-user path only.
QString Paths(const DataModel::RoleDependentData<QString>& paths)
{
    return paths.GetPerMachine() + " | " + paths.GetPerUser();
}

class StowkeeperManifestTest : public DocumentTest {};

TEST_F(StowkeeperManifestTest, LoadsItsOwnKeysAndNoOther)
{
    // "dataBaseLocation" and "dataBaselocation" differ only in the case of one letter. Keys are
    // matched exactly, so the second is ignored and its per-machine path must not appear in the
    // result.
    const auto m = ToStowkeeper(ObjectText(With(
        header,
        {
            {"language", R"("en_US")"},
            {"logFolderPrefix", R"("stowkeeper")"},
            {"installDir", R"({"linux": {"perMachine": "/opt/zolva/stowkeeper", "perUser": "[UserHome]/.zolva"}})"},
            {"downloadDir", R"({"linux": {"perUser": "[TempFolder]/zolva"}})"},
            {"dataBaseLocation", R"({"perUser": "[UserHome]/.zolva/cache.db"})"},
            {"dataBaselocation", R"({"perMachine": "/ignored"})"},
            {"unifiedPackagesCacheLocation", R"({"perMachine": "/var/cache/zolva", "perUser": "[UserHome]/.cache"})"},
            {"installSize", R"({"installDir": 5000000000, "additionalDirs": {"a": 10, "b": 20}})"},
            {"payloads", R"([{"fileName": "stowkeeper", "sha256": "ab12"}, {"fileName": "lib.so"},
                         {"fileName": "stowkeeper", "size": 7}])"},
            // Keys of other documents and of unified packages have no effect.
            {"visible", "true"},
            {"preRequisites", R"({"requireAdminRights": true})"},
            {"display", R"({"localized": [{"language": "en-us", "title": "Back end"}]})"},
            {"packages", R"([{"id": "x"}])"},
        })));
    // The object id is made of the id, the version and the normalized language, here "en-us" from
    // "en_US". The version goes through Core::Version so that the test does not depend on how
    // versions are printed.
    EXPECT_EQ(m->GetObjectId(), "zolva.stowkeeper,v=" + Core::Version("3.2.1").ToString() + ",l=en-us");
    EXPECT_EQ(m->GetType(), DataModel::ManifestType::stowkeeper);
    EXPECT_EQ(m->GetLogFolderPrefix(), "stowkeeper");
    EXPECT_EQ(Paths(m->GetInstallationDirectory().GetLinuxPath()), "/opt/zolva/stowkeeper | [UserHome]/.zolva");
    EXPECT_EQ(Paths(m->GetDownloadDirectory().GetLinuxPath()), " | [TempFolder]/zolva");
    EXPECT_EQ(Paths(m->GetDatabaseLocation()), " | [UserHome]/.zolva/cache.db");
    EXPECT_EQ(Paths(m->GetUnifiedPackagesCacheLocation()), "/var/cache/zolva | [UserHome]/.cache");
    // The value does not fit in 32 bits, which checks that the size is carried as a 64-bit number.
    EXPECT_EQ(m->GetInstallationDirectorySize(), 5000000000);
    // Each key of "additionalDirs" becomes the location of one entry, and the number becomes its
    // size.
    EXPECT_EQ(Each(m->GetAdditionalDirectorySizes(),
                   [](const auto& s) { return s.GetLocation() + "=" + QString::number(s.GetSize()); }),
              QStringList({"a=10", "b=20"}));
    // The third payload has the file name of the first and is dropped, although it has a size and
    // no checksum. The first one stays as it was read, with its single checksum.
    EXPECT_EQ(Each(m->GetPayloads(), [](const auto& p) { return p.GetFileName(); }),
              QStringList({"stowkeeper", "lib.so"}));
    EXPECT_EQ(m->GetPayloads().first().GetCheckSums().size(), 1);
    EXPECT_EQ(Warnings(), QStringList({"<UnifiedPackageManifest::PushBackPayload>. Package [zolva.stowkeeper] "
                                       "already has Payload file [stowkeeper]"}));
    // From here on the values are those of a manifest without such keys, although the document
    // sets "visible" to true, asks for admin rights and has a title.
    EXPECT_FALSE(m->IsVisible());
    EXPECT_FALSE(static_cast<const DataModel::PreRequisitesBase&>(*m).GetPreRequisites().GetRequireAdminRights());
    EXPECT_TRUE(m->GetDisplay().GetAllLocalizedResources().isEmpty());
    // Two messages contain this text, and the one ending in "done." has to be the last of the
    // whole log.
    EXPECT_EQ(Logged().filter("Deserializing Stowkeeper Manifest from JSON").size(), 2);
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Stowkeeper Manifest from JSON - done."));
}

TEST_F(StowkeeperManifestTest, TheHeaderAloneLoadsWithEmptyLocations)
{
    const auto m = ToStowkeeper(ObjectText(header));
    EXPECT_EQ(m->GetLanguage(), "");
    EXPECT_EQ(m->GetLogFolderPrefix(), "");
    // The bare separator means that both halves are empty. An absent location is not an error.
    EXPECT_EQ(Paths(m->GetDatabaseLocation()), " | ");
    EXPECT_EQ(Paths(m->GetUnifiedPackagesCacheLocation()), " | ");
    EXPECT_TRUE(m->GetPayloads().isEmpty());
    EXPECT_EQ(m->GetInstallationDirectorySize(), 0);

    // One object stands for a list of one payload.
    EXPECT_EQ(
        ToStowkeeper(ObjectText(With(header, {{"payloads", R"({"fileName": "stowkeeper"})"}})))->GetPayloads().size(),
        1);
}

TEST_F(StowkeeperManifestTest, RefusesBadManifests)
{
    // A plain string for "payloads" is reported as "not object" rather than "not array", because a
    // value that is no array is taken for a single payload. Wrong kinds are reported by the
    // innermost key, such as 'perMachine' or 'installDir', without the key that encloses it.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(header, "id"), Thrown<ManifestSchemaException>(MissingField("id"))},
        {ObjectText(header, "version"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {ObjectText(header, "type"), Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"({"id": "a", "version": "1.0", "type": "installer"})",
         Thrown<ManifestSchemaException>("Manifest type 'installer' doesn't match expected type 'stowkeeper'.")},
        {ObjectText(With(header, {{"dataBaseLocation", R"("/var/lib/zolva.db")"}})),
         Thrown<LogicErrorException>("JSON value 'dataBaseLocation' is not object")},
        {ObjectText(With(header, {{"unifiedPackagesCacheLocation", R"({"perMachine": 1})"}})),
         Thrown<LogicErrorException>("JSON value 'perMachine' is not string")},
        {ObjectText(With(header, {{"installSize", R"({"installDir": "1 GB"})"}})),
         Thrown<LogicErrorException>("JSON value 'installDir' is not int64")},
        {ObjectText(With(header, {{"payloads", R"([{"size": 1}])"}})),
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {ObjectText(With(header, {{"payloads", R"("stowkeeper")"}})),
         Thrown<LogicErrorException>("JSON value 'payloads' is not object")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToStowkeeperManifest, c.json), c.expected) << c.json.toStdString();
    }
}

TEST_F(StowkeeperManifestTest, TheSignedEntryPointLoadsOnlyASignedFile)
{
    // The test root is set up before the first checked load, so the refusal below is due to the
    // missing signature file and not to the root.
    TrustTestRoot();
    const TempTree folder;
    const QString path =
        folder.WriteFile("stowkeeper.json", ObjectText(With(header, {{"logFolderPrefix", R"("sk")"}})).toUtf8());
    // The expected text has three lines, from the general failure down to its cause. It also fixes
    // the place of the signature: beside the manifest, under the same name with ".sig" added.
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<StowkeeperManifest>(path); }),
              Thrown<Core::SignatureException>(
                  "Failed to load manifest file.\nCannot validate digital signature of JSON document " + path +
                  ".\nThe manifest file '" + path + "' has no signature file '" + path + ".sig'."));
    // Nothing but the signing happens between the refusal and the successful load, so it alone
    // accounts for the change.
    SignFile(path);
    EXPECT_EQ(ManifestLoader::FromFileChecked<StowkeeperManifest>(path)->GetLogFolderPrefix(), "sk");
    EXPECT_EQ(ManifestLoader::FromFile<StowkeeperManifest>(path)->GetId(), "zolva.stowkeeper");
}

} // namespace

} // namespace stowkeeper_manifest_converters_test
