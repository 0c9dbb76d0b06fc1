/*
 * Checks how a manifest reference keeps its payload list and its package version range. Payloads
 * are told apart by their exact file name: a repeat is dropped with a warning in the log, while a
 * bad version range throws and leaves the stored one alone. The fixture opens a fresh log for each
 * test, so the warnings compared here come from that test's own calls.
 */
#include "datamodel/manifest_reference.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"
#include "tests/datamodel/manifest_builders.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Keeps the list order, so one comparison covers the count, the order and the names.
QStringList FileNames(const QList<Payload>& payloads)
{
    QStringList names;
    for (const Payload& payload : payloads) {
        names.append(payload.GetFileName());
    }
    return names;
}

class ManifestReferenceTest : public LoggedTest {};

TEST_F(ManifestReferenceTest, SecondPayloadWithAFileNameIsRefusedAndTheFirstStays)
{
    ManifestReference reference;
    reference.SetId("content.main");
    reference.PushBackPayload(PayloadNamed("a.zip", 1));
    reference.PushBackPayload(PayloadNamed("b.zip", 2));
    reference.PushBackPayload(PayloadNamed("A.zip", 3)); // letter case differs: another file
    // The size and the URL differ from the first "a.zip", which shows that the name alone decides.
    // The refused payload must not update the stored one either: the size stays 1 and does not
    // become 99.
    Payload other = PayloadNamed("a.zip", 99);
    other.SetUrl("https://example.invalid/a.zip");
    reference.PushBackPayload(other);

    const QList<Payload> payloads = reference.GetPayloads();
    EXPECT_EQ(FileNames(payloads), QStringList({"a.zip", "b.zip", "A.zip"}));
    EXPECT_EQ(payloads[0].GetSize(), 1);
    EXPECT_EQ(Warnings(), QStringList({"<ManifestReference::PushBackPayload> ManifestReference [content.main] "
                                       "already has payload with filename [a.zip]"}));
}

TEST_F(ManifestReferenceTest, CopiesKeepRefusingDuplicatesIndependently)
{
    ManifestReference original;
    original.PushBackPayload(PayloadNamed("a.zip"));
    // The copy is taken after "a.zip" went in, so it has to know that name and refuse it, while
    // "b.zip" is still new to both objects. If the two shared their record of names, the last push
    // would be refused as well and there would be two warnings.
    ManifestReference copy = original;
    copy.PushBackPayload(PayloadNamed("b.zip"));
    copy.PushBackPayload(PayloadNamed("a.zip"));
    original.PushBackPayload(PayloadNamed("b.zip"));
    EXPECT_EQ(FileNames(original.GetPayloads()), QStringList({"a.zip", "b.zip"}));
    EXPECT_EQ(FileNames(copy.GetPayloads()), QStringList({"a.zip", "b.zip"}));
    EXPECT_EQ(Warnings().size(), 1);
}

TEST_F(ManifestReferenceTest, GettersShareTheHeldList)
{
    ManifestReference reference;
    for (int i = 0; i < 100; ++i) {
        reference.PushBackPayload(PayloadNamed(QString("file%1").arg(i)));
    }
    const QList<Payload> first = reference.GetPayloads();
    const QList<Payload> second = reference.GetPayloads();
    // The lists are compared by the address of their data, since equal contents would not tell a
    // shared list from a deep copy.
    EXPECT_EQ(first.constData(), second.constData()); // no deep copy
}

TEST_F(ManifestReferenceTest, PackageVersionMatchesAnyVersionUntilSet)
{
    ManifestReference reference;
    EXPECT_TRUE(reference.GetPackageVersion().IsMatchAnyVersion());
    // The upper end of an unset range is a real version and not an empty one: each of its four
    // parts is 2147483647, the largest signed 32-bit number.
    EXPECT_EQ(reference.GetPackageVersion().GetMaximalVersion().ToString(),
              "2147483647.2147483647.2147483647.2147483647");

    // A valid range goes in first so that the refused one has something to overwrite. "[2.0,1.0]"
    // has its ends the wrong way round and throws, and "[1.0,2.0)" must still read back with its
    // open upper end.
    reference.SetPackageVersion("[1.0,2.0)");
    EXPECT_TRUE(ThrowsLogicError([&] { reference.SetPackageVersion("[2.0,1.0]"); },
                                 "Invalid version range format, minimal version is greater than maximal version: "
                                 "[2.0,1.0]"));
    EXPECT_EQ(reference.GetPackageVersion().ToString(), "[1.0,2.0)");
}

} // namespace
