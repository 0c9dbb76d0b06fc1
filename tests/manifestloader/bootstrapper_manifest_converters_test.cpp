/*
 * Checks how JSON text becomes a BootstrapperManifest: which keys are needed, what the defaults
 * are, which repeats are dropped with a warning and which errors stop the load. Each test starts
 * from the members in minimal, then adds, replaces or leaves out some of them and renders the
 * result as the text of one object. Documents that should load go through ToBootstrapper and are
 * compared getter by getter. Refused ones go through Converting, whose outcome is compared with
 * the expected exception and its message.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::BootstrapperManifest;
using DataModel::ManifestType;

// The smallest valid bootstrapper manifest.
const Members minimal = {
    {"id", R"("zolva.bootstrapper")"},
    {"version", R"("5.1")"},
    {"type", R"("bootstrapper")"},
    {"minimalInstallerVersion", R"("5.0")"},
    {"minimalStowkeeperVersion", R"("3.0")"},
    {"payloads", "[]"},
};

// A whole manifest to embed in packages. Its payloads is one object without an array, which is
// read as a list of one. The text is also used bare, as a packages value that must be refused.
const char* const installer = R"({"id": "zolva.installer", "version": "5.1", "type": "installer",
    "installerCacheLocation": {}, "downloadCacheLocation": {}, "payloads": {"fileName": "installer"},
    "logFolderPrefix": "installer"})";
const char* const backend = R"({"id": "zolva.stowkeeper", "version": "3.1", "type": "stowkeeper",
    "logFolderPrefix": "stowkeeper"})";

// For documents expected to load; refusals go through Converting, which gives the exception back
// as a value to compare. The caller owns the returned manifest.
std::unique_ptr<BootstrapperManifest> ToBootstrapper(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToBootstrapperManifest, text);
}

class BootstrapperManifestTest : public DocumentTest {};

// The document repeats one payload and one include, and puts a product between two packages that
// are kept, so a single load shows both the dropping of repeats and the filtering by type.
TEST_F(BootstrapperManifestTest, LoadsTheEmbeddedInstallerAndBackEndAndSkipsOtherPackages)
{
    // minimal already has an empty payloads, so the filled list goes into the first argument of
    // the outer With, whose value is the one that counts. The other members are new to minimal and
    // can simply follow it.
    const auto m = ToBootstrapper(ObjectText(With(
        {{"payloads",
          R"([{"fileName": "bootstrapper"}, {"fileName": "installer.tgz"}, {"fileName": "bootstrapper"}])"}},
        With(minimal,
             {
                 {"manifestVersion", R"("1.0")"},
                 {"startupProduct", R"({"id": "zolva.suite", "version": "2025.1"})"},
                 {"logFolderPrefix", R"("bootstrapper")"},
                 {"adminRightsRequired", "true"},
                 {"display", R"({"localized": [{"language": "en-us", "title": "Zolva Update"}]})"},
                 {"preRequisites", R"({"requireTempFolder": true})"},
                 {"packages",
                  QString("[%1, %2, %3]")
                      .arg(installer, R"({"id": "zolva.suite", "version": "2025.1", "type": "product"})", backend)},
                 {"includes", R"([{"id": "zolva.channel", "version": "1.0", "type": "channelmanifest"},
                                  {"id": "zolva.channel", "version": "1.0", "type": "channelmanifest"}])"},
             }))));
    EXPECT_EQ(m->GetMinimalInstallerVersion().ToString(), Core::Version("5.0").ToString());
    EXPECT_EQ(m->GetMinimalStowkeeperVersion().ToString(), Core::Version("3.0").ToString());
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("1.0").ToString());
    EXPECT_EQ(m->GetStartupProduct().GetId(), "zolva.suite");
    EXPECT_EQ(m->GetLogFolderPrefix(), "bootstrapper");
    EXPECT_TRUE(m->GetAdminRightsRequired());
    EXPECT_EQ(m->GetDisplay().GetLocalizedResource("en-us").GetTitle(), "Zolva Update");
    EXPECT_TRUE(static_cast<const DataModel::PreRequisitesBase&>(*m).GetPreRequisites().GetRequireTempFolder());
    // Three payloads go in and two come out: the second "bootstrapper" is dropped and the first
    // keeps its place.
    EXPECT_EQ(Each(m->GetPayloads(), [](const auto& p) { return p.GetFileName(); }),
              QStringList({"bootstrapper", "installer.tgz"}));

    // The installer and the back end, whole; the product is skipped.
    const QList<std::shared_ptr<DataModel::Manifest>> packages = m->GetPackages();
    // ASSERT ends the test on a wrong count, because the lines below index 0 and 1.
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0]->GetType(), ManifestType::installer);
    // static_pointer_cast makes no run-time check, so the cast rests on the type compared just
    // above.
    EXPECT_EQ(std::static_pointer_cast<DataModel::InstallerManifest>(packages[0])->GetLogFolderPrefix(), "installer");
    EXPECT_EQ(std::static_pointer_cast<DataModel::InstallerManifest>(packages[0])->GetPayloads().size(), 1);
    EXPECT_EQ(packages[1]->GetType(), ManifestType::stowkeeper);
    EXPECT_EQ(std::static_pointer_cast<DataModel::StowkeeperManifest>(packages[1])->GetLogFolderPrefix(), "stowkeeper");
    EXPECT_EQ(m->GetIncludes().size(), 1);
    // One warning for the payload, then one for the include. The skipped product must not add a
    // third.
    ASSERT_EQ(Warnings().size(), 2);
    EXPECT_TRUE(Warnings()[0].startsWith("<BootstrapperManifest::PushBackPayload>. BootstrapperManifest "
                                         "[zolva.bootstrapper]"));
    EXPECT_TRUE(Warnings()[1].startsWith("<BootstrapperManifest::PushBackInclude>. BootstrapperManifest "
                                         "[zolva.bootstrapper] already has Include [zolva.channel]"));
    // The closing message must be the last one, after anything logged while the embedded packages
    // are read.
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Bootstrapper Manifest from JSON - done."));
}

TEST_F(BootstrapperManifestTest, TheSmallestDocumentLoadsAndPackagesMustBeAnArray)
{
    const auto m = ToBootstrapper(ObjectText(minimal));
    // payloads has to be present but may be empty, while packages and adminRightsRequired may be
    // left out.
    EXPECT_TRUE(m->GetPayloads().isEmpty());
    EXPECT_TRUE(m->GetPackages().isEmpty());
    EXPECT_FALSE(m->GetAdminRightsRequired());

    // One package written without its array is refused, not read as none.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToBootstrapperManifest,
                         ObjectText(With({{"packages", installer}}, minimal))),
              Thrown<LogicErrorException>("JSON value 'packages' is not array"));
}

TEST_F(BootstrapperManifestTest, EveryRequiredKeyIsNeeded)
{
    // The second argument of ObjectText names the member to leave out, so each round lacks one key
    // and the message must name that key.
    for (const char* key : {"minimalInstallerVersion", "minimalStowkeeperVersion", "payloads"}) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToBootstrapperManifest, ObjectText(minimal, key)),
                  Thrown<ManifestSchemaException>(MissingField(key)))
            << key;
    }
    // Reported before the later keys are looked at.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToBootstrapperManifest,
                         ObjectText(With({{"startupProduct", "7"}, {"packages", R"([{"id": "x"}])"}}, minimal),
                                    "minimalStowkeeperVersion")),
              Thrown<ManifestSchemaException>(MissingField("minimalStowkeeperVersion")));
}

TEST_F(BootstrapperManifestTest, RefusesBadManifests)
{
    // Each row has the members to lay over minimal and the exception they cause. An array element
    // has no key of its own, hence the '' in the message for a bare string in packages.
    const struct {
        Members first;
        Outcome expected;
    } cases[] = {
        {{{"adminRightsRequired", "null"}},
         Thrown<LogicErrorException>("JSON value 'adminRightsRequired' is not bool")},
        {{{"minimalInstallerVersion", R"("five")"}}, Thrown<LogicErrorException>("Incorrect version format: five")},
        // An embedded installer without its payloads fails with its own text.
        {{{"packages", R"([{"id": "zolva.installer", "version": "5.1", "type": "installer",
                            "installerCacheLocation": {}, "downloadCacheLocation": {}}])"}},
         Thrown<ManifestSchemaException>(MissingField("payloads"))},
        {{{"packages", R"([{"id": "zolva.installer", "version": "5.1"}])"}},
         Thrown<ManifestSchemaException>(MissingField("type"))},
        {{{"packages", R"(["installer.json"])"}}, Thrown<LogicErrorException>("JSON value '' is not object")},
        {{{"includes", R"([{"id": "a", "version": "1.0", "type": "Channel"}])"}},
         Thrown<Core::CoreException>(
             "'Channel' is unknown manifest type name. Conversion to manifest type is failed.")},
        {{{"type", R"("installer")"}},
         Thrown<ManifestSchemaException>("Manifest type 'installer' doesn't match expected type 'bootstrapper'.")},
    };
    // c.first is the first argument so that its values win over those in minimal. The last row
    // depends on it: type "installer" must replace "bootstrapper" for the mismatch to be seen.
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToBootstrapperManifest, ObjectText(With(c.first, minimal))),
                  c.expected)
            << ObjectText(c.first).toStdString();
    }
}

} // namespace
