/*
 * Checks the file hashing functions against QCryptographicHash, which serves as the reference for
 * both a multi-megabyte file and an empty one. The test files live in a TempTree made per test,
 * and failing calls are told apart by exception type and by the exact reason text. The hex
 * conversion is tested through the string form of a file hash and by itself on raw bytes.
 */
#include "core/crypto/file_hash.h"

#include "core/io/io_exception.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

TEST(FileHash, MatchesQtsDigestsForEveryAlgorithm)
{
    TempTree temp;
    QByteArray content;
    // That is 3145745 bytes, an odd length, so a reader working in blocks of a power of two ends
    // on a partial block. The values repeat after 251 bytes, a prime, so neighbouring blocks
    // differ and swapping them changes the digest.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
        content.append(char(i * 131 % 251));
    }
    const QString big = temp.WriteFile("big.bin", content);
    const QString empty = temp.WriteFile("empty.bin");
    const QCryptographicHash::Algorithm algorithms[] = {
        QCryptographicHash::Md5,      QCryptographicHash::Sha1,     QCryptographicHash::Sha224,
        QCryptographicHash::Sha256,   QCryptographicHash::Sha384,   QCryptographicHash::Sha512,
        QCryptographicHash::Sha3_256, QCryptographicHash::Sha3_512, QCryptographicHash::Keccak_256,
        QCryptographicHash::Blake2b_512};
    for (const auto algorithm : algorithms) {
        EXPECT_EQ(Crypto::FileHash(big, algorithm), QCryptographicHash::hash(content, algorithm)) << algorithm;
        EXPECT_EQ(Crypto::FileHash(empty, algorithm), QCryptographicHash::hash(QByteArray(), algorithm)) << algorithm;
    }
    const QString text = Crypto::FileHashAsString(big, QCryptographicHash::Sha256);
    EXPECT_EQ(text.size(), 64);
    EXPECT_EQ(text, text.toLower());
    EXPECT_EQ(Crypto::FileHashAsString(empty, QCryptographicHash::Md5), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileHash, FailuresGiveTheirExceptions)
{
    TempTree temp;
    try {
        Crypto::FileHash(temp.Join("missing"), QCryptographicHash::Sha256);
        FAIL() << "no exception";
    } catch (const IO::FileNotFoundException& e) {
        EXPECT_EQ(e.GetReason(), "Cannot check checksum of non-existing file.");
        EXPECT_EQ(e.GetFile(), temp.Join("missing"));
    }
    try {
        Crypto::FileHash(temp.MakeDir("folder"), QCryptographicHash::Sha256);
        FAIL() << "no exception";
    } catch (const IO::FileNotFoundException&) {
        // The narrower type is caught first; otherwise a folder taken for missing could pass as a
        // plain IOException.
        FAIL() << "a folder exists";
    } catch (const IO::IOException& e) {
        EXPECT_EQ(e.GetReason(), "Checksum calculation failed. Unable to open file for reading.");
    }
}

TEST(FileHash, UnreadableFileIsAnIOException)
{
    TempTree temp;
    MakeWorldUsable(temp.Path().toUtf8().constData());
    const QString secret = temp.WriteFile("secret", "x");
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
    // The number names the outcome: 0 is the expected reason, 1 no exception, 2 a file taken for
    // missing, 3 another reason.
    const int result = RunUnprivileged([&] {
        try {
            Crypto::FileHash(secret, QCryptographicHash::Sha256);
            return 1;
        } catch (const IO::FileNotFoundException&) {
            return 2;
        } catch (const IO::IOException& e) {
            return e.GetReason() == "Checksum calculation failed. Unable to open file for reading." ? 0 : 3;
        }
    });
    EXPECT_EQ(result, 0);
}

TEST(FileHash, HexTextOfBytes)
{
    // 0x0F must give "0f" with its leading zero, so four bytes make eight digits.
    EXPECT_EQ(Crypto::HashToHexString({0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
    EXPECT_EQ(Crypto::HashToHexString({}), "");
}
