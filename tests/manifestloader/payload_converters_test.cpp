/*
 * Checks how ManifestLoader turns JSON objects into Payload and CheckSum values, and with which
 * exception it refuses bad ones. Single values are read through ToPayload or a direct converter
 * call, while refusals are listed as ConversionCase tables that ExpectConversions runs against the
 * converter. One test goes a step further and loads a payload list into a BootstrapperManifest,
 * where repeated file names matter. The expected messages also fix the order in which keys are
 * read, since the first fault met is the one reported.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/payload/check_sum.h"
#include "datamodel/payload/payload.h"
#include "tests/manifestloader/loader_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ChecksumAlgorithm;
using Core::LogicErrorException;
using DataModel::CheckSum;
using DataModel::Payload;

// The temporary Json lives until the end of the return statement, so the document is still there
// while the converter reads it.
Payload ToPayload(const QString& text)
{
    return ManifestLoader::JsonObjectToPayload(Json(text).Object());
}

// The checksums as "algorithm:value" texts, in list order.
QStringList Texts(const QList<CheckSum>& checkSums)
{
    QStringList texts;
    for (const CheckSum& checkSum : checkSums) {
        // The algorithm is written as the number of its enumerator: 0 for sha256, 1 for sha384 and
        // 2 for sha512. A sha256 of "11" thus becomes "0:11", and a new enumerator placed before
        // these would change the expected texts.
        texts.append(QString("%1:%2").arg(int(checkSum.GetAlgorithm())).arg(checkSum.GetValue()));
    }
    return texts;
}

TEST(PayloadConverterTest, AFileNameAloneLeavesEveryOtherFieldAtItsDefault)
{
    // fileName is the one key a payload needs. The unknown key is passed over whatever its value,
    // here an array.
    const Payload payload = ToPayload(R"({"fileName": "pkg.zip", "unknownKey": [1, 2]})");
    EXPECT_EQ(payload.GetFileName(), "pkg.zip");
    EXPECT_TRUE(payload.GetCheckSums().isEmpty());
    EXPECT_EQ(payload.GetSize(), 0);
    EXPECT_EQ(payload.GetUrl(), "");
    EXPECT_FALSE(payload.GetCache());
    EXPECT_FALSE(payload.GetPreDownload());
}

TEST(PayloadConverterTest, ReadsEveryKeyAndOrdersChecksumsByAlgorithm)
{
    // The checksums are written as sha512, sha256, sha384, so the expected 0, 1, 2 order cannot
    // come from the JSON. The size is above 4294967295, the largest unsigned 32-bit number, and
    // would be cut short in a narrower type.
    const Payload payload = ToPayload(R"({
        "sha512": "C0FFEE", "url": "https://example.invalid/pkg.zip", "sha256": "aBc123",
        "size": 5000000000, "cache": true, "preDownload": true, "fileName": "sub/pkg.zip", "sha384": "99"
    })");
    EXPECT_EQ(payload.GetFileName(), "sub/pkg.zip");
    EXPECT_EQ(payload.GetSize(), 5000000000LL);
    EXPECT_EQ(payload.GetUrl(), "https://example.invalid/pkg.zip");
    EXPECT_TRUE(payload.GetCache());
    EXPECT_TRUE(payload.GetPreDownload());
    // Letter case is kept; lengths are not checked against the algorithm.
    EXPECT_EQ(Texts(payload.GetCheckSums()), QStringList({"0:aBc123", "1:99", "2:C0FFEE"}));
}

TEST(PayloadConverterTest, AcceptsSizesAndNamesAsWritten)
{
    // A negative size is taken as it is; the converter checks the kind of number, not its range.
    EXPECT_EQ(ToPayload(R"({"fileName": "a", "size": -5})").GetSize(), -5);
    // The largest int64. One more, 9223372036854775808, is refused in the table of the next test.
    EXPECT_EQ(ToPayload(R"({"fileName": "a", "size": 9223372036854775807})").GetSize(), 9223372036854775807LL);
    // The bracketed part is kept as text; nothing is put in its place during conversion.
    EXPECT_EQ(ToPayload(R"({"fileName": "[InstallDir]/bin/tool"})").GetFileName(), "[InstallDir]/bin/tool");
    // Two dots inside a longer name are no step upwards; ".." is refused where it stands as a
    // whole path segment.
    EXPECT_EQ(ToPayload(R"({"fileName": "a..b/c.zip"})").GetFileName(), "a..b/c.zip");
    // A key repeated: the first member counts.
    EXPECT_EQ(ToPayload(R"({"fileName": "first", "fileName": "second"})").GetFileName(), "first");
}

TEST(PayloadConverterTest, RefusesBadValuesInKeyOrder)
{
    // Keys are matched by exact case, so "FileName" counts as missing, and null is a value of the
    // wrong kind, not an absent key. 12.0 is refused though it is a whole number, because it is
    // written with a fraction. Backslashes separate segments just as slashes do: "sub\..\pkg.zip"
    // is refused for its ".." segment. The last rows get a different message, since such names
    // stay inside the folder but name no file in it.
    const ConversionCase cases[] = {
        {R"({})", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"({"FileName": "a"})", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        // "cache" is read before "fileName".
        {R"({"cache": "yes"})", Thrown<LogicErrorException>("JSON value 'cache' is not bool")},
        {R"({"fileName": "a", "preDownload": 1})", Thrown<LogicErrorException>("JSON value 'preDownload' is not bool")},
        {R"({"fileName": 5})", Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {R"({"fileName": null})", Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {R"({"fileName": "a", "size": 12.0})", Thrown<LogicErrorException>("JSON value 'size' is not int64")},
        {R"({"fileName": "a", "size": "12"})", Thrown<LogicErrorException>("JSON value 'size' is not int64")},
        {R"({"fileName": "a", "size": 9223372036854775808})",
         Thrown<LogicErrorException>("JSON value 'size' is not int64")},
        {R"({"fileName": "a", "url": null})", Thrown<LogicErrorException>("JSON value 'url' is not string")},
        {R"({"fileName": "a", "sha256": ""})", Thrown<LogicErrorException>("Incorrect checkSum format: ")},
        {R"({"fileName": "a", "sha384": "ab:cd"})", Thrown<LogicErrorException>("Incorrect checkSum format: ab:cd")},
        {R"({"fileName": "a", "sha512": null})", Thrown<LogicErrorException>("JSON value 'sha512' is not string")},
        // Of two faults the earlier key is reported.
        {R"({"sha256": "", "size": 1.5, "fileName": "a"})",
         Thrown<LogicErrorException>("JSON value 'size' is not int64")},
        // Names that would leave the folder they are joined to.
        {R"({"fileName": "/etc/passwd"})", Thrown<LogicErrorException>("Incorrect relative path: /etc/passwd")},
        {R"({"fileName": "../pkg.zip"})", Thrown<LogicErrorException>("Incorrect relative path: ../pkg.zip")},
        {R"({"fileName": "sub/../../pkg.zip"})",
         Thrown<LogicErrorException>("Incorrect relative path: sub/../../pkg.zip")},
        {R"({"fileName": "sub\\..\\pkg.zip"})",
         Thrown<LogicErrorException>("Incorrect relative path: sub\\..\\pkg.zip")},
        {R"({"fileName": "C:\\pkg.zip"})", Thrown<LogicErrorException>("Incorrect relative path: C:\\pkg.zip")},
        // Names of the package folder itself.
        {R"({"fileName": ""})", Thrown<LogicErrorException>("Incorrect file name: ")},
        {R"({"fileName": "."})", Thrown<LogicErrorException>("Incorrect file name: .")},
        {R"({"fileName": "sub/."})", Thrown<LogicErrorException>("Incorrect file name: sub/.")},
        // The path check comes right after the name, before later keys.
        {R"({"fileName": "/x", "size": "1"})", Thrown<LogicErrorException>("Incorrect relative path: /x")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPayload, cases);
}

TEST(PayloadConverterTest, ADocumentKeepsTheFirstPayloadOfAFileName)
{
    // The third payload repeats the file name "a" with another checksum, so the value that remains
    // tells which of the two was kept.
    const Json json(R"({"payloads": [{"fileName": "a", "sha256": "11"}, {"fileName": "b"},
                                     {"fileName": "a", "sha256": "22"}]})");
    DataModel::BootstrapperManifest manifest;
    // The arguments are the key to read, the object that holds it, the receiving manifest, the
    // method that takes each payload and the converter that makes it from an element.
    ManifestLoader::PushBackAllObj("payloads", json.Object(), &manifest,
                                   &DataModel::BootstrapperManifest::PushBackPayload,
                                   &ManifestLoader::JsonObjectToPayload, {});
    const QList<Payload> payloads = manifest.GetPayloads();
    // Stops the test before the indexes below could run past the end.
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0].GetFileName(), "a");
    // "11" is the checksum of the first "a"; the later "22" neither replaces it nor is added to
    // it.
    EXPECT_EQ(Texts(payloads[0].GetCheckSums()), QStringList({"0:11"}));
    EXPECT_EQ(payloads[1].GetFileName(), "b");
}

TEST(CheckSumConverterTest, ReadsTheValueAndAnAlgorithmInAnyCase)
{
    // In this form the algorithm is a value of its own, not the key as in a payload, and its
    // letter case does not matter. The case of the checksum is kept, so "Ab12" comes back
    // unchanged. The last row shows that the order of the two keys is free.
    const struct {
        const char* json;
        ChecksumAlgorithm algorithm;
    } cases[] = {
        {R"({"checksum": "Ab12", "algorithm": "sha256"})", ChecksumAlgorithm::Sha256},
        {R"({"checksum": "Ab12", "algorithm": "SHA384"})", ChecksumAlgorithm::Sha384},
        {R"({"algorithm": "Sha512", "checksum": "Ab12"})", ChecksumAlgorithm::Sha512},
    };
    for (const auto& c : cases) {
        const CheckSum checkSum = ManifestLoader::JsonObjectToCheckSum(Json(c.json).Object());
        EXPECT_EQ(checkSum.GetAlgorithm(), c.algorithm) << c.json;
        EXPECT_EQ(checkSum.GetValue(), "Ab12") << c.json;
    }
}

TEST(CheckSumConverterTest, RefusesAMissingValueAndAnUnknownAlgorithm)
{
    // The two required keys fail differently: a missing checksum gives MissingField, a missing
    // algorithm NotFound. A name that is present but unknown, such as md5, gives NotAllowed. The
    // value itself passes the same format check as in a payload, where a space or a colon is
    // refused.
    const ConversionCase cases[] = {
        {R"({"algorithm": "sha256"})", Thrown<ManifestSchemaException>(MissingField("checksum"))},
        {R"({"checksum": "ab"})", Thrown<ManifestSchemaException>(NotFound("algorithm"))},
        {R"({"checksum": "ab", "algorithm": "md5"})", Thrown<ManifestSchemaException>(NotAllowed("algorithm"))},
        {R"({"checksum": "a b", "algorithm": "sha256"})",
         Thrown<LogicErrorException>("Incorrect checkSum format: a b")},
        {R"({"checksum": "ab", "algorithm": 1})", Thrown<LogicErrorException>("JSON value 'algorithm' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToCheckSum, cases);
}

} // namespace
