#include "core/io/file_removal_lanes_p.h"

#include "tests/core/thread_log_capture.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;
using Outcome = IO::FileRemovalLanes::Outcome;

namespace {

class LanesTest : public testing::TestWithParam<int> {};

// Files of eight folders listed across the folders, with every other kind of
// entry among them: whatever the lanes, each entry gets its own outcome, only
// files and links go (never what a link leads to, never through a folder
// swapped for a link), and each removal is logged once, in the log of the
// thread that asked for it.
TEST_P(LanesTest, EveryEntryGetsItsOutcomeWhateverTheLanes)
{
    TempTree temp;
    const QString base = QDir::cleanPath(temp.MakeDir("base"));
    QList<QString> entries;
    std::vector<Outcome> expected;
    for (int file = 0; file < 20; ++file) {
        for (int folder = 0; folder < 8; ++folder) {
            entries.append(temp.WriteFile(QString("base/f%1/%2.dat").arg(folder).arg(file)));
            expected.push_back(Outcome::Removed);
        }
    }
    temp.WriteFile("outside/target", "not ours");
    temp.WriteFile("outside/y", "not ours either");
    ASSERT_TRUE(QFile::link(temp.Join("outside/target"), temp.Join("base/f2/link")));
    temp.MakeDir("base/f5/sub");
    temp.WriteFile("base/ro/x");
    ASSERT_TRUE(QFile::link(temp.Join("outside"), temp.Join("base/swapped")));
    const std::pair<const char*, Outcome> others[] = {{"f2/link", Outcome::Removed},
                                                     {"f3/missing", Outcome::Missing},
                                                     {"f5/sub", Outcome::Directory},
                                                     {"ro/x", Outcome::Left},
                                                     {"swapped/y", Outcome::Left},
                                                     {"gone/z", Outcome::Missing}};
    for (qsizetype at = 0; const auto& [name, outcome] : others) {
        at += 23;
        entries.insert(at, base + "/" + name);
        expected.insert(expected.begin() + at, outcome);
    }
    const ReadOnlyFolder readOnly(temp.Join("base/ro"));
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }

    const ThreadLogCapture log;
    const std::vector<Outcome> outcomes = IO::FileRemovalLanes::Remove(base, entries, {}, GetParam());

    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(ReadFile(temp.Join("outside/target")), "not ours");
    EXPECT_EQ(ReadFile(temp.Join("outside/y")), "not ours either");
    EXPECT_TRUE(IsPresent(temp.Join("base/ro/x")));
    EXPECT_TRUE(IsPresent(temp.Join("base/f5/sub")));
    const QStringList lines = log.Lines();
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const qsizetype logged = lines.count(QString("MESSAGE : <RemoveFile>: file '%1' is removed.").arg(entries[index]));
        EXPECT_EQ(logged, expected[size_t(index)] == Outcome::Removed ? 1 : 0) << entries[index].toStdString();
        EXPECT_EQ(IsPresent(entries[index]), expected[size_t(index)] == Outcome::Directory ||
                                                 expected[size_t(index)] == Outcome::Left)
            << entries[index].toStdString();
    }
    EXPECT_EQ(lines.count(QString("WARNING : %1/f3/missing does not exist. Nothing to remove.").arg(base)), 1);
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QString& line) { return line.startsWith("ERROR : Unable to remove '"); }),
              2)
        << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lanes, LanesTest, testing::Values(1, 2, 4, 16),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Lanes"; });

// A few entries, or those of one folder, take no thread; a long list of
// many folders takes more than one wherever there is more than one
// processor, and never more than a handful.
TEST(FileRemovalLanes, TakesLanesOnlyWhereThereIsWorkForThem)
{
    EXPECT_EQ(IO::FileRemovalLanes::LaneCount(50, 10), 1);
    EXPECT_EQ(IO::FileRemovalLanes::LaneCount(5000, 1), 1);
    const int many = IO::FileRemovalLanes::LaneCount(5000, 50);
    EXPECT_LE(many, 4);
    EXPECT_EQ(many > 1, std::thread::hardware_concurrency() > 1);
}

} // namespace
