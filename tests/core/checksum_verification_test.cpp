/*
 * Checks how a file is accepted or refused by the checksums listed for it. Files with known
 * content are written to a temporary tree, their expected values are computed with Qt's own hash,
 * and both are handed to the functions under test through two small types that offer only
 * accessors. The cases go from one file with several checksums, over a check that is called off
 * midway, to a set of files of which just the listed ones are checked. The test that reads the log
 * works on the lines written since a mark, so the mark has to be taken before the check runs.
 */
#include "core/utils/checksum_verification.h"

#include "core/core_exception.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace checksum_verification_test {

// Stand-ins with the data model's accessors.
struct Sum {
    ChecksumAlgorithm algorithm;
    QString value;
    ChecksumAlgorithm GetAlgorithm() const { return algorithm; }
    QString GetValue() const { return value; }
};

// The name is relative to the base folder given to ValidatePotentialPayload, as in
// "tools/check.sh" for base/tools/check.sh.
struct File {
    QString name;
    QList<Sum> sums;
    QString GetFileName() const { return name; }
    QList<Sum> GetCheckSums() const { return sums; }
};

// toHex() gives lower-case digits, which is why the letter case test has to convert its value with
// toUpper().
QString Hex(const QByteArray& content, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, algorithm).toHex());
}

const QByteArray kContent = "payload content";

TEST(ChecksumVerification, StrongestChecksumDecides)
{
    TempTree temp;
    const QString path = temp.WriteFile("p.bin", kContent);
    const QString sha256 = Hex(kContent, QCryptographicHash::Sha256);
    const QString sha512 = Hex(kContent, QCryptographicHash::Sha512);
    const QString sha384 = Hex(kContent, QCryptographicHash::Sha384);

    // The SHA-256 value is wrong and the SHA-512 one right, and the file passes: only the
    // strongest is compared. The next check swaps the two and must fail, although its SHA-256
    // value is right.
    EXPECT_TRUE(Utils::VerifyFileChecksum(path, QList<Sum>{{ChecksumAlgorithm::Sha256, "00"},
                                                           {ChecksumAlgorithm::Sha512, sha512}}));
    EXPECT_FALSE(Utils::VerifyFileChecksum(path, QList<Sum>{{ChecksumAlgorithm::Sha256, sha256},
                                                            {ChecksumAlgorithm::Sha512, "00"}}));
    EXPECT_TRUE(Utils::VerifyFileChecksum(path, QList<Sum>{{ChecksumAlgorithm::Sha384, sha384.toUpper()},
                                                           {ChecksumAlgorithm::Sha384, "00"}}))
        << "the first of two equal algorithms is used, in any letter case";
    EXPECT_TRUE(Utils::VerifyFileChecksum(path, QList<Sum>{})) << "nothing listed passes";
    EXPECT_FALSE(Utils::VerifyFileChecksum(temp.Join("missing"), QList<Sum>{{ChecksumAlgorithm::Sha256, sha256}}));
    EXPECT_FALSE(Utils::VerifyFileChecksum(temp.Path(), QList<Sum>{{ChecksumAlgorithm::Sha256, sha256}}))
        << "a folder cannot be hashed and must not pass";
    const QList<Sum> sums{{ChecksumAlgorithm::Sha256, "a"}, {ChecksumAlgorithm::Sha512, "b"},
                          {ChecksumAlgorithm::Sha512, "c"}};
    // Addresses are compared, so the result must be a reference into the list itself and no copy:
    // element 1, the first of the two SHA-512 entries. The list is const so that operator[] cannot
    // detach it and yield another address.
    EXPECT_EQ(&Utils::GetChecksumToVerify(sums), &sums[1]);
}

class ChecksumVerificationLog : public LogLinesTest {};

// A stop that answers true ends a check where it stands (before the next
// 1 MiB block of the 8 MiB file here, the stop not asked again): the check
// fails as called off, which the log says instead of a failed verification,
// and the file itself still passes a check that is not stopped.
TEST_F(ChecksumVerificationLog, AStopEndsTheCheckAtItsNextBlock)
{
    TempTree temp;
    const QByteArray content(8 << 20, 'c');
    const QString path = temp.WriteFile("large.bin", content);
    const QList<Sum> sums{{ChecksumAlgorithm::Sha256, Hex(content, QCryptographicHash::Sha256)}};
    // Counts the questions: the first two are answered false and the third true, so a final count
    // of 3 shows that the check neither went on nor asked again.
    int asked = 0;
    const qsizetype mark = Mark();
    EXPECT_FALSE(Utils::VerifyFileChecksum(path, sums, [&] { return ++asked >= 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList());
    EXPECT_EQ(LevelSince(mark, "MESSAGE"),
              QStringList{"<VerifyFileChecksum>: The check of '" + path + "' is called off before its end."});
    EXPECT_TRUE(Utils::VerifyFileChecksum(path, sums, [] { return false; }));
}

TEST(ChecksumVerification, AlgorithmMapping)
{
    EXPECT_EQ(Utils::AsQtHashAlgorithm(ChecksumAlgorithm::Sha256), QCryptographicHash::Sha256);
    EXPECT_EQ(Utils::AsQtHashAlgorithm(ChecksumAlgorithm::Sha384), QCryptographicHash::Sha384);
    EXPECT_EQ(Utils::AsQtHashAlgorithm(ChecksumAlgorithm::Sha512), QCryptographicHash::Sha512);
    try {
        // 7 lies outside the three mapped values, so the conversion must throw and name the number
        // in its reason.
        Utils::AsQtHashAlgorithm(static_cast<ChecksumAlgorithm>(7));
        FAIL() << "no exception";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), "<AsQtHashAlgorithm>: Checksum algorithm 7 is not supported.");
    }
    TempTree temp;
    // The same unknown algorithm met during a check gives false instead of an exception. The file
    // exists, so the refusal cannot come from a failed open.
    EXPECT_FALSE(Utils::VerifyFileChecksum(temp.WriteFile("x", "x"),
                                           QList<Sum>{{static_cast<ChecksumAlgorithm>(7), "00"}}));
}

TEST(ChecksumVerification, OnlyListedPayloadsAreChecked)
{
    TempTree temp;
    const QString good = temp.WriteFile("base/tools/check.sh", kContent);
    const QString bad = temp.WriteFile("base/tools/other.sh", "tampered");
    const QString stranger = temp.WriteFile("elsewhere/free.sh", "anything");
    const QList<File> payloads{{"tools/check.sh", {{ChecksumAlgorithm::Sha256, Hex(kContent, QCryptographicHash::Sha256)}}},
                               {"tools/other.sh", {{ChecksumAlgorithm::Sha256, Hex(kContent, QCryptographicHash::Sha256)}}}};
    const QString base = temp.Join("base");

    EXPECT_TRUE(Utils::ValidatePotentialPayload(base, payloads, {good, stranger}));
    // This result alone would also come from a path taken for an unlisted one. The refusal of the
    // ".." spelling of other.sh below shows that paths are normalised before they are looked up.
    EXPECT_TRUE(Utils::ValidatePotentialPayload(base, payloads, {temp.Join("base/./tools//check.sh")}));
    // One listed file that does not match fails the whole set, even after an unlisted one that
    // passes.
    EXPECT_FALSE(Utils::ValidatePotentialPayload(base, payloads, {stranger, bad}));
    EXPECT_FALSE(Utils::ValidatePotentialPayload(base, payloads, {temp.Join("base/tools/../tools/other.sh")}));
    EXPECT_TRUE(Utils::ValidatePotentialPayload(base, QList<File>{}, {bad}));
    EXPECT_TRUE(Utils::ValidatePotentialPayload(base, payloads, {}));

    // A relative file is resolved against the current folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back for later tests. The
    // check in between is an EXPECT, which does not return early and skip that. Left unresolved,
    // "tools/other.sh" would count as unlisted and pass.
    QDir::setCurrent(base);
    EXPECT_FALSE(Utils::ValidatePotentialPayload(base, payloads, {"tools/other.sh"}));
    QDir::setCurrent(previous);
}

} // namespace checksum_verification_test
