#include "prerequisites/free_disk_space.h"

#include "core/platform/file_size_signal.h"
#include "core/utils/conversion.h"

#include "fake_volumes.h"
#include "prerequisite_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <limits>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

class FreeDiskSpaceTest : public PrerequisiteTest {
protected:
    ExecutedPrerequisites Run(PreRequisiteFreeDiskSpace& kind)
    {
        return kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {});
    }
    QStringList Entries() const
    {
        return QDir(temp.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempTree temp;
};

TEST_F(FreeDiskSpaceTest, AUsersFileAtTheTestFileNameStaysUntouched)
{
    const QByteArray content("the user's own data, not to be truncated");
    const QString users = temp.WriteFile("tmp.fixed", content);
    const QString other = temp.WriteFile("tmp.fixed.1", "also the user's");
    PreRequisiteFreeDiskSpace kind({}, {{temp.Join("target/not/yet"), 1 << 20}});
    kind.SetTestFileNameSource([] { return QString("tmp.fixed"); });
    EXPECT_EQ(Describe(Run(kind)), QStringList{"free-disk-space: pass"});
    EXPECT_EQ(ReadFile(users), content);
    EXPECT_EQ(ReadFile(other), QByteArray("also the user's"));
    EXPECT_EQ(Entries(), (QStringList{"tmp.fixed", "tmp.fixed.1"})) << "no test file is left behind";
}

// A file-size limit stands for a quota: the volume has the space, the user
// may not take it. On a disk the test file meets the limit; on a tmpfs, whose
// free figure is exact and where no test file is written, the limit itself
// is compared. The child prepares the signal as the programs do at start-up;
// without that the kernel would end it with SIGXFSZ.
TEST_F(FreeDiskSpaceTest, SpaceThatCannotBeAllocatedIsTheQuotaCase)
{
    const SmallTmpfs tmpfs(32 * 1024);
    std::vector<std::pair<const char*, QString>> targets{{"the temporary folder", temp.MakeDir("target")}};
    if (tmpfs.IsMounted()) { // mounting needs root
        targets.emplace_back("a tmpfs", tmpfs.Path());
    }
    for (const auto& [name, target] : targets) {
        const qsizetype mark = Mark();
        const int result = RunAsUser(getuid(), getgid(), [&] {
            const rlimit limit{1 << 20, 1 << 20};
            Core::Platform::IgnoreFileSizeSignal();
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 10;
            }
            PreRequisiteFreeDiskSpace kind({}, {{target, 8 << 20}});
            const PreRequisiteResult failure = Run(kind).value("free-disk-space");
            if (failure.GetId().GetType() != PreRequisiteType::criticalRetry) {
                return 11;
            }
            if (failure.GetTitle() != "[FixedPrereqErrorBriefNotEnoughSpace]") {
                return 12;
            }
            if (!failure.GetDescription().startsWith("[FixedPrereqErrorDescrNotEnoughSpaceQuota|Drive[") ||
                !failure.GetDescription().endsWith("]|Required[8 MB]]")) {
                return 13;
            }
            return QDir(target).isEmpty() ? 0 : 14;
        });
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(LevelSince(mark, "WARNING").filter("Cannot reserve 8 MB in ").size(), 1) << name;
        // Without the limit the same need passes.
        PreRequisiteFreeDiskSpace kind({}, {{target, 8 << 20}});
        EXPECT_EQ(Describe(Run(kind)), QStringList{"free-disk-space: pass"}) << name;
    }
}

// Where the free figure is all a file may take, the figure decides and no
// test file is written: a volume that says it has the room passes even
// where a test file could not be made (a tmpfs far smaller than the figure
// stands for a space the test file would have had to fill); the same volume
// without exact figures is proved by its test file, which fails.
TEST_F(FreeDiskSpaceTest, AnExactFreeFigureDecidesWithoutATestFile)
{
    const SmallTmpfs small(64);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    for (const bool exact : {true, false}) {
        FakeVolumes volumes;
        volumes.Add(small.Path(), qint64(1) << 30, "tmpfs", true, 0, exact);
        PreRequisiteFreeDiskSpace kind({}, {{small.Path(), 8 << 20}}, volumes);
        const QStringList described = Describe(Run(kind));
        if (exact) {
            EXPECT_EQ(described, QStringList{"free-disk-space: pass"});
        } else {
            ASSERT_EQ(described.size(), 1);
            EXPECT_TRUE(described[0].contains("[FixedPrereqErrorDescrNotEnoughSpaceQuota|Drive[")) << qPrintable(described[0]);
        }
        EXPECT_TRUE(QDir(small.Path()).isEmpty());
    }
}

TEST_F(FreeDiskSpaceTest, SizesOnOneVolumeAreAddedAndComparedWithItsFreeSpace)
{
    FakeVolumes volumes;
    volumes.Add(temp.Path(), 6, "ext4");
    const QString a = temp.MakeDir("a");
    PreRequisiteFreeDiskSpace kind({}, {{a, 3}, {temp.Join("b/new"), 4}}, volumes);
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results = Run(kind);
    const QString drive = QDir::toNativeSeparators(temp.Path());
    EXPECT_EQ(Describe(results),
              QStringList{"free-disk-space: free-disk-space/1 [FixedPrereqErrorBriefNotEnoughSpace] | "
                          "[FixedPrereqErrorDescrNotEnoughSpace|Drive[" +
                          drive + "]|Available[6 Bytes]|Required[7 Bytes]]"});
    EXPECT_EQ(LevelSince(mark, "WARNING").filter(QRegularExpression("^Drive ")),
              QStringList{"Drive " + temp.Path() + " has 6 Bytes available. 7 Bytes is required"});
    EXPECT_TRUE(Entries().filter("tmp.").isEmpty()) << "no test file on a volume that is too small";
}

TEST_F(FreeDiskSpaceTest, AShortfallOfOneByteReadsAsOne)
{
    FakeVolumes volumes;
    volumes.Add(temp.Path(), 10 * 1048576 - 1, "ext4");
    PreRequisiteFreeDiskSpace kind({}, {{temp.Path(), 10 * 1048576}}, volumes);
    EXPECT_TRUE(Run(kind).value("free-disk-space").GetDescription().endsWith(
        "|Available[10485759 Bytes]|Required[10485760 Bytes]]"));
}

TEST_F(FreeDiskSpaceTest, AVolumeThatCannotBeReadMakesTheCheckAWarning)
{
    FakeVolumes volumes;
    volumes.Add(temp.Path(), 1 << 30, "ext4", false);
    PreRequisiteFreeDiskSpace kind({}, {{temp.Path(), 10}}, volumes);
    const PreRequisiteResult failure = Run(kind).value("free-disk-space");
    EXPECT_EQ(failure.GetId().GetType(), PreRequisiteType::warning);
    EXPECT_EQ(failure.GetTitle(), "[FixedPrereqErrorBriefFailedCheckEnoughSpace]");
    EXPECT_EQ(failure.GetDescription(),
              "[FixedPrereqErrorDescrFailedCheckEnoughSpace|Reason[Cannot get free space: volume containing '" +
                  temp.Path() + "' folder is not valid or not ready to work with.]|Required[10 Bytes]]");
}

TEST_F(FreeDiskSpaceTest, OneLinePerProblemInVolumeOrderAndTheFailedCheckTitleWins)
{
    TempTree second;
    FakeVolumes volumes;
    volumes.Add(temp.Path(), 1, "ext4");
    volumes.Add(second.Path(), 1, "ext4", false);
    PreRequisiteFreeDiskSpace kind({}, {{temp.Path(), 5}, {second.Path(), 5}}, volumes);
    const PreRequisiteResult failure = Run(kind).value("free-disk-space");
    EXPECT_EQ(failure.GetId().GetType(), PreRequisiteType::warning);
    EXPECT_EQ(failure.GetTitle(), "[FixedPrereqErrorBriefFailedCheckEnoughSpace]");
    const QStringList lines = failure.GetDescription().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const bool firstIsTemp = temp.Path() < second.Path();
    EXPECT_TRUE(lines[firstIsTemp ? 0 : 1].startsWith("[FixedPrereqErrorDescrNotEnoughSpace|"));
    EXPECT_TRUE(lines[firstIsTemp ? 1 : 0].startsWith("[FixedPrereqErrorDescrFailedCheckEnoughSpace|"));
}

// Two mount points under the test folder; what they hold is summed per file
// system (device number), so a file system mounted twice is measured once
// against the sum, and a sum past the type's range stays a huge need.
TEST_F(FreeDiskSpaceTest, SizesAreSummedPerFileSystemAndHeldAtTheirBound)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    struct Case {
        const char* name;
        quint64 deviceA;
        quint64 deviceB;
        qint64 free;
        qint64 sizeA;
        qint64 sizeB;
        const char* outcome; // "pass", or the description's end
    };
    const Case cases[] = {
        {"bind mount: one file system, both sums", 7, 7, 10, 6, 6, "|Available[10 Bytes]|Required[12 Bytes]]"},
        {"two file systems, each its own", 7, 8, 10, 6, 6, "pass"},
        {"devices unknown: each mount point its own", 0, 0, 10, 6, 6, "pass"},
        {"overflow on one file system", 7, 7, qint64(1) << 40, most, most, "max"},
        {"overflow within one folder's total", 7, 7, qint64(1) << 40, most, 1, "max"},
    };
    const QString a = temp.MakeDir("a");
    const QString b = temp.MakeDir("b");
    for (const Case& c : cases) {
        FakeVolumes volumes;
        volumes.Add(a, c.free, "ext4", true, c.deviceA);
        volumes.Add(b, c.free, "ext4", true, c.deviceB);
        PreRequisiteFreeDiskSpace kind({}, {{a, c.sizeA}, {temp.Join("b/new"), c.sizeB}}, volumes);
        const ExecutedPrerequisites results = Run(kind);
        const PreRequisiteResult result = results.value("free-disk-space");
        if (QByteArray(c.outcome) == "pass") {
            EXPECT_EQ(Describe(results), QStringList{"free-disk-space: pass"}) << c.name;
            continue;
        }
        EXPECT_EQ(result.GetId().GetType(), PreRequisiteType::criticalRetry) << c.name;
        const QStringList lines = result.GetDescription().split('\n');
        ASSERT_EQ(lines.size(), 1) << c.name << ": " << qPrintable(result.GetDescription());
        EXPECT_TRUE(lines[0].startsWith("[FixedPrereqErrorDescrNotEnoughSpace|Drive[" + QDir::toNativeSeparators(a)))
            << c.name << ": " << qPrintable(lines[0]);
        const QString end = QByteArray(c.outcome) == "max"
                                ? "|Required[" + Core::Utils::Conversion::SizeToString(double(most)) + "]]"
                                : QString(c.outcome);
        EXPECT_TRUE(lines[0].endsWith(end)) << c.name << ": " << qPrintable(lines[0]);
    }
}

// Bytes this run holds already in files without names (payload copies made
// during the count) are missing from their volume's free figure: they count
// as placed on that volume, and only there; the shortfall names what is
// still to take. The test file takes only that much.
TEST_F(FreeDiskSpaceTest, BytesHeldAlreadyCountAsPlacedOnTheirVolumeOnly)
{
    struct Case {
        const char* name;
        quint64 deviceB;
        qint64 size;
        QHash<QString, qint64> held; // "a" and "b" stand for the two folders
        const char* outcome;         // "pass", or the description's end
    };
    const Case cases[] = {
        {"nothing held", 8, 12, {}, "|Available[10 Bytes]|Required[12 Bytes]]"},
        {"held on the volume", 8, 12, {{"a", 4}}, "pass"},
        {"held on another volume", 8, 12, {{"b", 4}}, "|Available[10 Bytes]|Required[12 Bytes]]"},
        {"held on the same file system mounted elsewhere", 7, 12, {{"b", 4}}, "pass"},
        {"held, still short", 8, 16, {{"a", 4}}, "|Available[10 Bytes]|Required[12 Bytes]]"},
        {"more held than required", 8, 4, {{"a", 40}}, "pass"},
    };
    const QString a = temp.MakeDir("a");
    const QString b = temp.MakeDir("b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVolumes volumes;
        volumes.Add(a, 10, "ext4", true, 7);
        volumes.Add(b, 1 << 30, "ext4", true, c.deviceB);
        QHash<QString, qint64> held;
        for (auto it = c.held.cbegin(); it != c.held.cend(); ++it) {
            held.insert(it.key() == "a" ? a : b, it.value());
        }
        PreRequisiteFreeDiskSpace kind({}, {{temp.Join("a/new"), c.size}}, held, volumes);
        const ExecutedPrerequisites results = Run(kind);
        if (QByteArray(c.outcome) == "pass") {
            EXPECT_EQ(Describe(results), QStringList{"free-disk-space: pass"});
            EXPECT_TRUE(kind.Passed());
        } else {
            const QString description = results.value("free-disk-space").GetDescription();
            EXPECT_TRUE(description.endsWith(c.outcome)) << qPrintable(description);
            EXPECT_FALSE(kind.Passed());
        }
        EXPECT_TRUE(Entries().filter("tmp.").isEmpty()) << "no test file is left behind";
    }
}

TEST_F(FreeDiskSpaceTest, NothingToWriteIsAPassWithoutTestFile)
{
    PreRequisiteFreeDiskSpace kind({}, {{temp.Path(), 0}, {temp.Join("x"), 0}});
    kind.SetTestFileNameSource([] {
        ADD_FAILURE() << "no test file for nothing to write";
        return QString("tmp.unexpected");
    });
    EXPECT_EQ(Describe(Run(kind)), QStringList{"free-disk-space: pass"});
    EXPECT_TRUE(Entries().isEmpty());
}

} // namespace
