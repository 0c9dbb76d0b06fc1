#include "core/utils/verified_files.h"

#include "core/utils/checked_payload.h"
#include "core/utils/checksum_verification.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace verified_files_test {

using namespace ZolvaInstaller;
using Core::ChecksumAlgorithm;
using Core::Utils::VerifiedFiles;

const QByteArray kGood = "the payload as shipped";
const QByteArray kBad = "the payload, tampered!";  // the same size

QString Sha256(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Sets a file's modification time back; its change time stays now.
void Backdate(const QString& path)
{
    const timespec old[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
}

class VerifiedFilesTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        Core::Log::SetDebugLogLevel(true);
        VerifiedFiles::Enable(true, std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
    }
    void TearDown() override
    {
        VerifiedFiles::Enable(false);
        LogLinesTest::TearDown();
    }

    // Checks the file against the good content's digest; `reused` tells
    // whether the answer came without hashing.
    bool Check(const QString& path, bool& reused)
    {
        const qsizetype mark = Mark();
        const bool ok = Core::Utils::VerifyFileChecksum(path, ChecksumAlgorithm::Sha256, Sha256(kGood));
        reused = LevelSince(mark, "DEBUG").filter("passed this check earlier in this run").size() == 1;
        return ok;
    }

    Testing::TempTree temp;
};

// What happens to a checked file between two checks, and whether the second
// check may answer from the first. (A rewrite in place within one tick of a
// coarse clock keeps the times; the settling margin, tested below, is what
// covers it.)
struct Change {
    const char* name;
    void (*apply)(const Testing::TempTree& temp, const QString& path);
    bool secondPasses;
    bool secondReused;
};

const Change kChanges[] = {
    {"nothing", [](const Testing::TempTree&, const QString&) {}, true, true},
    {"times set back", [](const Testing::TempTree&, const QString& path) { Backdate(path); }, true, false},
    {"replaced by another file of the same size",
     [](const Testing::TempTree& temp, const QString& path) {
         const QString other = temp.WriteFile("other.bin", kBad);
         ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
     },
     false, false},
    {"replaced by a good copy", [](const Testing::TempTree& temp, const QString& path) {
         const QString other = temp.WriteFile("other.bin", kGood);
         ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
     },
     true, false},
};

TEST_F(VerifiedFilesTest, AChangedFileIsHashedAgain)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        VerifiedFiles::Forget();
        const QString path = temp.WriteFile("payload.bin", kGood);
        bool reused = true;
        ASSERT_TRUE(Check(path, reused));
        EXPECT_FALSE(reused) << "the first check hashes";
        change.apply(temp, path);
        EXPECT_EQ(Check(path, reused), change.secondPasses);
        EXPECT_EQ(reused, change.secondReused);
    }
}

struct Sha256Entry {
    QString value;
    ChecksumAlgorithm GetAlgorithm() const { return ChecksumAlgorithm::Sha256; }
    QString GetValue() const { return value; }
};

// A payload opened for use after a check by path is not hashed again while
// the file it opened is the one that passed; the opened payload's own pass
// answers a later check by path.
TEST_F(VerifiedFilesTest, AnOpenedPayloadTakesAnEarlierPassOfTheSameFile)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        VerifiedFiles::Forget();
        const QString path = temp.WriteFile("payload.bin", kGood);
        bool reused = true;
        ASSERT_TRUE(Check(path, reused));
        change.apply(temp, path);
        const qsizetype mark = Mark();
        const auto payload = Core::Utils::CheckedPayload::Open(path, QList<Sha256Entry>{{Sha256(kGood)}});
        EXPECT_EQ(payload != nullptr, change.secondPasses);
        EXPECT_EQ(LevelSince(mark, "DEBUG").filter("passed this check earlier in this run").size() == 1,
                  change.secondReused);
        if (payload) {
            EXPECT_EQ(Testing::ReadFile(payload->ReadPath()), kGood);
        }
    }
    VerifiedFiles::Forget();
    const QString path = temp.WriteFile("opened-first.bin", kGood);
    ASSERT_NE(Core::Utils::CheckedPayload::Open(path, QList<Sha256Entry>{{Sha256(kGood)}}), nullptr);
    bool reused = false;
    EXPECT_TRUE(Check(path, reused));
    EXPECT_TRUE(reused) << "the opened payload's pass is remembered";
}

TEST_F(VerifiedFilesTest, FailedChecksFreshFilesAndOtherValuesAreNotRemembered)
{
    const QString path = temp.WriteFile("payload.bin", kBad);
    bool reused = true;
    EXPECT_FALSE(Check(path, reused));
    EXPECT_FALSE(Check(path, reused)) << "a failed check is made again";
    EXPECT_FALSE(reused);

    Testing::WriteFileAt(path, kGood);
    ASSERT_TRUE(Check(path, reused));
    EXPECT_FALSE(Core::Utils::VerifyFileChecksum(path, ChecksumAlgorithm::Sha256, Sha256(kBad)))
        << "a pass against one value says nothing about another";

    // A file written just now may still change without a new time stamp on
    // a coarse clock: within the margin it is hashed every time.
    VerifiedFiles::Enable(true, std::chrono::hours(1), std::chrono::hours(1));
    const QString fresh = temp.WriteFile("fresh.bin", kGood);
    ASSERT_TRUE(Check(fresh, reused));
    ASSERT_TRUE(Check(fresh, reused));
    EXPECT_FALSE(reused);

    VerifiedFiles::Enable(false);
    ASSERT_TRUE(Check(path, reused));
    EXPECT_FALSE(reused) << "off, every check hashes";
}

// A file that someone else could change (another user's, writable by the
// group or others, or with a second name) is hashed on every check: a write
// through a shared mapping may leave its times as they were.
TEST_F(VerifiedFilesTest, OnlyFilesNobodyElseCanChangeAreRemembered)
{
    struct Exposure {
        const char* name;
        void (*apply)(const QString& path);
    };
    const Exposure exposures[] = {
        {"group may write", [](const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0664); }},
        {"others may write", [](const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0646); }},
        {"a second name",
         [](const QString& path) {
             ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".second").constData());
         }},
        {"another user's", [](const QString& path) { ::chown(QFile::encodeName(path).constData(), ::geteuid() + 1, -1); }},
    };
    for (const Exposure& exposure : exposures) {
        SCOPED_TRACE(exposure.name);
        if (std::string(exposure.name) == "another user's" && ::geteuid() != 0) {
            continue;
        }
        VerifiedFiles::Forget();
        const QString path = temp.WriteFile(QString("%1.bin").arg(exposure.name), kGood);
        exposure.apply(path);
        bool reused = true;
        ASSERT_TRUE(Check(path, reused));
        ASSERT_TRUE(Check(path, reused));
        EXPECT_FALSE(reused);
    }
}

// Without a margin given, the file system decides how long a file's times
// must lie in the past for a check of it to be remembered: two ticks of the
// coarse clock that stamps them on the local file systems that keep them to
// the nanosecond, 20 ms on others (which may keep them in steps of 10 ms or
// take them from another machine's clock), 3 s for whole-second times. A
// payload copied just before its back end starts is then hashed once.
TEST(VerifiedFilesMargins, TheFileSystemDecidesHowLongAFileMustHaveBeenLeftAlone)
{
    VerifiedFiles::Enable(true);
    const auto off = qScopeGuard([] { VerifiedFiles::Enable(false); });
    timespec resolution{};
    ASSERT_EQ(::clock_getres(CLOCK_REALTIME_COARSE, &resolution), 0);
    const qint64 tick = qint64(resolution.tv_sec) * 1'000'000'000 + resolution.tv_nsec;
    constexpr qint64 ms = 1'000'000;
    constexpr long overlay = 0x794c7630; // overlayfs
    struct Case {
        const char* name;
        long fileSystem;
        qint64 age; // nanoseconds
        bool wholeSeconds;
        bool usable;
    };
    const Case cases[] = {
        {"tmpfs, three ticks", TMPFS_MAGIC, 3 * tick, false, true},
        {"ext4, three ticks", EXT4_SUPER_MAGIC, 3 * tick, false, true},
        {"xfs, three ticks", XFS_SUPER_MAGIC, 3 * tick, false, true},
        {"btrfs, three ticks", long(BTRFS_SUPER_MAGIC), 3 * tick, false, true},
        {"tmpfs, one tick", TMPFS_MAGIC, tick, false, false},
        {"tmpfs, just written", TMPFS_MAGIC, 0, false, false},
        {"an overlay, 15 ms", overlay, 15 * ms, false, false},
        {"an overlay, 25 ms", overlay, 25 * ms, false, true},
        {"a file system not known, 15 ms", 0, 15 * ms, false, false},
        {"a file system not known, 25 ms", 0, 25 * ms, false, true},
        {"whole seconds on tmpfs, 2 s", TMPFS_MAGIC, 2'000 * ms, true, false},
        {"whole seconds on tmpfs, 5 s", TMPFS_MAGIC, 5'000 * ms, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        timespec now{};
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
        const qint64 stamp = (qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec) - test.age;
        timespec times{time_t(stamp / 1'000'000'000), long(stamp % 1'000'000'000)};
        if (test.wholeSeconds) {
            times.tv_nsec = 0;
        } else if (times.tv_nsec == 0) {
            times.tv_nsec = 1; // not taken for whole seconds
        }
        struct stat status = {};
        status.st_mode = S_IFREG | 0644;
        status.st_uid = ::geteuid();
        status.st_nlink = 1;
        status.st_size = 10;
        status.st_mtim = times;
        status.st_ctim = times;
        EXPECT_EQ(VerifiedFiles::Describe(status, test.fileSystem).usable, test.usable);
    }
    // A margin given holds on every file system.
    VerifiedFiles::Enable(true, std::chrono::hours(1));
    timespec now{};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    struct stat status = {};
    status.st_mode = S_IFREG | 0644;
    status.st_uid = ::geteuid();
    status.st_nlink = 1;
    status.st_mtim = {now.tv_sec - 60, 5};
    status.st_ctim = status.st_mtim;
    EXPECT_FALSE(VerifiedFiles::Describe(status, TMPFS_MAGIC).usable);
}

} // namespace verified_files_test
