/*
 * Checks how JSON text becomes a ChannelManifest, whose packages and includes are lists of
 * references rather than embedded manifests. Documents are built from header plus extra members,
 * or written out whole where header would not fit. Loaded manifests are compared through the ids
 * of their references and the warnings logged on the way; refused ones are compared by exception
 * and message.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/channel_manifest.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::ChannelManifest;

// Has neither packages nor includes, so a test can add either without overriding a member.
const Members header = {
    {"id", R"("zolva.channel.release")"}, {"version", R"("1.0")"}, {"type", R"("channelmanifest")"}};

std::unique_ptr<ChannelManifest> ToChannel(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToChannelManifest, text);
}

// The version is fixed at 1.0, so two references with one id can differ only in type. For example,
// "zolva.tool" and "component" give {"id": "zolva.tool", "version": "1.0", "type": "component"}.
QString Reference(const char* id, const char* type)
{
    return QString(R"({"id": "%1", "version": "1.0", "type": "%2"})").arg(id, type);
}

// Keeps the list order, so a comparison also checks which of two repeats stayed and where.
QStringList Ids(const QList<std::shared_ptr<DataModel::ManifestReference>>& references)
{
    return Each(references, [](const auto& r) { return r->GetId(); });
}

class ChannelManifestTest : public DocumentTest {};

TEST_F(ChannelManifestTest, LoadsReferencesOfAnyType)
{
    const auto m = ToChannel(
        ObjectText(With(header, {
                                    {"manifestVersion", R"("2.1")"},
                                    {"packages", "[" + Reference("zolva.packages.2025", "packagemanifest") + ", " +
                                                     Reference("zolva.tool", "component") + "]"},
                                    {"includes", "[" + Reference("zolva.channel.beta", "channelmanifest") + ", " +
                                                     Reference("zolva.content", "contentmanifest") + ", " +
                                                     Reference("zolva.content", "packagemanifest") + "]"},
                                })));
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("2.1").ToString());
    EXPECT_EQ(Ids(m->GetPackages()), QStringList({"zolva.packages.2025", "zolva.tool"}));
    // The same id and version under another type is a repeat here.
    EXPECT_EQ(Ids(m->GetIncludes()), QStringList({"zolva.channel.beta", "zolva.content"}));
    // ASSERT guards the calls to first() below, which need a list that is not empty.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings().first().startsWith(
        "<ChannelManifest::PushBackInclude>. ChannelManifest [zolva.channel.release] already has Include "
        "[zolva.content]"))
        << Warnings().first().toStdString();
    // The text has no space after the dash, and endsWith compares it exactly.
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Channel Manifest from JSON -done."));

    // Lists written as their one element are refused, not read as none.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToChannelManifest,
                         ObjectText(With(header, {{"packages", Reference("a", "packagemanifest")}}))),
              Thrown<LogicErrorException>("JSON value 'packages' is not array"));
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToChannelManifest,
                         ObjectText(With(header, {{"includes", Reference("b", "channelmanifest")}}))),
              Thrown<LogicErrorException>("JSON value 'includes' is not array"));
}

TEST_F(ChannelManifestTest, RefusesBadManifests)
{
    // Rows carry complete documents, because one of them leaves out a header member and another
    // changes the type. In the last row the include fails on packageVersion: "1.0" is a plain
    // version, while a range needs brackets, as in "[1.0]".
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(header, "version"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"({"id": "a", "version": "1.0", "type": "contentmanifest"})",
         Thrown<ManifestSchemaException>("Manifest type 'contentmanifest' doesn't match expected type "
                                         "'channelmanifest'.")},
        {ObjectText(With(header, {{"manifestVersion", R"("abc")"}})),
         Thrown<LogicErrorException>("Incorrect version format: abc")},
        {ObjectText(With(header, {{"packages", R"(["packagemanifest.json"])"}})),
         Thrown<LogicErrorException>("JSON value '' is not object")},
        {ObjectText(With(header, {{"includes", R"([{"id": "a", "version": "1.0", "type": "channelmanifest",
                                                    "packageVersion": "1.0"}])"}})),
         Thrown<LogicErrorException>("Incorrect version range format: 1.0")},
    };
    // The document is streamed into the failure message, since the rows have no names to tell them
    // apart.
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToChannelManifest, c.json), c.expected) << c.json.toStdString();
    }
}

} // namespace
