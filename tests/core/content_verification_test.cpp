// Verifying bytes already read from a file, by signature or by checksum, and
// the sealed in-memory copy that the signature check reads.

#include "core/platform/sealed_memory_file.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace content_verification_test {

TEST(SealedMemoryFileTest, HoldsTheBytesAndRefusesEveryChange)
{
    // 12 bytes, a NUL and 8 more make 21. The explicit length keeps the part after the NUL, so a
    // copy made as a C string would fail the comparison.
    const QByteArray content("signed bytes\0and more", 21);
    const Platform::SealedMemoryFile copy(content);
    ASSERT_TRUE(copy.IsValid()) << copy.GetErrorText().toStdString();
    EXPECT_EQ(ReadFile(copy.Path()), content);

    const int writer = ::open(copy.Path().toUtf8().constData(), O_WRONLY);
    // Either outcome of the open is accepted: it may be refused outright, but if it succeeds,
    // writing and shortening must both fail.
    if (writer >= 0) {
        EXPECT_LT(::write(writer, "X", 1), 0);
        EXPECT_LT(::ftruncate(writer, 0), 0);
        ::close(writer);
    }
    const int reader = ::open(copy.Path().toUtf8().constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_LT(::ftruncate(reader, 100), 0);
    ::close(reader);
    EXPECT_EQ(ReadFile(copy.Path()), content);

    // Empty content is a valid case and must not be taken for a failed copy.
    const Platform::SealedMemoryFile empty{QByteArray()};
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(ReadFile(empty.Path()), QByteArray());
}

class ContentVerificationTest : public MainLogTest {
protected:
    // Runs once before the first test of the suite, so that the signatures made by SignFile can be
    // verified against a trusted root.
    static void SetUpTestSuite() { TrustTestRoot(); }
};

TEST_F(ContentVerificationTest, SignatureIsCheckedAgainstTheBytesGivenNotTheFileOnDisk)
{
    const QByteArray original = "{\"id\": \"signed\"}";
    const QString path = logFolder.WriteFile("m.json", original);
    SignFile(path);
    Utils::SignatureState state;
    // The path does not supply the content: it leads to the signature, found at the path plus
    // ".sig", and names the file in the log.
    EXPECT_TRUE(Utils::Signature::VerifyContent(original, path, &state));
    EXPECT_EQ(int(state), 61);
    EXPECT_EQ(Logged().last(), "Signature for '" + path + "' is valid.");

    // The file changes on disk: the bytes read before still verify, other
    // bytes do not, whatever the file now holds.
    const QByteArray changed = "{\"id\": \"sigNed\"}";
    WriteFileAt(path, changed);
    EXPECT_TRUE(Utils::Signature::VerifyContent(original, path));
    // These bytes are exactly what the disk holds now, and they still fail, because the signature
    // was made for the original.
    EXPECT_FALSE(Utils::Signature::VerifyContent(changed, path, &state));
    EXPECT_EQ(int(state), 13);
    const QString failure = Logged().last();
    EXPECT_TRUE(failure.startsWith("Signature verification for file '" + path + "' failed  with code 3. "))
        << failure.toStdString();
    // The message has to name the file the caller asked about, not a /proc path by which an
    // in-memory copy is opened.
    EXPECT_FALSE(failure.contains("/proc/")) << failure.toStdString();

    QFile::remove(path + ".sig");
    // The content is still the signed one; only the signature file is gone. That gives a state and
    // a log line different from those of a mismatch.
    EXPECT_FALSE(Utils::Signature::VerifyContent(original, path, &state));
    EXPECT_EQ(int(state), 5);
    EXPECT_EQ(Logged().last(), "Signature file '" + path + ".sig' does not exist");
}

// One listed checksum. It has no constructor, so the tests can write entries as brace lists, and
// it offers its fields through getters as well.
struct Sum {
    ChecksumAlgorithm algorithm;
    QString value;
    ChecksumAlgorithm GetAlgorithm() const { return algorithm; }
    QString GetValue() const { return value; }
};

TEST_F(ContentVerificationTest, ChecksumIsTheStrongestListedOneOfTheBytesGiven)
{
    const QByteArray content = "payload";
    // The disk content differs from `content`, so a check that read the file instead of the given
    // bytes would fail the cases that must pass.
    const QString path = logFolder.WriteFile("p.bin", "what the disk holds now");
    const auto hex = [&](QCryptographicHash::Algorithm algorithm) {
        return QString::fromLatin1(QCryptographicHash::hash(content, algorithm).toHex());
    };
    // The SHA-256 entry is wrong on purpose. The check passes because the stronger SHA-512 entry
    // decides alone, although it comes second in the list.
    EXPECT_TRUE(Utils::VerifyContentChecksum(
        content, path,
        QList<Sum>{{ChecksumAlgorithm::Sha256, "00"}, {ChecksumAlgorithm::Sha512, hex(QCryptographicHash::Sha512)}}));
    EXPECT_EQ(Logged().last(), "<VerifyFileChecksum>: Checksum of the file '" + path + "' is correct.");
    // Upper-case hex digits must match too; toHex() gives lower-case ones.
    EXPECT_TRUE(Utils::VerifyContentChecksum(
        content, path, QList<Sum>{{ChecksumAlgorithm::Sha384, hex(QCryptographicHash::Sha384).toUpper()}}));
    // The reverse of the first case: a correct SHA-256 does not make up for a wrong SHA-384. One
    // matching entry is not enough, it has to be the strongest.
    EXPECT_FALSE(Utils::VerifyContentChecksum(
        content, path,
        QList<Sum>{{ChecksumAlgorithm::Sha256, hex(QCryptographicHash::Sha256)}, {ChecksumAlgorithm::Sha384, "00"}}));
    EXPECT_EQ(Logged().last(), "<VerifyFileChecksum>: Checksum of the file '" + path + "' is not correct.");
    // The algorithm is cast from a bare number. The result is false as for a mismatch, but the log
    // gives a reason instead of saying "is not correct".
    EXPECT_FALSE(Utils::VerifyContentChecksum(content, path, QList<Sum>{{ChecksumAlgorithm(7), "00"}}));
    EXPECT_TRUE(Logged().last().startsWith("File '" + path + "' checksum verification failed. Reason: "));
    EXPECT_TRUE(Utils::VerifyContentChecksum(content, path, QList<Sum>{})) << "nothing listed passes";
}

} // namespace content_verification_test
