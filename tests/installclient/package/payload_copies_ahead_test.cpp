#include "installclient/package/payload_copies_ahead.h"

#include "core/io/durable_writes.h"
#include "core/utils/verified_files.h"
#include "tests/support/privileges.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

namespace payload_copies_ahead_test {
namespace {

using namespace ZolvaInstaller;
using InstallClient::PayloadCopiesAhead;
using Core::Utils::VerifiedFiles;

QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : bytes) {
        byte = char(random.bounded(256));
    }
    return bytes;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry below `folder`, hidden ones included, relative to it.
QStringList EntriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << QDir(folder).relativeFilePath(it.next());
    }
    entries.sort();
    return entries;
}

// Public: the cases' steps reach it.
class PayloadCopiesAheadTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Files written by the test have settled at once.
        VerifiedFiles::Enable(true, std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
        ahead.Discard();
    }
    void TearDown() override
    {
        ahead.Discard();
        VerifiedFiles::Enable(false);
    }

    PayloadCopiesAhead::Request Request(const QString& cache)
    {
        return {source, QDir(cache).filePath("core,v=1/core.zip"), content.size()};
    }

    Testing::TempTree temp;
    const QByteArray content = Noise(256 * 1024, 7);
    const QString source = temp.WriteFile("package/core,v=1/core.zip", content);
    const QString cache = temp.MakeDir("downloads");
    PayloadCopiesAhead ahead;
};

// What happens between the copy made during the count and its use. Only a
// passed check names a copy, and only a copy of the file that is still
// there; every other case leaves the download folder as it was, and the
// caller copies as before.
TEST_F(PayloadCopiesAheadTest, ACopyIsNamedOnlyAfterAPassedCheckAndOnlyForTheUnchangedSource)
{
    struct Case {
        const char* name;
        void (*between)(PayloadCopiesAheadTest& test);
        bool placed;
    };
    const Case cases[] = {
        {"the check passed", [](PayloadCopiesAheadTest& test) { test.ahead.Arm(); }, true},
        {"the check failed", [](PayloadCopiesAheadTest& test) { test.ahead.Discard(); }, false},
        {"no check was made", [](PayloadCopiesAheadTest&) {}, false},
        {"the check failed, a later one passed without a count",
         [](PayloadCopiesAheadTest& test) {
             test.ahead.Discard();
             test.ahead.Arm();
         },
         false},
        {"the package's file was replaced by another of its size",
         [](PayloadCopiesAheadTest& test) {
             const QString other = test.temp.WriteFile("other.zip", Noise(test.content.size(), 8));
             ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(test.source).constData()),
                       0);
             test.ahead.Arm();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.WriteFile("package/core,v=1/core.zip", content);
        ASSERT_TRUE(QDir(QDir(cache).filePath("core,v=1")).removeRecursively());
        ahead.Make(Request(cache));
        EXPECT_EQ(ahead.Held(), (QHash<QString, qint64>{{cache, content.size()}})) << "held in the folder that exists";
        EXPECT_EQ(EntriesBelow(cache), QStringList()) << "no name before the check";
        c.between(*this);
        Core::IO::DurableWrites durable;
        const QString destination = Request(cache).destination;
        EXPECT_EQ(ahead.Place(source, destination, durable), c.placed);
        EXPECT_TRUE(durable.Commit());
        if (c.placed) {
            EXPECT_EQ(EntriesBelow(cache), (QStringList{"core,v=1", "core,v=1/core.zip"}));
            EXPECT_EQ(Read(destination), content);
        } else {
            EXPECT_EQ(EntriesBelow(cache), QStringList());
        }
        EXPECT_EQ(ahead.Held(), (QHash<QString, qint64>())) << "a copy is used once or dropped";
        ahead.Discard();
    }
}

// A destination that is there already is the collector's to check; a source
// of another size than the package declares is not what the run installs.
TEST_F(PayloadCopiesAheadTest, NoCopyForADestinationThatExistsOrASourceOfAnotherSize)
{
    const QString there = temp.WriteFile("downloads/core,v=1/core.zip", "kept from before");
    ahead.Make(Request(cache));
    EXPECT_EQ(ahead.Held(), (QHash<QString, qint64>()));
    EXPECT_EQ(Read(there), QByteArray("kept from before"));
    ASSERT_TRUE(QFile::remove(there));
    PayloadCopiesAhead::Request other = Request(cache);
    other.size += 1;
    ahead.Make(other);
    EXPECT_EQ(ahead.Held(), (QHash<QString, qint64>()));
}

// A copy that runs out of space holds nothing afterwards, and the volume has
// its space back: the check that follows finds it missing and says so.
TEST_F(PayloadCopiesAheadTest, ACopyOntoAFullVolumeHoldsNothingAndLeavesNothing)
{
    const Testing::SmallTmpfs small(64);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    struct statvfs before {};
    ASSERT_EQ(::statvfs(QFile::encodeName(small.Path()).constData(), &before), 0);
    ahead.Make(Request(small.Path()));
    EXPECT_EQ(ahead.Held(), (QHash<QString, qint64>()));
    struct statvfs after {};
    ASSERT_EQ(::statvfs(QFile::encodeName(small.Path()).constData(), &after), 0);
    EXPECT_EQ(after.f_bfree, before.f_bfree);
    EXPECT_EQ(EntriesBelow(small.Path()), QStringList());
}

// A run that ends before its installation calls the copies off: those made
// go unnamed, and none is made after.
TEST_F(PayloadCopiesAheadTest, AnAbandonedRunMakesNoMoreCopiesAndNamesNone)
{
    PayloadCopiesAhead abandoned;
    abandoned.Make(Request(cache));
    ASSERT_EQ(abandoned.Held(), (QHash<QString, qint64>{{cache, content.size()}}));
    abandoned.Abandon();
    EXPECT_EQ(abandoned.Held(), (QHash<QString, qint64>()));
    abandoned.Make(Request(cache));
    EXPECT_EQ(abandoned.Held(), (QHash<QString, qint64>())) << "no copy after the abandonment";
    abandoned.Arm();
    Core::IO::DurableWrites durable;
    EXPECT_FALSE(abandoned.Place(source, Request(cache).destination, durable));
    EXPECT_TRUE(durable.Commit());
    EXPECT_EQ(EntriesBelow(cache), QStringList());
}

// Under a file-size limit below the payload's size (SIGXFSZ at its default,
// which would end the process at the write past it) no copy is tried.
TEST_F(PayloadCopiesAheadTest, APayloadLargerThanTheFileSizeLimitIsNotCopied)
{
    const int result = Testing::RunAsUser(::getuid(), ::getgid(), [&] {
        const rlimit limit{64 * 1024, 64 * 1024};
        if (std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        ahead.Make(Request(cache));
        return ahead.Held().isEmpty() ? 0 : 11;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(EntriesBelow(cache), QStringList());
}

} // namespace
} // namespace payload_copies_ahead_test
