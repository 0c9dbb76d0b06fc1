/*
 * Checks the value classes that describe a payload: its own fields, its checksums, and the codes,
 * version and transforms of an MSI package. Texts with a fixed format are checked in their
 * setters, which throw a logic error quoting the refused text and keep the previous value. The
 * checksum and transform lists accept repeats. No log is read here, so plain tests without a
 * fixture are enough.
 */
#include "datamodel/payload/check_sum.h"
#include "datamodel/payload/msi_info.h"
#include "datamodel/payload/payload.h"

#include "tests/datamodel/exception_matchers.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using ZolvaInstaller::Testing::ThrowsLogicError;

namespace {

TEST(CheckSumTest, DefaultsToSha256WithoutValue)
{
    const CheckSum checkSum;
    EXPECT_EQ(checkSum.GetAlgorithm(), Core::ChecksumAlgorithm::Sha256);
    EXPECT_TRUE(checkSum.GetValue().isEmpty());
}

// The setter looks at the characters and not at the length or the algorithm: "xyz123" passes
// although it is neither hexadecimal nor as long as a SHA-256 digest.
TEST(CheckSumTest, ValueIsLettersAndDigitsStoredAsGiven)
{
    // Sixty-four hexadecimal digits make a full SHA-256 digest, and the capitals show that the
    // value is not folded to lower case.
    const QString upperDigest = QString(64, 'A');
    const struct {
        QString value;
        bool valid;
    } cases[] = {{upperDigest, true},  {"deadbeef", true},   {"xyz123", true},     {"", false},
                 {"dead beef", false}, {"dead:beef", false}, {"dead-beef", false}, {"deadbeef\n", false}};
    CheckSum checkSum;
    checkSum.SetValue("0");
    for (const auto& c : cases) {
        if (c.valid) {
            checkSum.SetValue(c.value);
            EXPECT_EQ(checkSum.GetValue(), c.value);
        } else {
            // Read just before the refused call, so the comparison holds whatever the order of the
            // cases. In the present order it is "xyz123", the last accepted value, for each
            // refused case.
            const QString before = checkSum.GetValue();
            EXPECT_TRUE(ThrowsLogicError([&] { checkSum.SetValue(c.value); }, "Incorrect checkSum format: " + c.value));
            EXPECT_EQ(checkSum.GetValue(), before);
        }
    }
    // The value is still "xyz123" at this point: changing the algorithm does not check the stored
    // value against the length of the new digest.
    checkSum.SetAlgorithm(Core::ChecksumAlgorithm::Sha512);
    EXPECT_EQ(checkSum.GetAlgorithm(), Core::ChecksumAlgorithm::Sha512);
}

TEST(PayloadTest, HoldsItsFieldsAndKeepsEveryChecksum)
{
    Payload payload;
    EXPECT_EQ(payload.GetSize(), 0);
    EXPECT_FALSE(payload.GetCache());
    EXPECT_FALSE(payload.GetPreDownload());

    CheckSum sha;
    sha.SetValue("abc");
    payload.SetFileName("data/archive.zip");
    // Larger than 32 bits can hold. A size cut down to 32 bits would come back as 705032704, which
    // is 5000000000 minus 4294967296.
    payload.SetSize(5'000'000'000LL);
    payload.SetUrl("https://example.invalid/archive.zip");
    payload.SetCache(true);
    payload.SetPreDownload(true);
    payload.PushBackCheckSum(sha);
    // The same checksum again is stored a second time, unlike a payload whose file name a manifest
    // reference already holds.
    payload.PushBackCheckSum(sha);
    EXPECT_EQ(payload.GetFileName(), "data/archive.zip");
    EXPECT_EQ(payload.GetSize(), 5'000'000'000LL);
    EXPECT_EQ(payload.GetUrl(), "https://example.invalid/archive.zip");
    EXPECT_TRUE(payload.GetCache());
    EXPECT_TRUE(payload.GetPreDownload());
    // ASSERT ends the test on a wrong count, so the index 1 below is not read past the end of the
    // list.
    ASSERT_EQ(payload.GetCheckSums().size(), 2);
    EXPECT_EQ(payload.GetCheckSums()[1].GetValue(), "abc");
}

TEST(MsiInfoTest, CodesMustBeBracedGuids)
{
    // Mixed case on purpose, so that the upper-case and lower-case forms below are really
    // different texts and each has to be stored as given.
    const QString guid = "{0a1b2c3d-4E5F-6a7b-8C9D-0e1f2a3b4c5d}";
    const struct {
        QString code;
        bool valid;
    } cases[] = {
        {guid, true},
        {guid.toUpper(), true},
        {guid.toLower(), true},
        {guid.mid(1, guid.size() - 2), false},             // no braces
        {"{0a1b2c3d4E5F-6a7b-8C9D-0e1f2a3b4c5d}", false},  // a hyphen missing
        {"{0a1b2c3d-4E5F-6a7b-8C9D-0e1f2a3b4c5}", false},  // 11 digits at the end
        {"{0a1b2c3g-4E5F-6a7b-8C9D-0e1f2a3b4c5d}", false}, // not hexadecimal
        {guid + "\n", false},
    };
    MsiInfo info;
    for (const auto& c : cases) {
        if (c.valid) {
            info.SetProductCode(c.code);
            info.SetUpgradeCode(c.code);
            EXPECT_EQ(info.GetProductCode(), c.code);
            EXPECT_EQ(info.GetUpgradeCode(), c.code);
        } else {
            EXPECT_TRUE(
                ThrowsLogicError([&] { info.SetProductCode(c.code); }, "Incorrect MSI product code format: " + c.code));
            EXPECT_TRUE(
                ThrowsLogicError([&] { info.SetUpgradeCode(c.code); }, "Incorrect MSI upgrade code format: " + c.code));
            // The accepted cases come first and end with the lower-case code, so that is what
            // every refused case must find unchanged. A new accepted case added after it would
            // break this line.
            EXPECT_EQ(info.GetProductCode(), guid.toLower());
        }
    }
}

TEST(MsiInfoTest, DefaultsVersionAndTransforms)
{
    MsiInfo info;
    EXPECT_EQ(info.GetProductLanguage(), 1033);
    EXPECT_EQ(MsiTransform().GetProductLanguage(), 1033);
    // An unset product version equals a default-constructed one, so it can be compared without
    // naming its text.
    EXPECT_EQ(info.GetProductVersion(), Core::Version());

    info.SetProductVersion("2.1");
    // A valid version is in place before this call, so reading "2.1" afterwards shows that the
    // refused text neither replaced nor cleared it.
    EXPECT_TRUE(ThrowsLogicError([&] { info.SetProductVersion("two"); }, "Incorrect version format: two"));
    EXPECT_EQ(info.GetProductVersion().ToString(), "2.1");

    info.PushBackMsiTransform(MsiTransform("de.mst", 1031));
    // The second transform equals the first in both name and language and is still kept, so code
    // that walks the list must expect repeats.
    info.PushBackMsiTransform(MsiTransform("de.mst", 1031));
    const QList<MsiTransform> transforms = info.GetMsiTransforms();
    ASSERT_EQ(transforms.size(), 2);
    EXPECT_EQ(transforms[1].GetFileName(), "de.mst");
    EXPECT_EQ(transforms[1].GetProductLanguage(), 1031);
}

} // namespace
