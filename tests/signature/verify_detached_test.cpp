/*
 * Runs detached signature verification on prepared fixtures and on files altered on the spot, and
 * compares status and message text. The suite first trusts the test root; each test then sends a
 * data path and a signature path through Verify. Tables cover whole signatures and certificate
 * rules, while the later tests damage bytes, pass unusual files or null paths, and verify from
 * several threads. The messages contain the paths, so expected texts are built at run time.
 */
#include "tests/signature/verification_helpers.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

using namespace SignatureTesting;
namespace Testing = ZolvaInstaller::Testing;

namespace {

const std::string internalError = " Internal error occured";
const std::string notDer =
    "File operation error: File format is not supported: Signature file is not a valid DER-encrypted file";
const std::string chainFailed = "Signature certificate verification failed.";
const std::string noTrustedRoot =
    " No trusted root: the signer's certificate chain leads to no trusted root (unable to get local issuer "
    "certificate).";

class VerifyDetached : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; without the test root, the fixtures meant to
    // pass would end in the no-trusted-root message.
    static void SetUpTestSuite() { TrustTestRoot(); }

    const TestPki& pki = TestPki::Get();
    // Initialised from pki, so it must stay declared after it.
    const std::string data = pki.Data();
};

struct FixtureCase {
    const char* signature;
    int status;
    std::string message;  // after the data path, or with %s standing for it
};

// Puts the path in place of the first %s, or in front of a pattern that has none: with path p, "
// is signed." gives "p is signed." and "verifying %s. x" gives "verifying p. x".
std::string Expand(const std::string& pattern, const std::string& path)
{
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? path + pattern : pattern.substr(0, at) + path + pattern.substr(at + 2);
}

TEST_F(VerifyDetached, FixturesGiveTheirStatusAndMessage)
{
    // The statuses divide as follows: 0 for an accepted signature, 2 for data that is no signature
    // or rests on MD5, 3 for a failed digest, signature or certificate check, and 5 for input that
    // could not be processed. SHA-1 is still accepted, but with a warning in the message.
    const FixtureCase cases[] = {
        {"sha256", 0, " is signed."},
        {"sha224", 0, " is signed."},
        {"sha384", 0, " is signed."},
        {"sha512", 0, " is signed."},
        {"noattr", 0, " is signed."},
        {"pss", 0, " is signed."},
        {"pss-noattr", 0, " is signed."},
        {"twosigners", 0, " is signed."},
        {"expired", 0, " is signed."},
        {"sha1", 0, " is signed. Warning: the signature rests on the weak SHA-1 digest."},
        {"otherdata", 3, " has invalid hash. Signature is corrupted. Message digest mismatch"},
        {"stranger", 3, " has invalid hash. " + chainFailed + noTrustedRoot},
        {"oneuntrusted", 3, " has invalid hash. " + chainFailed + noTrustedRoot},
        {"server", 3,
         " has invalid hash. " + chainFailed + " No code-signing usage: the signer certificate is not issued for code "
         "signing."},
        {"otherorg", 3,
         " has invalid hash. " + chainFailed +
             " Organisation not trusted: the signer organisation 'Other Corporation' is not trusted."},
        {"notsigned", 2, " has invalid signature. PKCS7 object is not signed: Data provided is not a signature"},
        {"indefinite", 5, "Internal error occured while verifying %s. " + notDer},
        {"nosigners", 5,
         "Internal error occured while verifying %s. File operation error: Invalid structure of the file: "
         "Signature is corrupted. Signature does not contain any signer information"},
        {"ecsigner", 5,
         "Internal error occured while verifying %s. Error during processing PKCS7 structure: "
         "Unsupported format of the public key"},
        {"md5", 2,
         " has invalid signature. Digest algorithm refused: the signature rests on MD5, which no longer protects "
         "the signed content"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Verify(data, pki.Signature(c.signature));
        EXPECT_EQ(outcome.status, c.status) << c.signature << ": " << outcome.message;
        EXPECT_EQ(outcome.message, Expand(c.message, data)) << c.signature;
    }
}

// Signers that lead to the trusted root and are issued for code signing by
// the trusted organisation, refused each by one rule of the chain or signer
// check, which the message names.
TEST_F(VerifyDetached, SignersThatBreakAChainOrSignerRuleAreRefusedNamingTheRule)
{
    const std::pair<const char*, std::string> cases[] = {
        {"md5cert", "Weak certificate signature: the certificate 'Zolva MD5 Signer' is signed with MD5; certificates "
                    "below the root must be signed with SHA-256 or stronger."},
        {"sha1cert", "Weak certificate signature: the certificate 'Zolva SHA-1 Signer' is signed with SHA1; "
                     "certificates below the root must be signed with SHA-256 or stronger."},
        {"rsa512", "Weak key: the certificate 'Zolva 512-bit Signer' has a 512-bit RSA key; at least 2048 bits are "
                   "required."},
        {"rsa1024", "Weak key: the certificate 'Zolva 1024-bit Signer' has a 1024-bit RSA key; at least 2048 bits "
                    "are required."},
        {"servercasigner", "No code-signing usage: the certificate authority 'Zolva Server CA' is not issued for "
                           "code signing."},
        {"notyet", "Not yet valid: the signer certificate is valid only from Jan  1 00:00:00 2030 GMT."},
        {"nodigsig", "No digital-signature usage: the signer certificate's key usage does not allow signing."},
    };
    for (const auto& [signer, rule] : cases) {
        const Outcome outcome = Verify(data, pki.Signature(signer));
        EXPECT_EQ(outcome.status, 3) << signer << ": " << outcome.message;
        // The rule must be the whole rest of the message, so a signer that is refused for some
        // other reason first fails here.
        EXPECT_EQ(outcome.message, data + " has invalid hash. " + chainFailed + " " + rule) << signer;
        // The signature itself is sound: only the certificate rules refuse it.
        EXPECT_EQ(Verify(data, pki.Signature(signer), false).status, 0) << signer;
    }
}

TEST_F(VerifyDetached, EmptyAndChunkAlignedDataFiles)
{
    for (const char* name : {"empty", "aligned"}) {
        const std::string file = pki.Path(std::string(name) + ".bin");
        const Outcome outcome = Verify(file, pki.Signature(name));
        EXPECT_EQ(outcome.status, 0) << outcome.message;
    }
}

TEST_F(VerifyDetached, WithoutCertificateCheckOnlyTheSignatureCounts)
{
    // The first three are refused with status 3 when certificates are checked; with that switched
    // off, only digest and signature decide.
    for (const char* name : {"stranger", "server", "otherorg", "sha256"}) {
        const Outcome outcome = Verify(data, pki.Signature(name), false);
        EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.message;
    }
    // Wrong content stays refused, since the digest comparison does not depend on the certificate
    // check.
    EXPECT_EQ(Verify(data, pki.Signature("otherdata"), false).status, 3);
}

TEST_F(VerifyDetached, AlteredDataOrSignatureIsRejected)
{
    Testing::TempTree tree;
    QByteArray bytes = Testing::ReadFile(QString::fromStdString(data));
    // XOR with a nonzero mask changes the byte whatever its value was. The data file must be
    // longer than 5000 bytes.
    bytes[5000] = static_cast<char>(bytes[5000] ^ 0x01);
    const std::string flippedData = tree.WriteFile("data.bin", bytes).toStdString();
    Outcome outcome = Verify(flippedData, pki.Signature("sha256"));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.message, flippedData + " has invalid hash. Signature is corrupted. Message digest mismatch");
    // Without signed attributes there is no stored digest to compare, so the same altered byte
    // surfaces in the RSA check instead of as a digest mismatch.
    outcome = Verify(flippedData, pki.Signature("noattr"));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.message, flippedData + " has invalid hash. RSA signature is not valid.");

    const QByteArray signature = Testing::ReadFile(QString::fromStdString(pki.Signature("sha256")));
    QByteArray flipped = signature;
    // The last byte belongs to the RSA signature value, so the signed attributes and their digest
    // stay intact and only the RSA check can notice the change.
    flipped[flipped.size() - 1] = static_cast<char>(flipped[flipped.size() - 1] ^ 0x80);
    outcome = Verify(data, tree.WriteFile("flipped.sig", flipped).toStdString());
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.message, data + " has invalid hash. RSA signature is not valid.");

    // A flipped byte anywhere past the digest-algorithm list (which is not
    // examined) must never verify.
    for (qsizetype at = 48; at < signature.size(); at += 37) {
        // A fresh copy per round keeps exactly one byte altered; the step of 37 samples offsets
        // 48, 85, 122 and so on. Only the status is checked, because the message depends on which
        // field was hit.
        QByteArray altered = signature;
        altered[at] = static_cast<char>(altered[at] ^ 0x04);
        const Outcome result = Verify(data, tree.WriteFile("altered.sig", altered).toStdString());
        EXPECT_NE(result.status, 0) << "byte " << at;
    }
}

TEST_F(VerifyDetached, SignatureFilesThatAreNotOneDerElement)
{
    Testing::TempTree tree;
    const QByteArray signature = Testing::ReadFile(QString::fromStdString(pki.Signature("sha256")));
    // Each case fails as DER before the parser sees it. The first lacks ten announced bytes, the
    // second has one byte past its element, 30 alone is a tag without a length, and in 3084 the
    // length byte 84 announces four more length bytes that do not follow.
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated", signature.left(signature.size() - 10)},
        {"trailing", signature + QByteArray(1, '\0')},
        {"empty", QByteArray()},
        {"one byte", QByteArray(1, '\x30')},
        {"header only", QByteArray::fromHex("3084")},
    };
    for (const auto& [name, bytes] : cases) {
        const Outcome outcome = Verify(data, tree.WriteFile("case.sig", bytes).toStdString());
        EXPECT_EQ(outcome.status, 5) << name;
        EXPECT_EQ(outcome.message, "Internal error occured while verifying " + data + ". " + notDer) << name;
    }
    // One element that is no SEQUENCE passes the DER test and fails in the parser.
    const Outcome octets = Verify(data, tree.WriteFile("octets.sig", QByteArray::fromHex("0403010203")).toStdString());
    // 04 03 01 02 03 is a well-formed OCTET STRING of three bytes, so it gets past the check that
    // stopped the cases above.
    EXPECT_EQ(octets.status, 5);
    EXPECT_NE(octets.message.find("Pkcs7 is corrupted:"), std::string::npos) << octets.message;
}

TEST_F(VerifyDetached, SignatureFilesThatAreNoRegularFilesOrTooLarge)
{
    Testing::TempTree tree;
    const std::string fifo = tree.Join("fifo.sig").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A blocking open of a FIFO without a writer waits for one, so the refusal has to come before
    // such an open or the test hangs.
    Outcome outcome = Verify(data, fifo);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_NE(outcome.message.find("not a regular file"), std::string::npos) << outcome.message;

    outcome = Verify(data, tree.Path().toStdString());
    EXPECT_EQ(outcome.status, 5);
    EXPECT_NE(outcome.message.find("not a regular file"), std::string::npos) << outcome.message;

    const std::string big = tree.Join("big.sig").toStdString();
    QFile file(QString::fromStdString(big));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16 << 20 is 16777216 bytes, so one more is the smallest size over the limit. Resizing sets
    // the length without the test having to write content.
    ASSERT_TRUE(file.resize((16 << 20) + 1));
    file.close();
    outcome = Verify(data, big);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.message, "Internal error occured while verifying " + data +
                                   ". File operation error: Signature file " + big + " is larger than 16 MiB");
}

TEST_F(VerifyDetached, MissingFilesAndNullPaths)
{
    const std::string missing = pki.Path("missing.bin");
    const std::string signature = pki.Signature("sha256");
    const std::string notFound = "File operation error: File not found: Cannot get status for '";
    // A missing data file gives "Could not verify" with both paths, whereas a signature path that
    // leads nowhere, at the end of this test, gives "Internal error occured while verifying" with
    // the data path first.
    Outcome outcome = Verify(missing, signature);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.message, "Could not verify " + missing + " with signature " + signature + ": " + notFound +
                                   missing + "': No such file or directory");

    // An empty signature path drops the "with signature" part from the text.
    outcome = Verify(missing, "");
    EXPECT_EQ(outcome.message, "Could not verify " + missing + ": " + notFound + missing +
                                   "': No such file or directory");

    // The null path shows as empty text, hence the two spaces in a row. With position 0, rfind
    // tests only for a prefix, which leaves the rest of the message open.
    outcome = Verify(nullptr, signature.c_str());
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.message.rfind("Could not verify  with signature " + signature + ": ", 0), 0u)
        << outcome.message;

    // A folder is no data file, not even an empty one.
    const std::string folder = pki.Path("");
    outcome = Verify(folder, pki.Signature("empty"));
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.message, "Could not verify " + folder + " with signature " + pki.Signature("empty") +
                                   ": File operation error: Cannot open file " + folder + ": not a regular file");

    // c_str selects the pointer overload, as a std::string must not be built from null. The null
    // path is reported like an empty one, with nothing between the quotes.
    outcome = Verify(data.c_str(), nullptr);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.message, "Internal error occured while verifying " + data + ". " + notFound +
                                   "': No such file or directory");
    EXPECT_TRUE(outcome.hasMessage);
}

TEST_F(VerifyDetached, ConcurrentVerificationsShareTheTrustStore)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes an element of its own and no lock is
    // needed.
    std::vector<int> statuses(8, -1);
    for (size_t i = 0; i < statuses.size(); ++i) {
        // i is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([&, i] {
            // Odd indexes verify an accepted fixture and even ones a refused one, so both outcomes
            // can occur side by side.
            statuses[i] = Verify(data, pki.Signature(i % 2 ? "sha256" : "stranger")).status;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i], i % 2 ? 0 : 3) << i;
    }
}

TEST_F(VerifyDetached, AddCaRefusesWhatIsNoCertificate)
{
    std::string error;
    EXPECT_FALSE(addCA("not a certificate", error));
    EXPECT_EQ(error, "Error during processing PKCS7 structure: Incorrect certificate.");
    // Emptied so that the next expected text cannot be a leftover of the first call.
    error.clear();
    EXPECT_FALSE(addCA(nullptr, error));
    EXPECT_EQ(error, "Error during processing PKCS7 structure: Cannot write to BIO object.");
    // The same root again is no failure.
    EXPECT_TRUE(addCA(ReadText(pki.Path("root.pem")).c_str(), error));
}

}  // namespace
