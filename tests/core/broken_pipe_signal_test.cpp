#include "core/platform/broken_pipe_signal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a forked child that starts with SIGPIPE at `before`, catches it and
// writes to a pipe without a reader reports on `report`: "EPIPE" for the
// failed write, then (from a program it starts) that program's SigIgn line.
// Async-signal-safe calls only between fork and exec.
struct ChildReport {
    int status = -1;
    std::string text;
};

ChildReport RunChild(void (*before)(int))
{
    int report[2];
    int closed[2];
    if (::pipe(report) != 0 || ::pipe(closed) != 0) {
        return {};
    }
    ::close(closed[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::signal(SIGPIPE, before);
        ZolvaInstaller::Core::Platform::CatchBrokenPipeSignal();
        if (::write(closed[1], "x", 1) < 0 && errno == EPIPE) {
            [[maybe_unused]] const ssize_t written = ::write(report[1], "EPIPE\n", 6);
        }
        ::dup2(report[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", "grep '^SigIgn' /proc/self/status", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    ::close(closed[1]);
    ChildReport result;
    char bytes[256];
    for (ssize_t got; (got = ::read(report[0], bytes, sizeof bytes)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            result.text.append(bytes, std::size_t(got));
        }
    }
    ::close(report[0]);
    ::waitpid(child, &result.status, 0);
    return result;
}

bool BrokenPipeIgnored(const std::string& sigIgnLine)
{
    const std::size_t colon = sigIgnLine.find(':');
    const unsigned long long mask = std::stoull(sigIgnLine.substr(colon + 1), nullptr, 16);
    return (mask & (1ULL << (SIGPIPE - 1))) != 0;
}

} // namespace

// A write to a closed pipe fails and the process goes on; a program it
// starts finds SIGPIPE at its default, even when the process itself was
// started with it ignored.
TEST(BrokenPipeSignal, AWriteToAClosedPipeFailsAndProgramsStartedGetTheDefault)
{
    for (void (*before)(int) : {SIG_DFL, SIG_IGN}) {
        SCOPED_TRACE(before == SIG_IGN ? "started with SIGPIPE ignored" : "started with the default");
        const ChildReport child = RunChild(before);
        ASSERT_TRUE(WIFEXITED(child.status)) << "ended by signal " << WTERMSIG(child.status);
        EXPECT_EQ(WEXITSTATUS(child.status), 0);
        ASSERT_EQ(child.text.rfind("EPIPE\nSigIgn:", 0), 0u) << child.text;
        EXPECT_FALSE(BrokenPipeIgnored(child.text.substr(6))) << child.text;
    }
}
