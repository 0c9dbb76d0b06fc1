/*
 * Checks how ManifestLoader::ConvertToPackageManifest reads the JSON text of a package manifest,
 * and which exception with which message it throws for bad text. The tests build their input from
 * the shared minimal member list: With joins it with further members and ObjectText writes the
 * result out as one object. Documents expected to load go through ToPackageManifest and are
 * checked by their getters, while refused ones go through Converting, whose Outcome is compared
 * with an expected Thrown. The order of the arguments of With matters: a member meant to override
 * one of minimal is passed ahead of it.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/package_manifest.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::ManifestType;
using DataModel::PackageManifest;

// The smallest valid package manifest.
const Members minimal = {
    {"id", R"("zolva.suite.packages")"},
    {"version", R"("2025.1")"},
    {"type", R"("packagemanifest")"},
    {"buildDate", R"("2025-03-01T10:20:30Z")"},
    {"productDisplayVersion", R"("2025 Update 1")"},
    {"productLineId", R"("zolva.suite")"},
    {"productLineName", R"("Zolva Suite")"},
    {"productLineVersion", R"("2025")"},
    {"productRelease", R"("Beta")"},
};

// For documents that are expected to load; the caller owns the manifest. Refusals are tested with
// Converting instead, which hands back an Outcome to compare.
std::unique_ptr<PackageManifest> ToPackageManifest(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToPackageManifest, text);
}

// Writes a reference object as JSON text, so Reference("a", "installer") gives {"id": "a",
// "version": "1.0", "type": "installer"}. The version is fixed, so two references of the same id
// and type are complete repeats. The arguments are inserted without escaping and must hold no
// quotes or backslashes.
QString Reference(const char* id, const char* type)
{
    return QString(R"({"id": "%1", "version": "1.0", "type": "%2"})").arg(id, type);
}

// Adds nothing to DocumentTest; it gives these tests a suite name of their own.
class PackageManifestTest : public DocumentTest {};

TEST_F(PackageManifestTest, LoadsTheProductLineWithItsPackagesAndIncludes)
{
    // Of the four packages, the second and the fourth agree in id and version and both have no
    // language, so the fourth is the repeat. The third differs from them by its language. Among
    // the includes, zolva.content is written twice.
    const auto m = ToPackageManifest(
        ObjectText(With(minimal, {
                                     {"postDate", R"("2025-03-02T08:00:00Z")"},
                                     {"manifestVersion", R"("2.1")"},
                                     {"minimalInstallerVersion", R"("5.0.2")"},
                                     {"packages", R"([{"id": "zolva.suite", "version": "2025.1", "type": "product"},
                             {"id": "zolva.compiler", "version": "2025.1", "type": "component", "visible": true},
                             {"id": "zolva.compiler", "version": "2025.1", "type": "component", "language": "de"},
                             {"id": "zolva.compiler", "version": "2025.1", "type": "component"}])"},
                                     {"includes", "[" + Reference("zolva.channel", "channelmanifest") + ", " +
                                                      Reference("zolva.content", "contentmanifest") + ", " +
                                                      Reference("zolva.bootstrapper", "bootstrapper") + ", " +
                                                      Reference("zolva.content", "contentmanifest") + "]"},
                                 })));
    EXPECT_EQ(m->GetBuildDateString(), "2025-03-01T10:20:30Z");
    EXPECT_EQ(m->GetPostDateString(), "2025-03-02T08:00:00Z");
    // Both sides go through ToString, so the test compares versions without fixing how a version
    // is spelled as text.
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("2.1").ToString());
    EXPECT_EQ(m->GetMinimalInstallerVersion().ToString(), Core::Version("5.0.2").ToString());
    EXPECT_EQ(QStringList({m->GetProductDisplayVersion(), m->GetProductLineId(), m->GetProductLineName(),
                           m->GetProductLineVersion()}),
              QStringList({"2025 Update 1", "zolva.suite", "Zolva Suite", "2025"}));
    EXPECT_EQ(m->GetProductRelease(), DataModel::ReleaseType::beta);
    // Packages of any unified type; a repeat of id, version and language is
    // dropped, another language is not.
    EXPECT_EQ(Each(m->GetPackages(), [](const auto& p) { return p->GetId() + "/" + p->GetLanguage(); }),
              QStringList({"zolva.suite/", "zolva.compiler/", "zolva.compiler/de-de"}));
    // Index 1 is the compiler entry that sets its visible flag itself, not the German one behind
    // it.
    EXPECT_TRUE(m->GetPackages()[1]->IsVisible());
    EXPECT_EQ(m->GetPackages()[0]->GetType(), ManifestType::product);
    // Includes are all kept, repeats too.
    EXPECT_EQ(Each(m->GetIncludes(), [](const auto& r) { return r->GetId(); }),
              QStringList({"zolva.channel", "zolva.content", "zolva.bootstrapper", "zolva.content"}));
    // The count must be asserted, since first() below needs a non-empty list. A single warning
    // also shows that the repeated include, unlike the repeated package, is accepted without one.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings().first().startsWith("<PackageManifest::PushBackPackage> PackageManifest "
                                              "[zolva.suite.packages] already has Package [zolva.compiler]"))
        << Warnings().first().toStdString();
    // Compared by its end, so text in front of the message does not matter. As the last line
    // logged, it marks a conversion that ran through.
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Package Manifest from JSON - done."));
}

TEST_F(PackageManifestTest, TheSmallestDocumentLoadsWithItsDefaults)
{
    const auto m = ToPackageManifest(ObjectText(minimal));
    // With no postDate in the JSON the date stays invalid instead of taking the buildDate.
    EXPECT_FALSE(m->GetPostDate().isValid());
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version().ToString());
    EXPECT_TRUE(m->GetPackages().isEmpty());
    EXPECT_TRUE(m->GetIncludes().isEmpty());
    // A list written as its one element is refused, not read as none.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest,
                         ObjectText(With(minimal, {{"packages", Reference("zolva.suite", "product")}}))),
              Thrown<LogicErrorException>("JSON value 'packages' is not array"));
    // The type channelmanifest is one that includes admit, so the refusal here comes from the
    // shape of the value alone.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest,
                         ObjectText(With(minimal, {{"includes", Reference("a", "channelmanifest")}}))),
              Thrown<LogicErrorException>("JSON value 'includes' is not array"));
}

TEST_F(PackageManifestTest, EveryRequiredKeyIsNeeded)
{
    // ObjectText leaves out the member named by its second argument, so each round drops one key
    // from an otherwise valid document. The key is streamed to tell which round failed.
    for (const char* key :
         {"buildDate", "productDisplayVersion", "productLineId", "productLineName", "productLineVersion"}) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest, ObjectText(minimal, key)),
                  Thrown<ManifestSchemaException>(MissingField(key)))
            << key;
    }
    // A missing productRelease is reported as NotFound, not as MissingField like the keys of the
    // loop, and therefore stands apart from it.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest, ObjectText(minimal, "productRelease")),
              Thrown<ManifestSchemaException>(NotFound("productRelease")));
    // The changed productRelease comes before the "Beta" of minimal and is the one that counts. A
    // text outside the accepted names gives NotAllowed, which differs from the error for an absent
    // key.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest,
                         ObjectText(With({{"productRelease", R"("final")"}}, minimal))),
              Thrown<ManifestSchemaException>(NotAllowed("productRelease")));
    // The first missing key in reading order is the one reported.
    Members both = minimal;
    // The index counts from 0 in minimal, so members added or moved ahead of productLineId there
    // must change it. Together with the dropped buildDate two keys are now missing.
    both.removeAt(5); // productLineId
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest, ObjectText(both, "buildDate")),
              Thrown<ManifestSchemaException>(MissingField("buildDate")));
}

TEST_F(PackageManifestTest, IncludesAdmitOnlyChannelContentAndBootstrapperReferences)
{
    const Outcome wrongType =
        Thrown<ManifestSchemaException>("Incorrect object type in 'includes' array in Package Manifest JSON.");
    // The first row starts with an admitted reference, so one wrong element is enough to refuse
    // the document. "ContentManifest" fails earlier, in the conversion of the type name, which
    // minds letter case and throws a CoreException. An element of an array has no key, hence the
    // empty name in the message for 7.
    const struct {
        QString includes;
        Outcome expected;
    } cases[] = {
        {"[" + Reference("a", "channelmanifest") + ", " + Reference("b", "packagemanifest") + "]", wrongType},
        {"[" + Reference("a", "component") + "]", wrongType},
        {"[" + Reference("a", "installer") + "]", wrongType},
        {R"([{"id": "a", "version": "1.0"}])", Thrown<ManifestSchemaException>(MissingField("type"))},
        {R"([{"id": "a", "version": "1.0", "type": "ContentManifest"}])",
         Thrown<Core::CoreException>(
             "'ContentManifest' is unknown manifest type name. Conversion to manifest type is failed.")},
        {R"([{"id": "a", "version": "1.0", "type": "contentmanifest", "payloads": {"url": "u"}}])",
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"([7])", Thrown<LogicErrorException>("JSON value '' is not object")},
    };
    for (const auto& c : cases) {
        // The includes text is streamed to name the failing row.
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest,
                             ObjectText(With(minimal, {{"includes", c.includes}}))),
                  c.expected)
            << c.includes.toStdString();
    }
}

TEST_F(PackageManifestTest, RefusesBadValues)
{
    // Rows whose key is in minimal override it, while postDate, manifestVersion and packages are
    // added to it. A package without a type is reported as NotFound, although a reference without
    // one in includes gives MissingField.
    const struct {
        Members first;
        Outcome expected;
    } cases[] = {
        {{{"buildDate", R"("2025/03/01")"}}, Thrown<LogicErrorException>("Incorrect build date: 2025/03/01")},
        {{{"postDate", R"("yesterday")"}}, Thrown<LogicErrorException>("Incorrect post date: yesterday")},
        {{{"manifestVersion", R"("abc")"}}, Thrown<LogicErrorException>("Incorrect version format: abc")},
        {{{"productLineId", "7"}}, Thrown<LogicErrorException>("JSON value 'productLineId' is not string")},
        {{{"type", R"("contentmanifest")"}},
         Thrown<ManifestSchemaException>("Manifest type 'contentmanifest' doesn't match expected type "
                                         "'packagemanifest'.")},
        {{{"packages", R"([{"id": "zolva.suite", "version": "2025.1"}])"}},
         Thrown<ManifestSchemaException>(NotFound("type"))},
    };
    for (const auto& c : cases) {
        // Here the members of the row come first, ahead of those of minimal, so that the bad value
        // is the one read. The message prints just these members, which is enough to find the row.
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToPackageManifest, ObjectText(With(c.first, minimal))), c.expected)
            << ObjectText(c.first).toStdString();
    }
}

} // namespace
