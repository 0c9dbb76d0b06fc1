#include "core/platform/termination_signals_sender.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ZolvaInstaller::Core::Platform::NoteSendersOfEndingSignals;
using ZolvaInstaller::Core::Platform::SenderNamedIn;

struct Ended {
    pid_t pid = 0;
    int status = -1;
    std::string standardError;
};

// A forked child that notes the senders (SIGHUP ignored before, when
// asked), says "ready" on its standard error and waits; this process then
// sends it `toSend` in order and reads what it wrote until it ended.
// Async-signal-safe calls only in the child.
Ended SignalChild(std::initializer_list<int> toSend, bool hangUpIgnored)
{
    int error[2];
    if (::pipe(error) != 0) {
        return {};
    }
    Ended ended;
    ended.pid = ::fork();
    if (ended.pid == 0) {
        ::close(error[0]);
        ::dup2(error[1], STDERR_FILENO);
        if (hangUpIgnored) {
            ::signal(SIGHUP, SIG_IGN);
        }
        NoteSendersOfEndingSignals();
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "ready\n", 6);
        for (;;) {
            ::pause();
        }
    }
    ::close(error[1]);
    bool sent = false;
    char bytes[256];
    for (ssize_t got; (got = ::read(error[0], bytes, sizeof bytes)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            ended.standardError.append(bytes, std::size_t(got));
        }
        if (!sent && ended.standardError.find("ready\n") != std::string::npos) {
            sent = true;
            for (const int number : toSend) {
                ::kill(ended.pid, number);
            }
        }
    }
    ::close(error[0]);
    ::waitpid(ended.pid, &ended.status, 0);
    return ended;
}

std::string SenderLine(pid_t receiver, int number)
{
    return "The back end (process " + std::to_string(receiver) + ") got signal " + std::to_string(number) +
           " from process " + std::to_string(::getpid()) + " of user " + std::to_string(::getuid()) + ".\n";
}

} // namespace

// The signal still ends the process by its default action, once the line
// naming this process and its user as the sender was written; the reader's
// side finds that sender in the output.
TEST(TerminationSignalsSender, AnEndingSignalIsToldWithItsSenderAndStillEndsTheProcess)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const Ended ended = SignalChild({number}, false);
        ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.standardError;
        EXPECT_EQ(WTERMSIG(ended.status), number);
        EXPECT_EQ(ended.standardError, "ready\n\n" + SenderLine(ended.pid, number));
        const auto sender = SenderNamedIn(QByteArray::fromStdString(ended.standardError), ended.pid, number);
        EXPECT_EQ(sender.pid, ::getpid());
        EXPECT_EQ(sender.uid, ::getuid());
    }
}

// Under nohup the hang-up stays ignored: the process ends by the signal
// after it, and only that one is told.
TEST(TerminationSignalsSender, AnIgnoredSignalStaysIgnored)
{
    const Ended ended = SignalChild({SIGHUP, SIGTERM}, true);
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.standardError;
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
    EXPECT_EQ(ended.standardError, "ready\n\n" + SenderLine(ended.pid, SIGTERM));
}

// Only a line for this process and this signal names the sender, the last
// one when there are several (a program could write one before).
TEST(TerminationSignalsSender, TheSenderIsReadOnlyFromALineForThisProcessAndSignal)
{
    struct Case {
        const char* output;
        qint64 pid;
        qint64 uid;
    };
    const Case cases[] = {
        {"step 3\nThe back end (process 7) got signal 15 from process 40 of user 1000.\n", 40, 1000},
        {"The back end (process 7) got signal 15 from process 40 of user 0.\nmore\n"
         "The back end (process 7) got signal 15 from process 41 of user 2.\n",
         41, 2},
        {"The back end (process 8) got signal 15 from process 40 of user 0.\n", 0, -1},
        {"The back end (process 7) got signal 2 from process 40 of user 0.\n", 0, -1},
        {"say: The back end (process 7) got signal 15 from process 40 of user 0.\n", 0, -1},
        {"", 0, -1},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.output);
        const auto sender = SenderNamedIn(one.output, 7, SIGTERM);
        EXPECT_EQ(sender.pid, one.pid);
        EXPECT_EQ(sender.uid, one.uid);
    }
}
