/*
 * Compares StreamingDigest with QCryptographicHash over the same bytes, at the first byte, at the
 * end and once more after that. The other test covers an algorithm the class cannot serve: it is
 * invalid from construction, and feeding it still yields an empty result.
 */
#include "core/crypto/streaming_digest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ZolvaInstaller::Core::Crypto::StreamingDigest;

// Data fed in uneven pieces gives the digest of the whole, for every
// algorithm OpenSSL has, and asking for the result does not end the digest.
TEST(StreamingDigestTest, PiecesGiveTheDigestOfTheWholeAndTheResultCanBeAskedOnTheWay)
{
    QByteArray data;
    for (int i = 0; i < 100000; ++i) {
        // i * 7 alone would repeat every 256 bytes as a char; adding i / 251 shifts the pattern,
        // so misplaced pieces are more likely to change the digest.
        data.append(char(i * 7 + i / 251));
    }
    for (const auto algorithm : {QCryptographicHash::Md5, QCryptographicHash::Sha1, QCryptographicHash::Sha256,
                                 QCryptographicHash::Sha512, QCryptographicHash::Sha3_256}) {
        StreamingDigest digest(algorithm);
        ASSERT_TRUE(digest.IsValid()) << int(algorithm);
        qsizetype offset = 0;
        // Pieces grow 1, 4, 13, 40 and so on, so the offsets 1, 5, 18, 58 fall unevenly across the
        // hash blocks. The last piece is cut from 88573 to the remaining 55719 bytes.
        for (qsizetype piece = 1; offset < data.size(); piece = piece * 3 + 1) {
            const qsizetype size = std::min(piece, data.size() - offset);
            digest.Add(data.constData() + offset, size_t(size));
            offset += size;
            if (offset == 1) {
                EXPECT_EQ(digest.Result(), QCryptographicHash::hash(data.left(1), algorithm)) << int(algorithm);
            }
        }
        EXPECT_EQ(digest.Result(), QCryptographicHash::hash(data, algorithm)) << int(algorithm);
        EXPECT_EQ(digest.Result(), QCryptographicHash::hash(data, algorithm)) << int(algorithm);
    }
}

TEST(StreamingDigestTest, AnAlgorithmWithoutAnOpenSslDigestGivesNoResult)
{
    StreamingDigest digest(QCryptographicHash::Keccak_256);
    EXPECT_FALSE(digest.IsValid());
    digest.Add("abc", 3);
    EXPECT_TRUE(digest.Result().isEmpty());
}

} // namespace
