/*
 * Runs Signature::Verify on files in a temporary folder and checks three things it gives: the
 * result, the state bits and the log lines. The fixture first makes the test PKI's root a trusted
 * CA and opens a log file. Each test then places a file, with or without its ".sig" neighbour, and
 * compares the state as a plain number.
 */
#include "core/utils/signature_check.h"

#include "signature/verify_detached.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_pki.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

class SignatureCheckTest : public LogTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before this one opens its own log file.
        LogTest::SetUp();
        logPath = QDir(temp.Path()).canonicalPath() + "/check.log";
        ASSERT_FALSE(Log::OpenLogFile(logPath, false, false));
    }
    QStringList Logged() const { return LogTexts(logPath); }

    static void SetUpTestSuite()
    {
        // GoogleTest can run the suite's set-up again in one process, for example with
        // --gtest_repeat. The flag keeps the root from being added a second time.
        static std::once_flag once;
        std::call_once(once, [] {
            std::string error;
            ASSERT_TRUE(addCA(TestPki::Get().RootPem().c_str(), error)) << error;
        });
    }

    // A signed manifest-like file and its signature from the test PKI.
    QString SignedFile(const char* signatureCase, const QString& name = "manifest.json")
    {
        // The PKI's files are copied, so a test can damage its own without spoiling them for
        // others. QFile::copy does not overwrite: a second call with the same name in one test
        // would leave the first pair in place.
        const TestPki& pki = TestPki::Get();
        const QString path = temp.Join(name);
        QFile::copy(QString::fromStdString(pki.Data()), path);
        QFile::copy(QString::fromStdString(pki.Signature(signatureCase)), path + ".sig");
        return path;
    }

    TempTree temp;
    QString logPath;
};

TEST_F(SignatureCheckTest, ValidSignatureSetsEveryStateBit)
{
    const QString path = SignedFile("sha256");
    Utils::SignatureState state;
    EXPECT_TRUE(Utils::Signature::Verify(path, &state));
    // 61 is 1 + 4 + 8 + 16 + 32. The failing cases below reach at most 13, so 16 and 32 appear
    // only when the signature holds.
    EXPECT_EQ(int(state), 61);
    EXPECT_TRUE(Utils::Signature::Verify(path));
    EXPECT_TRUE(Logged().contains(QString("Signature for '%1' is valid.").arg(path)));
}

TEST_F(SignatureCheckTest, TamperedOrForeignSignaturesFail)
{
    // Markers in the path stay as they are in the log line.
    const QString path = SignedFile("sha256", "manifest%1.json");
    // ReadWrite does not truncate, so only the byte at offset 10 is replaced. The file must be
    // closed before Verify reads it, or the byte could still sit in the buffer.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write("X");
    file.close();
    Utils::SignatureState state;
    EXPECT_FALSE(Utils::Signature::Verify(path, &state));
    // 13 is 1 + 4 + 8: both files are there, but the 16 and 32 of a valid signature are missing.
    EXPECT_EQ(int(state), 13);
    const QStringList failure = Logged().filter("Signature verification for file '" + path + "' failed  with code 3. ");
    ASSERT_EQ(failure.size(), 1);
    EXPECT_TRUE(failure.first().contains(" has invalid hash. "));

    for (const char* untrusted : {"stranger", "otherdata", "server"}) {
        // A fresh folder for each round, because the file names repeat and QFile::copy would
        // refuse to replace them.
        TempTree other;
        const QString signedByOther = other.Join("m.json");
        QFile::copy(QString::fromStdString(TestPki::Get().Data()), signedByOther);
        QFile::copy(QString::fromStdString(TestPki::Get().Signature(untrusted)), signedByOther + ".sig");
        EXPECT_FALSE(Utils::Signature::Verify(signedByOther)) << untrusted;
    }
}

TEST_F(SignatureCheckTest, MissingFilesGiveTheirStates)
{
    const QString unsignedFile = temp.WriteFile("plain.json", "{}");
    Utils::SignatureState state;
    EXPECT_FALSE(Utils::Signature::Verify(unsignedFile, &state));
    // 5 is 1 + 4, the file without its signature.
    EXPECT_EQ(int(state), 5);
    EXPECT_TRUE(Logged().contains(QString("Signature file '%1.sig' does not exist").arg(unsignedFile)));
    EXPECT_FALSE(Utils::Signature::Verify(temp.Join("missing.json"), &state));
    // The variable still held 5 from the call before, so 1 also shows that Verify sets the state
    // anew and does not add bits to it.
    EXPECT_EQ(int(state), 1);
    EXPECT_TRUE(Logged().contains(QString("File '%1' does not exist.").arg(temp.Join("missing.json"))));
    temp.WriteFile("orphan.json.sig", "x");
    EXPECT_FALSE(Utils::Signature::Verify(temp.Join("orphan.json"), &state));
    // 9 is 1 + 8, the signature without its file.
    EXPECT_EQ(int(state), 9);
}

TEST(SignatureFileName, IsThePathWithSig)
{
    EXPECT_EQ(Utils::Signature::GetFileName("/a/b.json"), "/a/b.json.sig");
    // An empty path stays empty and does not become ".sig".
    EXPECT_TRUE(Utils::Signature::GetFileName("").isEmpty());
}

}  // namespace
