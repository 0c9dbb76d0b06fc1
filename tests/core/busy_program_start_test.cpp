// A program this process has just written (the checked private copy of a
// package's program) started while other threads fork: a child forked while
// the copy was being written holds a copy of the writing descriptor until it
// runs a program of its own or ends, and the system refuses to run a file
// open for writing ("Text file busy"). Every way a checked program starts
// waits that moment out instead of failing.
#include "core/utils/bounded_process.h"
#include "core/utils/checked_payload.h"
#include "core/utils/opened_file.h"
#include "core/utils/process_launcher.h"
#include "core/utils/verified_program.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace busy_program_start_test {

using namespace ZolvaInstaller;
using Core::ChecksumAlgorithm;

struct Sum {
    ChecksumAlgorithm algorithm;
    QString value;
    ChecksumAlgorithm GetAlgorithm() const { return algorithm; }
    QString GetValue() const { return value; }
};

// A script large enough that its copy takes a while to write, so that forks
// land in the middle of it.
QByteArray Program()
{
    return "#!/bin/sh\nexit 0\n" + QByteArray(4 << 20, '#') + "\n";
}

QList<Sum> SumsOf(const QByteArray& content)
{
    return {{ChecksumAlgorithm::Sha256,
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}};
}

// Threads that fork as fast as they can until the object goes: each child
// holds what it inherited for a few milliseconds, then ends without running
// anything, as a child of another thread does until its own exec.
class ForkingThreads {
public:
    explicit ForkingThreads(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this] {
                while (!stop) {
                    const pid_t child = ::fork();
                    if (child == 0) {
                        const timespec hold{0, 3 * 1000 * 1000};
                        ::nanosleep(&hold, nullptr);
                        ::_exit(0);
                    }
                    if (child > 0) {
                        forks.fetch_add(1);
                        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
                        }
                    }
                }
            });
        }
    }
    ~ForkingThreads()
    {
        stop = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    ForkingThreads(const ForkingThreads&) = delete;
    ForkingThreads& operator=(const ForkingThreads&) = delete;

    int Forks() const { return forks.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> forks{0};
    std::vector<std::thread> threads;
};

// One way a checked program is copied and started: the program's file is
// `path`; returns what went wrong, empty when it ran and ended with code 0.
struct StartRoute {
    const char* name;
    std::function<QString(const QString& path, const QList<Sum>& sums)> run;
};

void PrintTo(const StartRoute& route, std::ostream* out)
{
    *out << route.name;
}

QString ByLaunchProcess(const QString& path, const QList<Sum>&)
{
    const Core::Utils::OpenedFile opened(path);
    if (!opened.IsCopy()) {
        return "no private copy was made";
    }
    QString output;
    int exitCode = -1;
    const bool failed = Core::Utils::LaunchProcess(opened.ProcessPath(), {}, QString(), output, exitCode, 60000);
    return failed || exitCode != 0 ? QString("code %1: %2").arg(exitCode).arg(output) : QString();
}

QString ByBoundedRun(const QString& path, const QList<Sum>& sums)
{
    const auto checked = Core::Utils::CheckedPayload::OpenCopy(path, sums, S_IRWXU);
    if (!checked) {
        return "no checked copy was made";
    }
    Core::Utils::ProcessBounds bounds;
    bounds.timeLimit = std::chrono::seconds(60);
    const Core::Utils::BoundedRunResult run = Core::Utils::BoundedRun(checked->ProgramPath(), {}, bounds);
    return run.end != Core::Utils::BoundedRunResult::End::Exited || run.exitCode != 0
               ? QString("code %1: %2").arg(run.exitCode).arg(run.errorString)
               : QString();
}

QString ByVerifiedProgram(const QString& path, const QList<Sum>& sums)
{
    Core::Utils::VerifiedProgram::Forget();
    const auto program = Core::Utils::VerifiedProgram::Open(path, sums);
    if (!program) {
        return "the program was not opened";
    }
    QProcess process;
    process.setProgram(path);
    const auto launch = program->RunIn(process, Core::Utils::VerifiedProgram::Separation::None);
    process.start();
    const QString failure = launch->Failure();
    process.waitForFinished(60000);
    if (!failure.isEmpty()) {
        return failure;
    }
    return process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
               ? QString("code %1: %2").arg(process.exitCode()).arg(process.errorString())
               : QString();
}

class BusyProgramStart : public ::testing::TestWithParam<StartRoute> {};

TEST_P(BusyProgramStart, ACopyWrittenWhileOtherThreadsForkStartsEveryTime)
{
    const Testing::TempTree temp;
    const QByteArray content = Program();
    // Writable by the group: the file is copied before it runs.
    const QString path = temp.WriteFile("program.sh", content);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ExeGroup));
    const QList<Sum> sums = SumsOf(content);
    const ForkingThreads forking(2);
    constexpr int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        const QString failure = GetParam().run(path, sums);
        ASSERT_TRUE(failure.isEmpty()) << "round " << round << ": " << failure.toStdString();
    }
    EXPECT_GT(forking.Forks(), rounds) << "the other threads forked while the copies were written";
}

INSTANTIATE_TEST_SUITE_P(Routes, BusyProgramStart,
                         ::testing::Values(StartRoute{"LaunchProcess", ByLaunchProcess},
                                           StartRoute{"BoundedRun", ByBoundedRun},
                                           StartRoute{"VerifiedProgram", ByVerifiedProgram}),
                         [](const ::testing::TestParamInfo<StartRoute>& info) { return std::string(info.param.name); });

} // namespace busy_program_start_test
