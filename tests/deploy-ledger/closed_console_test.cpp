// The program with its standard output and standard error on a pipe whose
// reader went away (piped into "head" that has ended): its result is the
// run's, never the end by SIGPIPE, and its log says that the user did not
// see the failure.
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

struct ClosedConsoleCase {
    const char* name;
    std::vector<std::string> arguments; // the log folder is added when `logged`
    bool logged;
    int code;
};

void PrintTo(const ClosedConsoleCase& one, std::ostream* out)
{
    *out << one.name;
}

// How the program ended: its exit code, or 128 + the signal that ended it.
int RunIntoClosedPipe(const std::vector<std::string>& arguments, const std::string& home)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return -1;
    }
    // The reader is gone before the program writes anything.
    ::close(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(DEPLOY_LEDGER_PROGRAM)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::string homeVariable = "HOME=" + home;
        char* environment[] = {homeVariable.data(), nullptr};
        if (::dup2(ends[1], STDOUT_FILENO) < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        ::execve(DEPLOY_LEDGER_PROGRAM, argv.data(), environment);
        ::_exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ClosedConsole : public ::testing::TestWithParam<ClosedConsoleCase> {};

TEST_P(ClosedConsole, TheRunEndsWithItsOwnResult)
{
    TempTree home;
    TempTree logs;
    // "install" that is not a list: the run fails and says so on the
    // standard error.
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", R"({"install":"x"})");
    std::vector<std::string> arguments = GetParam().arguments;
    if (GetParam().logged) {
        arguments.push_back(logs.Path().toStdString());
    }
    EXPECT_EQ(RunIntoClosedPipe(arguments, home.Path().toStdString()), GetParam().code);
    if (GetParam().logged) {
        const QByteArray log = ReadFile(logs.Join("zolva-sw-deploy-ledger.json.log"));
        EXPECT_TRUE(log.contains("Cannot add to JSON file")) << log.toStdString();
        EXPECT_EQ(log.count("The standard error was closed: the failure above was not shown there."), 1)
            << log.toStdString();
    }
    EXPECT_EQ(ReadFile(home.Join(".zolva/zolva-sw-deploy-ledger.json")), R"({"install":"x"})");
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedConsole,
                         ::testing::Values(ClosedConsoleCase{"Help", {"--help"}, false, 0},
                                           ClosedConsoleCase{"Usage", {}, false, 1},
                                           ClosedConsoleCase{"UnknownOption", {"--nope"}, false, 3},
                                           ClosedConsoleCase{"FailedRecord", {"/x"}, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
