/*
 * Checks how a JSON text becomes an InstallerManifest, and which exception and reason come out
 * when it cannot. Documents are assembled as text from `minimal` plus extra members, passed
 * through ManifestLoader::ConvertToInstallerManifest, and then either read back through the
 * getters or compared as an Outcome. When a key occurs twice the first occurrence counts, so a
 * test overrides a member of `minimal` by placing its own ahead of it. The log captured by the
 * fixture belongs to the expected result as well, because a dropped duplicate package shows up
 * there as a warning.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace installer_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::InstallerManifest;
using DataModel::StowkeeperManifest;

// The smallest valid installer manifest.
const Members minimal = {
    {"id", R"("zolva.installer")"},
    {"version", R"("5.0")"},
    {"type", R"("installer")"},
    {"installerCacheLocation", R"({"perMachine": "/var/cache/zolva/installer"})"},
    {"downloadCacheLocation", R"({"perMachine": "/var/cache/zolva/downloads", "perUser": "[UserHome]/.dl"})"},
    {"payloads", R"([{"fileName": "installer"}])"},
};

// The parsed document is a temporary inside Convert and is gone when this returns, so the tests
// read the manifest after its JSON source has been destroyed.
std::unique_ptr<InstallerManifest> ToInstaller(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToInstallerManifest, text);
}

// Joins both roles into one text, so a single comparison also catches a path stored under the
// wrong role: a per-machine path alone gives "/opt/zolva/installer | ", a per-user path alone
// gives " | [TempFolder]".
QString Paths(const DataModel::RoleDependentData<QString>& paths)
{
    return paths.GetPerMachine() + " | " + paths.GetPerUser();
}

// Gives a whole stowkeeper document for use inside `packages`. The prefix serves as a marker: it
// tells which of two documents with the same id and version was kept.
QString Backend(const QString& id, const QString& version, const QString& prefix)
{
    // The three-argument form of arg() fills all places in one pass, so a percent sequence inside
    // an id or prefix is not taken for another place.
    return QString(R"({"id": "%1", "version": "%2", "type": "stowkeeper", "logFolderPrefix": "%3",
                       "payloads": {"fileName": "stowkeeper"}})")
        .arg(id, version, prefix);
}

class InstallerManifestTest : public DocumentTest {};

TEST_F(InstallerManifestTest, LoadsItsKeysWithTheBackEndsItCarries)
{
    // An empty cache location will do; it goes first, since the first of a
    // repeated key counts.
    const auto m = ToInstaller(
        ObjectText(With(With({{"installerCacheLocation", "{}"}}, minimal),
                        {
                            {"logFolderPrefix", R"("installer")"},
                            {"adminRightsRequired", "true"},
                            {"installDir", R"({"linux": {"perMachine": "/opt/zolva/installer"}})"},
                            {"downloadDir", R"({"linux": {"perUser": "[TempFolder]"}})"},
                            {"preRequisites", R"({"requireAdminRights": true})"},
                            {"installSize", R"({"additionalDirs": {"a": 10, "b": 20}})"},
                            {"packages", "[" + Backend("zolva.stowkeeper", "3.0", "first") + ", " +
                                             Backend("zolva.stowkeeper.next", "3.1", "second") + ", " +
                                             Backend("zolva.stowkeeper", "3.0", "repeat") + "]"},
                            {"includes", R"([{"id": "zolva.packages", "version": "1.0", "type": "packagemanifest"},
                                  {"id": "zolva.tool", "version": "1.0", "type": "component"}])"},
                            {"display", R"({"localized": [{"language": "en-us", "title": "Zolva Installer"}]})"},
                            // Unified-package keys this document does not read.
                            {"visible", "true"},
                            {"dependencies", R"([{"id": "x", "version": "[1.0]"}])"},
                        })));
    EXPECT_EQ(m->GetType(), DataModel::ManifestType::installer);
    EXPECT_EQ(m->GetLogFolderPrefix(), "installer");
    EXPECT_TRUE(m->GetAdminRightsRequired());
    EXPECT_EQ(Paths(m->GetInstallationDirectory().GetLinuxPath()), "/opt/zolva/installer | ");
    EXPECT_EQ(Paths(m->GetDownloadDirectory().GetLinuxPath()), " | [TempFolder]");
    // The leading `{}` wins over the path in `minimal`; with the order reversed the per-machine
    // side would read /var/cache/zolva/installer.
    EXPECT_EQ(Paths(m->GetInstallerCacheLocation()), " | ");
    EXPECT_EQ(Paths(m->GetDownloadCacheLocation()), "/var/cache/zolva/downloads | [UserHome]/.dl");
    EXPECT_TRUE(static_cast<const DataModel::PreRequisitesBase&>(*m).GetPreRequisites().GetRequireAdminRights());
    // `installSize` carries only `additionalDirs` here, and without an `installDir` key the size
    // stays 0.
    EXPECT_EQ(m->GetInstallationDirectorySize(), 0);
    EXPECT_EQ(Each(m->GetAdditionalDirectorySizes(),
                   [](const auto& s) { return s.GetLocation() + "=" + QString::number(s.GetSize()); }),
              QStringList({"a=10", "b=20"}));
    EXPECT_EQ(Each(m->GetPayloads(), [](const auto& p) { return p.GetFileName(); }), QStringList({"installer"}));

    // Both back ends load whole; the repeat of the first is dropped.
    EXPECT_EQ(Each(m->GetPackages(),
                   [](const std::shared_ptr<DataModel::Manifest>& p) {
                       // static_pointer_cast makes no check at run time. The cast holds because
                       // `packages` refuses a document whose type is not stowkeeper, as
                       // RefusesBadManifests shows with an installer one.
                       return p->GetId() + " " + std::static_pointer_cast<StowkeeperManifest>(p)->GetLogFolderPrefix();
                   }),
              QStringList({"zolva.stowkeeper first", "zolva.stowkeeper.next second"}));
    // Backend() writes `payloads` as a bare object, which has to arrive as a list of one.
    EXPECT_EQ(std::static_pointer_cast<StowkeeperManifest>(m->GetPackages().last())->GetPayloads().size(), 1);
    EXPECT_EQ(Each(m->GetIncludes(), [](const auto& r) { return r->GetId(); }),
              QStringList({"zolva.packages", "zolva.tool"}));
    EXPECT_EQ(m->GetDisplay().GetLocalizedResource("en-us").GetTitle(), "Zolva Installer");
    // The document sets `visible` to true, so false here proves that the value was not taken from
    // it.
    EXPECT_FALSE(m->IsVisible());
    EXPECT_TRUE(m->GetDependencies().isEmpty());
    // This has to be an ASSERT, since first() below needs a list that is not empty.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings().first().startsWith(
        "<InstallerManifest::PushBackPackage>. InstallerManifest [zolva.installer] already has Package "
        "[zolva.stowkeeper]"))
        << Warnings().first().toStdString();
    // filter() matches substrings, so the opening message and the "- done." message are both
    // counted, which makes two for one manifest.
    EXPECT_EQ(Logged().filter("Deserializing Installer Manifest from JSON").size(), 2);
    // Three, although two packages are kept: the repeated back end is converted to the end before
    // the manifest turns it away.
    EXPECT_EQ(Logged().filter("Deserializing Stowkeeper Manifest from JSON - done.").size(), 3);
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Installer Manifest from JSON - done."));
}

TEST_F(InstallerManifestTest, TheSmallestDocumentLoadsAndListsOfOtherShapesAreReadAsTheyMayBe)
{
    const auto m = ToInstaller(ObjectText(minimal));
    EXPECT_EQ(m->GetLogFolderPrefix(), "");
    EXPECT_FALSE(m->GetAdminRightsRequired());
    EXPECT_TRUE(m->GetPackages().isEmpty());
    EXPECT_TRUE(m->GetIncludes().isEmpty());

    // `payloads` may be one object or an empty array; `packages` and
    // `includes` must be arrays.
    Members shaped = {{"payloads", R"({"fileName": "installer", "size": 5})"}};
    // `minimal` brings its own `payloads`, so it must come second for the single object to be the
    // one that is read.
    shaped.append(minimal);
    const auto single = ToInstaller(ObjectText(shaped));
    ASSERT_EQ(single->GetPayloads().size(), 1);
    EXPECT_EQ(single->GetPayloads().first().GetSize(), 5);
    // The stowkeeper object would be accepted as an array element, so the refusal can only come
    // from the missing array around it.
    for (const auto& [key, value] : {std::pair<QString, QString>{"packages", Backend("zolva.stowkeeper", "3.0", "x")},
                                     {"includes", R"({"id": "a", "version": "1", "type": "zip"})"}}) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToInstallerManifest, ObjectText(With({{key, value}}, minimal))),
                  Thrown<LogicErrorException>(QString("JSON value '%1' is not array").arg(key)));
    }
    Members empty = {{"payloads", "[]"}};
    empty.append(minimal);
    // A required key only has to be present: an empty `payloads` array passes, while leaving the
    // key out is refused in EveryRequiredKeyIsNeeded.
    EXPECT_TRUE(ToInstaller(ObjectText(empty))->GetPayloads().isEmpty());
}

TEST_F(InstallerManifestTest, EveryRequiredKeyIsNeeded)
{
    // Each case takes one key out of an otherwise valid document, so the reason must name exactly
    // that key.
    const struct {
        const char* removed;
        Outcome expected;
    } cases[] = {
        {"id", Thrown<ManifestSchemaException>(MissingField("id"))},
        {"installerCacheLocation", Thrown<ManifestSchemaException>(MissingField("installerCacheLocation"))},
        {"downloadCacheLocation", Thrown<ManifestSchemaException>(MissingField("downloadCacheLocation"))},
        {"payloads", Thrown<ManifestSchemaException>(MissingField("payloads"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToInstallerManifest, ObjectText(minimal, c.removed)), c.expected)
            << c.removed;
    }
}

TEST_F(InstallerManifestTest, RefusesBadManifests)
{
    // The cases cover a nested document of the wrong type, an incomplete reference and values of
    // the wrong JSON type. An array element has no key, so its message names ''. A null does not
    // count as an absent optional key but as a value of the wrong type, and 1.5 is refused rather
    // than rounded.
    const struct {
        Members extra;
        Outcome expected;
    } cases[] = {
        {{{"packages", R"([{"id": "i", "version": "1.0", "type": "installer"}])"}},
         Thrown<ManifestSchemaException>("Manifest type 'installer' doesn't match expected type 'stowkeeper'.")},
        {{{"packages", R"(["stowkeeper.json"])"}}, Thrown<LogicErrorException>("JSON value '' is not object")},
        {{{"includes", R"([{"id": "a", "type": "component"}])"}},
         Thrown<ManifestSchemaException>(MissingField("version"))},
        {{{"adminRightsRequired", "null"}},
         Thrown<LogicErrorException>("JSON value 'adminRightsRequired' is not bool")},
        {{{"downloadDir", R"("/tmp")"}}, Thrown<LogicErrorException>("JSON value 'downloadDir' is not object")},
        {{{"installSize", R"({"installDir": 1.5})"}},
         Thrown<LogicErrorException>("JSON value 'installDir' is not int64")},
    };
    for (const auto& c : cases) {
        // The extra key goes first, so that the first occurrence counts.
        Members members = c.extra;
        members.append(minimal);
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToInstallerManifest, ObjectText(members)), c.expected)
            << ObjectText(c.extra).toStdString();
    }
    // This document also lacks both cache locations and `payloads`, yet the type is what gets
    // reported, so the type check must stay ahead of the checks for required members.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToInstallerManifest,
                         R"({"id": "a", "version": "1.0", "type": "stowkeeper"})"),
              Thrown<ManifestSchemaException>("Manifest type 'stowkeeper' doesn't match expected type 'installer'."));
}

} // namespace

} // namespace installer_manifest_converters_test
