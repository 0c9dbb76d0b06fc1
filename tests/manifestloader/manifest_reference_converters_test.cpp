/*
 * Pins down how JSON text becomes a ManifestReference through
 * ManifestLoader::ConvertToManifestReference. Good input goes through ToReference and is checked
 * getter by getter; refused input stands in a table that pairs each text with the exception it
 * must raise. The package version range gets a test of its own because the manifest type decides
 * whether it is read. The last test also reads the log, since a repeated payload is dropped with a
 * warning instead of an exception.
 */
#include "manifestloader/manifest_loader.h"

#include "core/version_range.h"
#include "datamodel/any_version_range.h"
#include "datamodel/manifest_reference.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace manifest_reference_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::ManifestReference;
using DataModel::ManifestType;

// The text that GetPackageVersion().ToString() must give when a reference takes no range from its
// JSON, whether the key is absent or not read for that type.
const QString anyVersion = RangeText("");

std::unique_ptr<ManifestReference> ToReference(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToManifestReference, text);
}

// Keeps the payload order, so one list comparison checks number, names and order together.
QStringList FileNames(const ManifestReference& reference)
{
    QStringList names;
    for (const DataModel::Payload& payload : reference.GetPayloads()) {
        names.append(payload.GetFileName());
    }
    return names;
}

TEST(ConvertToManifestReferenceTest, ReadsTheHeaderOfTheReferencedManifestAndItsPayloads)
{
    const auto reference = ToReference(R"j({
        "id": "zolva.suite.packages", "version": "2024.1.0.17", "type": "packagemanifest", "language": "de_DE",
        "payloads": [{"fileName": "packagemanifest.json", "url": "https://downloads.example.invalid/p.json",
                      "size": 4096, "sha256": "00ff"},
                     {"fileName": "packagemanifest.json.sig", "size": 2048}],
        "includes": [{"id": "ignored"}]})j");
    EXPECT_EQ(reference->GetId(), "zolva.suite.packages");
    EXPECT_EQ(reference->GetVersion().ToString(), "2024.1.0.17");
    EXPECT_EQ(reference->GetType(), ManifestType::packagemanifest);
    // The language is normalised on the way in: "de_DE" comes back with a hyphen and in lower
    // case.
    EXPECT_EQ(reference->GetLanguage(), "de-de");
    // ASSERT, not EXPECT, because first() below must not be called on an empty list.
    ASSERT_EQ(FileNames(*reference), QStringList({"packagemanifest.json", "packagemanifest.json.sig"}));
    const DataModel::Payload first = reference->GetPayloads().first();
    EXPECT_EQ(first.GetUrl(), "https://downloads.example.invalid/p.json");
    EXPECT_EQ(first.GetSize(), 4096);
    ASSERT_EQ(first.GetCheckSums().size(), 1);
    EXPECT_EQ(first.GetCheckSums().first().GetValue(), "00ff");
    EXPECT_EQ(reference->GetPackageVersion().ToString(), anyVersion);

    // Only the three required keys. Payloads, language and package version may be absent and then
    // read as empty list, empty text and any version.
    const auto bare = ToReference(R"j({"id": "a", "version": "1.0", "type": "component"})j");
    EXPECT_TRUE(bare->GetPayloads().isEmpty());
    EXPECT_EQ(bare->GetLanguage(), "");
    EXPECT_EQ(bare->GetPackageVersion().ToString(), anyVersion);

    // A lone object is accepted in place of an array and gives a list of one payload.
    const auto single = ToReference(
        R"j({"id": "a", "version": "1.0", "type": "installer", "payloads": {"fileName": "installer.json"}})j");
    EXPECT_EQ(FileNames(*single), QStringList({"installer.json"}));
}

TEST(ConvertToManifestReferenceTest, OnlyAChannelReferenceReadsItsPackageVersions)
{
    // The JSON built below carries the same packageVersion in each row, so a different result can
    // come only from the type.
    const struct {
        const char* type;
        QString range;
    } cases[] = {
        {"channelmanifest", RangeText("[2024.1,2025.0)")},
        {"packagemanifest", anyVersion},
        {"contentmanifest", anyVersion},
        {"product", anyVersion},
    };
    for (const auto& c : cases) {
        // The delimiter j is needed here: the range ends in a parenthesis followed by a quote,
        // which would close a plain raw string in the middle of the JSON.
        const auto reference =
            ToReference(QString(R"j({"id": "a", "version": "1.0", "type": "%1", "packageVersion": "[2024.1,2025.0)"})j")
                            .arg(c.type));
        EXPECT_EQ(reference->GetPackageVersion().ToString(), c.range) << c.type;
    }
    // Not read, so not checked either, for any other type.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToManifestReference,
                         R"j({"id": "a", "version": "1.0", "type": "packagemanifest", "packageVersion": 7})j"),
              Nothing());
}

TEST(ConvertToManifestReferenceTest, RefusesBadReferences)
{
    // A missing type is reported with another text than a missing id or version. Type names are
    // case-sensitive, so "Channelmanifest" is unknown. The packageVersion rows use channelmanifest
    // because for the other types tried above the key is not read and could not fail; "2024.1"
    // without brackets is a version, not a range.
    const ConversionCase cases[] = {
        {R"j({"version": "1.0", "type": "channelmanifest"})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "a", "type": "channelmanifest"})j", Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"j({"id": "a", "version": "1.0"})j", Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"j({"id": "a", "version": "1.0", "type": "Channelmanifest"})j",
         Thrown<Core::CoreException>(
             "'Channelmanifest' is unknown manifest type name. Conversion to manifest type is failed.")},
        {R"j({"id": "a", "version": "1.0", "type": "channelmanifest", "packageVersion": "2024.1"})j",
         Thrown<LogicErrorException>("Incorrect version range format: 2024.1")},
        {R"j({"id": "a", "version": "1.0", "type": "channelmanifest", "packageVersion": 2024})j",
         Thrown<LogicErrorException>("JSON value 'packageVersion' is not string")},
        {R"j({"id": "a", "version": "1.0", "type": "channelmanifest", "payloads": [{"url": "u"}]})j",
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "a", "version": "1.0", "type": "channelmanifest", "payloads": [{"fileName": "a", "size": "1"}]})j",
         Thrown<LogicErrorException>("JSON value 'size' is not int64")},
    };
    ExpectConversions(&ManifestLoader::ConvertToManifestReference, cases);
}

class ManifestReferencePayloadTest : public MainLogTest {};

TEST_F(ManifestReferencePayloadTest, ARepeatedFileNameKeepsTheFirstPayloadWithOneWarning)
{
    // Names are compared with case: "C.json" is a second payload, while the third entry repeats
    // "c.json" and is dropped, so size 1 stays and size 3 is lost.
    const auto reference = ToReference(R"j({"id": "zolva.channel", "version": "1.0", "type": "channelmanifest",
        "payloads": [{"fileName": "c.json", "size": 1}, {"fileName": "C.json", "size": 2},
                     {"fileName": "c.json", "size": 3}]})j");
    ASSERT_EQ(FileNames(*reference), QStringList({"c.json", "C.json"}));
    EXPECT_EQ(reference->GetPayloads().first().GetSize(), 1);
    // The first filter counts what PushBackPayload logged at all, the second only the full
    // message. Both being 1 means that this message is the only one.
    EXPECT_EQ(Logged().filter("<ManifestReference::PushBackPayload>").size(), 1);
    EXPECT_EQ(Logged()
                  .filter("<ManifestReference::PushBackPayload> ManifestReference [zolva.channel] already has payload "
                          "with filename [c.json]")
                  .size(),
              1);
}

} // namespace

} // namespace manifest_reference_converters_test
