#include "core/platform/termination_signals.h"

#include "tests/core/event_loop_wait.h"

#include <QList>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core::Platform;
using namespace ZolvaInstaller::Testing;

namespace termination_signals_test {
namespace {

// Each signal that asks a process to end arrives as Received in the event
// loop instead of ending it; the dispositions from before come back with
// the object.
TEST(TerminationSignalsTest, TheFirstSignalArrivesInTheEventLoopAndTheEarlierHandlingComesBack)
{
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        struct sigaction before {};
        ASSERT_EQ(::sigaction(number, nullptr, &before), 0);
        {
            TerminationSignals caught;
            QList<int> received;
            QObject::connect(&caught, &TerminationSignals::Received, [&](int n) { received.append(n); });
            EXPECT_EQ(TerminationSignals::FirstReceived(), 0);
            ASSERT_EQ(::raise(number), 0);
            EXPECT_EQ(TerminationSignals::FirstReceived(), number) << "known before the event loop runs";
            ASSERT_TRUE(RunEventLoopUntil([&] { return !received.isEmpty(); }));
            EXPECT_EQ(received, QList<int>{number});
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(number, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A child started the way QProcess starts one (vfork: it shares this
// process's memory until it runs its program) and still in this process
// group gets a terminal's Ctrl-C as well. Its handler must leave this
// process's state alone: a first signal noted by it would make this
// process's own signal a second one, which ends the run at once.
TEST(TerminationSignalsTest, ASignalToAChildThatSharesTheMemoryIsNotThisProcesss)
{
    TerminationSignals caught;
    QList<int> received;
    QObject::connect(&caught, &TerminationSignals::Received, [&](int n) { received.append(n); });
    const pid_t child = ::vfork();
    if (child == 0) {
        ::kill(::getpid(), SIGINT);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child's handler let it go on";
    EXPECT_EQ(TerminationSignals::FirstReceived(), 0) << "the child's signal was taken for this process's";
    // This process's own signal is its first.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(TerminationSignals::FirstReceived(), SIGINT);
    ASSERT_TRUE(RunEventLoopUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>{SIGINT});
}

// A second request while the first is handled is the user insisting: the
// process ends at once, by that signal.
TEST(TerminationSignalsTest, ASecondSignalEndsTheProcessAtOnce)
{
    EXPECT_EXIT(
        {
            TerminationSignals caught;
            ::raise(SIGINT);
            ::raise(SIGTERM);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// What the second signal ends first: the process groups registered for it,
// so that a child in a group of its own does not go on alone. A group that
// was forgotten (its child waited for) is left alone.
TEST(TerminationSignalsTest, ASecondSignalKillsTheRegisteredGroupsFirst)
{
    QProcess kept;
    QProcess forgotten;
    for (QProcess* child : {&kept, &forgotten}) {
        StartInOwnProcessGroup(*child);
        child->start("sleep", {"60"});
        ASSERT_TRUE(child->waitForStarted());
    }
    EXPECT_EXIT(
        {
            TerminationSignals caught;
            TerminationSignals::EndGroupOnSecondSignal(kept.processId());
            TerminationSignals::EndGroupOnSecondSignal(forgotten.processId());
            TerminationSignals::ForgetGroup(forgotten.processId());
            ::raise(SIGINT);
            ::raise(SIGINT);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    ASSERT_TRUE(kept.waitForFinished(30000)) << "the registered group was killed";
    EXPECT_EQ(kept.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(forgotten.state(), QProcess::Running);
    forgotten.kill();
    forgotten.waitForFinished();
}

// A signal ignored when the object is made (nohup, a script's "cmd &")
// stays ignored: it is not reported and ends nothing; the others are taken.
TEST(TerminationSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignals caught;
        QList<int> received;
        QObject::connect(&caught, &TerminationSignals::Received, [&](int n) { received.append(n); });
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_EQ(TerminationSignals::FirstReceived(), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(RunEventLoopUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{SIGTERM});
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGHUP, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "still ignored after the object";
}

// A child started in a group of its own gets none of the signals sent to
// this process's group (what a terminal does on Ctrl-C).
TEST(TerminationSignalsTest, AChildInItsOwnProcessGroupIsNotReachedByTheGroupsSignal)
{
    QProcess child;
    StartInOwnProcessGroup(child);
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_EQ(::getpgid(static_cast<pid_t>(child.processId())), static_cast<pid_t>(child.processId()));
    EXPECT_NE(::getpgid(static_cast<pid_t>(child.processId())), ::getpgrp());
    child.kill();
    child.waitForFinished();
}

} // namespace
} // namespace termination_signals_test
