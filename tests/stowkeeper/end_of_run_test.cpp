// How a run whose action was carried out ends: a failed end-of-run save
// fails it and leaves the proxy variables alone; otherwise they are cleared.
#include "stowkeeper/end_of_run.h"

#include "tests/stowkeeper/failure_of.h"
#include "tests/support/environment_guard.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// One run's ending: the failed saves handed to ConcludeExecutedRun, and the failure and proxy
// values expected afterwards.
struct EndCase {
    const char* name;
    QStringList failedSaves;
    QString reason; // empty: a success
    // Empty means that both variables keep the values they started with; otherwise both must hold
    // this text.
    QByteArray proxyAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase.
// It makes a failure show the case's name.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndOfRunTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfRunTest, FailedSavesFailTheRunBeforeTheProxyVariablesAreCleared)
{
    const EndCase& c = GetParam();
    EnvironmentGuard environment;
    // The two values differ, so a mix-up between the variables would show.
    environment.Set("http_proxy", "http://proxy.example:3128").Set("https_proxy", "http://proxy.example:3129");

    EXPECT_EQ(FailureOf([&] { Stowkeeper::ConcludeExecutedRun(c.failedSaves); }), c.reason);
    // Each fallback repeats the value set above for that variable: 3128 here, 3129 for
    // https_proxy.
    EXPECT_EQ(qgetenv("http_proxy"), c.proxyAfter.isEmpty() ? QByteArray("http://proxy.example:3128") : c.proxyAfter);
    EXPECT_EQ(qgetenv("https_proxy"), c.proxyAfter.isEmpty() ? QByteArray("http://proxy.example:3129") : c.proxyAfter);
}

// With two failed saves the reason is both messages in list order, joined by one space. The names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfRunTest,
    ::testing::Values(EndCase{"NothingFailed", {}, {}, "00000000:00000000@0000000.00:0"},
                      EndCase{"OneSaveFailed",
                              {"Failed to save shared manifest '/x/shared.json'."},
                              "Failed to save shared manifest '/x/shared.json'.",
                              {}},
                      EndCase{"BothSavesFailed",
                              {"Failed to save session manifest '/l/s.json'.",
                               "Failed to save shared manifest '/x/shared.json'."},
                              "Failed to save session manifest '/l/s.json'. Failed to save shared manifest "
                              "'/x/shared.json'.",
                              {}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
