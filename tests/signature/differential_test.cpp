// Our verdict against the openssl tool's on the same files, trusting the
// same test root.

#include "tests/signature/openssl_tool.h"
#include "tests/signature/verification_helpers.h"
#include "tests/signature/verification_helpers.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

using namespace SignatureTesting;
namespace Testing = ZolvaInstaller::Testing;

namespace {

// Exit code 0 counts as acceptance. Validity dates and certificate purpose are switched off for
// the tool, so a difference in those checks shows up as a disagreement in the test below.
bool OpensslAccepts(const std::string& data, const std::string& signature)
{
    const TestPki& pki = TestPki::Get();
    return Testing::RunOpenssl({"cms", "-verify", "-binary", "-inform", "DER", "-in",
                                QString::fromStdString(signature), "-content", QString::fromStdString(data),
                                "-CAfile", QString::fromStdString(pki.Path("root.pem")), "-no_check_time",
                                "-purpose", "any", "-out", "/dev/null"})
               .exitCode == 0;
}

TEST(DifferentialAgainstOpenssl, SameVerdictOnSignedAndForgedFixtures)
{
    TrustTestRoot();
    const TestPki& pki = TestPki::Get();
    Testing::TempTree tree;
    QByteArray bytes = Testing::ReadFile(QString::fromStdString(pki.Data()));
    // One flipped bit in the second byte keeps the size, so only the content differs from what was
    // signed.
    bytes[1] = static_cast<char>(bytes[1] ^ 0x10);
    const std::string flipped = tree.WriteFile("flipped.bin", bytes).toStdString();

    const std::pair<std::string, const char*> cases[] = {
        {pki.Data(), "sha256"},     {pki.Data(), "sha1"},       {pki.Data(), "sha224"},
        {pki.Data(), "sha384"},     {pki.Data(), "sha512"},     {pki.Data(), "noattr"},
        {pki.Data(), "pss"},        {pki.Data(), "pss-noattr"}, {pki.Data(), "twosigners"},
        {pki.Data(), "expired"},    {pki.Data(), "stranger"},   {pki.Data(), "oneuntrusted"},
        {pki.Data(), "otherdata"},  {flipped, "sha256"},        {flipped, "noattr"},
        {pki.Path("empty.bin"), "empty"}, {pki.Path("aligned.bin"), "aligned"},
    };
    int accepted = 0;
    for (const auto& [data, name] : cases) {
        const bool ours = Verify(data, pki.Signature(name)).status == 0;
        // Agreement is the requirement for each pair, whichever way the verdict goes; the message
        // names the fixture and the data file.
        EXPECT_EQ(ours, OpensslAccepts(data, pki.Signature(name))) << name << " on " << data;
        accepted += ours ? 1 : 0;
    }
    // Agreement alone would also hold if both sides refused everything. Of the 17 pairs, 12 must
    // be accepted, which leaves five refusals.
    EXPECT_EQ(accepted, 12) << "the positive fixtures all verify";
}

}  // namespace
