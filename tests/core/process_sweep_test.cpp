// What the programs a run starts leave behind: background children, children
// that left the program's process group with setsid(), and output without end.
#include "core/utils/bounded_process.h"
#include "core/utils/kept_output.h"
#include "core/utils/process_launcher.h"
#include "tests/support/temp_tree.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <thread>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

QString ProgramScript(const TempTree& temp, const QString& name, const QByteArray& body)
{
    const QString path = temp.WriteFile(name, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QList<pid_t> PidsIn(const QString& file)
{
    QList<pid_t> pids;
    for (const QByteArray& line : ReadFile(file).split('\n')) {
        if (!line.trimmed().isEmpty()) {
            pids.append(pid_t(line.trimmed().toInt()));
        }
    }
    return pids;
}

// Neither a live process nor a zombie with that id: kill(pid, 0) fails.
bool Gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The script writes its own id (its process group: it leads one) and the
// ids of the children it starts into `pids`, one a line, the group first.
const QByteArray twoSleepers = "echo $$ > \"$1\"; sleep 30 & echo $! >> \"$1\"; sleep 60 & echo $! >> \"$1\"; wait";
const QByteArray leftSleeper = "echo $$ > \"$1\"; sleep 4000 & echo $! >> \"$1\"; exit 0";
// A child that leaves the group and the session, and tells its id before it
// is found by anything but the run's mark.
const QByteArray escapedSleeper =
    "echo $$ > \"$1\"; setsid sh -c 'echo $$ >> \"$0\"; exec sleep 4000' \"$1\" & "
    "while [ $(wc -l < \"$1\") -lt 2 ]; do sleep 0.01; done; exit 0";

// `expectedPids` 0: as many as the program wrote before it was stopped.
void ExpectNothingLeft(const QString& pidFile, int expectedPids)
{
    const QList<pid_t> pids = PidsIn(pidFile);
    ASSERT_FALSE(pids.isEmpty());
    if (expectedPids > 0) {
        ASSERT_EQ(pids.size(), expectedPids) << ReadFile(pidFile).toStdString();
    }
    EXPECT_TRUE(::kill(-pids.first(), 0) != 0 && errno == ESRCH) << "a process of the program's group is left";
    for (const pid_t pid : pids) {
        EXPECT_TRUE(Gone(pid)) << "process " << pid << " is left";
    }
}

TEST(LaunchProcessLeavesNothing, BackgroundChildrenPastTheTimeLimit)
{
    TempTree temp;
    const QString pids = temp.Join("pids");
    QString output;
    int exitCode = 0;
    EXPECT_TRUE(Utils::LaunchProcess(ProgramScript(temp, "two.sh", twoSleepers), {pids}, QString(), output, exitCode, 1000));
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(output.contains("timed out")) << output.toStdString();
    // Under load the bound may come before the script started both.
    EXPECT_TRUE(output.contains(QRegularExpression("\nEnded [12] processes the program left running\\.$")))
        << output.toStdString();
    ExpectNothingLeft(pids, 0);
}

TEST(LaunchProcessLeavesNothing, AfterASuccessInItsGroupOrOutOfIt)
{
    for (const QByteArray& body : {leftSleeper, escapedSleeper}) {
        TempTree temp;
        const QString pids = temp.Join("pids");
        QString output;
        int exitCode = -5;
        EXPECT_FALSE(Utils::LaunchProcess(ProgramScript(temp, "left.sh", body), {pids}, QString(), output, exitCode, 20000))
            << output.toStdString();
        EXPECT_EQ(exitCode, 0);
        ExpectNothingLeft(pids, 2);
    }
}

TEST(LaunchProcessLeavesNothing, AMissingProgramIsMinusOneWithItsReason)
{
    TempTree temp;
    QString output;
    int exitCode = 0;
    EXPECT_TRUE(Utils::LaunchProcess(temp.Join("missing"), {}, QString(), output, exitCode, 10000));
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(output, "'" + temp.Join("missing") + "' does not exist.");
    EXPECT_TRUE(Utils::LaunchProcess(temp.WriteFile("plain", "x"), {}, QString(), output, exitCode, 10000));
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(output, "'" + temp.Join("plain") + "' is not executable.");
}

// 300 MB through the merged output: what is kept is its head and tail, and
// this process never holds the whole.
TEST(LaunchProcessLeavesNothing, OutputIsKeptAsHeadAndTail)
{
    TempTree temp;
    const QString writer = ProgramScript(temp, "writer.sh", "printf 'first\\n'; head -c 300000000 /dev/zero | tr '\\0' x; "
                                                     "printf '\\nlast\\n'; exit 4");
    QString output;
    int exitCode = 0;
    EXPECT_FALSE(Utils::LaunchProcess(writer, {}, QString(), output, exitCode, 600000));
    EXPECT_EQ(exitCode, 4);
    EXPECT_LE(output.size(), 2 * Utils::KeptOutput::DefaultPart + 100);
    EXPECT_TRUE(output.startsWith("first\nxxx"));
    EXPECT_TRUE(output.endsWith("xxx\nlast\n"));
    const qint64 dropped = 300000000 + 12 - 2 * Utils::KeptOutput::DefaultPart;
    EXPECT_TRUE(output.contains(QString("\n... (%1 bytes left out) ...\n").arg(dropped))) << output.left(100).toStdString();
}

TEST(KeptOutput, HeadTailAndCharactersCutAtTheEdges)
{
    Utils::KeptOutput small(4, 4);
    small.Append("abc");
    small.Append("def");
    EXPECT_EQ(small.Text(), "abcdef") << "nothing left out";
    small.Append("ghijk");
    EXPECT_EQ(small.Dropped(), 3);
    EXPECT_EQ(small.Text(), "abcd\n... (3 bytes left out) ...\nhijk");

    // "é" is two bytes: one cut at either edge is not kept in half.
    Utils::KeptOutput cut(3, 3);
    cut.Append("ab\xc3\xa9");
    cut.Append("1234567");
    cut.Append("\xc3\xa9zz");
    EXPECT_EQ(QString::fromUtf8(cut.Text()), QString::fromUtf8("ab\n... (9 bytes left out) ...\nzz"));
    // A tail filled by many small chunks keeps the last of them.
    Utils::KeptOutput many(0, 5);
    for (char c = 'a'; c <= 'z'; ++c) {
        many.Append(QByteArray(1, c));
    }
    EXPECT_EQ(many.Text(), "\n... (21 bytes left out) ...\nvwxyz");
}

TEST(BoundedRunLeavesNothing, ASetsidChildOfASearcherIsEnded)
{
    for (const QByteArray& body : {leftSleeper, escapedSleeper}) {
        TempTree temp;
        const QString pids = temp.Join("pids");
        Utils::ProcessBounds bounds;
        bounds.timeLimit = std::chrono::seconds(20);
        const Utils::BoundedRunResult run = Utils::BoundedRun(ProgramScript(temp, "searcher.sh", body), {pids}, bounds);
        EXPECT_EQ(run.end, Utils::BoundedRunResult::End::Exited) << run.errorString.toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.leftRunning, 1);
        ExpectNothingLeft(pids, 2);
    }
}

TEST(BoundedRunLeavesNothing, BackgroundChildrenPastTheTimeLimit)
{
    TempTree temp;
    const QString pids = temp.Join("pids");
    Utils::ProcessBounds bounds;
    bounds.timeLimit = std::chrono::seconds(1);
    const Utils::BoundedRunResult run = Utils::BoundedRun(ProgramScript(temp, "two.sh", twoSleepers), {pids}, bounds);
    EXPECT_EQ(run.end, Utils::BoundedRunResult::End::TimedOut);
    EXPECT_GE(run.leftRunning, 1);
    ExpectNothingLeft(pids, 0);
}

// A cancelled run ends the program it waited for, from another thread, with
// what it started; until it allows them again no later run starts.
TEST(BoundedRunEnded, TheProgramAndWhatItStartedEndAndNoLaterRunStarts)
{
    TempTree temp;
    const QString pids = temp.Join("pids");
    // The run closes the program's input once it has registered the program
    // for EndBoundedRuns: the ids are written only after that, so the wait
    // for them below is a wait for the registration too. A program that
    // starts but is not registered yet is ended at its registration
    // instead, and not in the list EndBoundedRuns gives.
    const QString script = ProgramScript(temp, "two.sh", "cat > /dev/null; " + twoSleepers);
    Utils::ProcessBounds bounds;
    bounds.timeLimit = std::chrono::minutes(5);
    Utils::BoundedRunResult run;
    std::thread waiting([&] { run = Utils::BoundedRun(script, {pids}, bounds); });
    const auto allow = qScopeGuard([] { Utils::AllowBoundedRuns(); });
    const QDeadlineTimer deadline(60000);
    while ((!QFileInfo::exists(pids) || PidsIn(pids).size() < 3) && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    const QList<Utils::EndedProgram> ended = Utils::EndBoundedRuns();
    waiting.join();
    ASSERT_EQ(PidsIn(pids).size(), 3) << "the program started its children";
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().program, script);
    EXPECT_EQ(ended.first().pid, PidsIn(pids).first());
    EXPECT_EQ(run.end, Utils::BoundedRunResult::End::Ended);
    EXPECT_EQ(run.leftRunning, 2);
    ExpectNothingLeft(pids, 3);

    const QString later = temp.Join("later");
    const QString touching = ProgramScript(temp, "touch.sh", "touch \"$1\"");
    EXPECT_EQ(Utils::BoundedRun(touching, {later}, bounds).end, Utils::BoundedRunResult::End::Ended);
    EXPECT_FALSE(QFileInfo::exists(later)) << "a run after the end started its program";
    EXPECT_TRUE(Utils::EndBoundedRuns().isEmpty());

    Utils::AllowBoundedRuns();
    EXPECT_EQ(Utils::BoundedRun(touching, {later}, bounds).end, Utils::BoundedRunResult::End::Exited);
    EXPECT_TRUE(QFileInfo::exists(later));
}

}  // namespace
