/*
 * Feeds JSON text for content manifests to ManifestLoader::ConvertToContentManifest and checks the
 * resulting object or the exact exception. Documents are put together from shared header members
 * with a case's own members laid over them, or written out in full. Input that must convert goes
 * through ToContent; refused input goes through Converting, whose Outcome is compared with the
 * expected exception type and message.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/content_manifest.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace content_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::ContentManifest;
using DataModel::ManifestType;

// The values are JSON source, not plain strings: a string carries its own quotes, so a case can
// put an array or an object in the same place.
const Members header = {{"id", R"("zolva.content")"}, {"version", R"("1.0")"}, {"type", R"("contentmanifest")"}};

std::unique_ptr<ContentManifest> ToContent(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToContentManifest, text);
}

// The type is a free string, so the tests can also name types that 'includes' must refuse.
QString Reference(const char* id, const char* type)
{
    return QString(R"({"id": "%1", "version": "1.0", "type": "%2"})").arg(id, type);
}

class ContentManifestTest : public DocumentTest {};

TEST_F(ContentManifestTest, LoadsPayloadsPackagesAndIncludes)
{
    // 'payloads' is given as a bare object and still becomes a list of one, while 'includes' has
    // to be an array, as the last check of this test shows.
    const auto m = ToContent(
        ObjectText(With(header, {
                                    {"manifestVersion", R"("1.2")"},
                                    {"minimalStowkeeperVersion", R"("3.0.1")"},
                                    {"payloads", R"({"fileName": "compiler.cup", "sha256": "ab"})"},
                                    {"packages", R"([{"id": "zolva.suite", "version": "2025.1", "type": "product"},
                             {"id": "zolva.compiler", "version": "2025.1", "type": "component",
                              "payloads": [{"fileName": "compiler.cup"}]}])"},
                                    // The same id and version under two types are two includes.
                                    {"includes", "[" + Reference("zolva.more", "channelmanifest") + ", " +
                                                     Reference("zolva.more", "contentmanifest") + "]"},
                                })));
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("1.2").ToString());
    EXPECT_EQ(m->GetMinimalStowkeeperVersion().ToString(), Core::Version("3.0.1").ToString());
    EXPECT_EQ(Each(m->GetPayloads(), [](const auto& p) { return p.GetFileName(); }), QStringList({"compiler.cup"}));
    EXPECT_EQ(Each(m->GetPackages(), [](const auto& p) { return p->GetId(); }),
              QStringList({"zolva.suite", "zolva.compiler"}));
    EXPECT_EQ(m->GetPackages()[1]->GetPayloads().size(), 1);
    EXPECT_EQ(Each(m->GetIncludes(), [](const auto& r) { return QString::number(int(r->GetType())); }),
              QStringList({QString::number(int(ManifestType::channelmanifest)),
                           QString::number(int(ManifestType::contentmanifest))}));
    EXPECT_TRUE(Warnings().isEmpty());
    // The log is read before the failing conversion below, so its last line still belongs to the
    // successful one.
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Content Manifest from JSON - done."));

    EXPECT_EQ(Converting(&ManifestLoader::ConvertToContentManifest,
                         ObjectText(With(header, {{"includes", Reference("a", "contentmanifest")}}))),
              Thrown<LogicErrorException>("JSON value 'includes' is not array"));
}

TEST_F(ContentManifestTest, IncludesAdmitOnlyChannelAndContentReferences)
{
    // Shared by the three cases with a known but unsuitable type. In the first of them the valid
    // leading entry does not help: one bad reference fails the whole manifest.
    const Outcome wrongType =
        Thrown<ManifestSchemaException>("Incorrect object type in 'includes' array in Content Manifest JSON.");
    const struct {
        QString includes;
        Outcome expected;
    } cases[] = {
        {"[" + Reference("a", "contentmanifest") + ", " + Reference("b", "packagemanifest") + "]", wrongType},
        {"[" + Reference("a", "bootstrapper") + "]", wrongType},
        {"[" + Reference("a", "product") + "]", wrongType},
        {R"([{"id": "a", "version": "1.0"}])", Thrown<ManifestSchemaException>(MissingField("type"))},
        {R"([{"id": "a", "version": "1.0", "type": 6}])",
         Thrown<LogicErrorException>("JSON value 'type' is not string")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            Converting(&ManifestLoader::ConvertToContentManifest, ObjectText(With(header, {{"includes", c.includes}}))),
            c.expected)
            << c.includes.toStdString();
    }
}

TEST_F(ContentManifestTest, RefusesBadManifests)
{
    // An absent 'type' reads differently by place: the manifest header and a package report
    // NotFound, whereas a reference in 'includes' reports MissingField. A header naming another
    // manifest type is refused even though it is otherwise complete. A payload name such as
    // ../escape.cup, which climbs out of its folder, is not accepted as a relative path.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(header, "type"), Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"({"id": "a", "version": "1.0", "type": "channelmanifest"})",
         Thrown<ManifestSchemaException>("Manifest type 'channelmanifest' doesn't match expected type "
                                         "'contentmanifest'.")},
        {ObjectText(With(header, {{"minimalStowkeeperVersion", R"("three")"}})),
         Thrown<LogicErrorException>("Incorrect version format: three")},
        {ObjectText(With(header, {{"payloads", R"([{"fileName": "../escape.cup"}])"}})),
         Thrown<LogicErrorException>("Incorrect relative path: ../escape.cup")},
        {ObjectText(With(header, {{"packages", R"([{"id": "zolva.suite", "version": "2025.1"}])"}})),
         Thrown<ManifestSchemaException>(NotFound("type"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToContentManifest, c.json), c.expected) << c.json.toStdString();
    }
}

} // namespace

} // namespace content_manifest_converters_test
