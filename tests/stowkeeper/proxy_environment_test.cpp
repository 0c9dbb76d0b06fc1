// The proxy variables a back-end run hands to its steps, and what it leaves
// after a successful run.
#include "stowkeeper/proxy_environment.h"

#include "tests/support/environment_guard.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ZolvaInstaller;
using ZolvaInstaller::Testing::EnvironmentGuard;

namespace {

// One starting value and the value expected after normalizing. Unset and empty are different
// states here: nullopt means that the variable does not exist, while an empty byte array means
// that it exists without text.
struct ProxyCase {
    const char* name;
    std::optional<QByteArray> before; // nullopt: unset
    std::optional<QByteArray> after;
};

// GoogleTest finds this overload by the parameter's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ProxyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProxyEnvironmentTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyEnvironmentTest, BothVariablesGetASchemeWhenTheyHaveNone)
{
    const ProxyCase& c = GetParam();
    for (const char* name : {"http_proxy", "https_proxy"}) {
        // Built inside the loop, so each variable gets a guard of its own that lives for one pass.
        EnvironmentGuard environment;
        if (c.before) {
            environment.Set(name, *c.before);
        } else {
            environment.Unset(name);
        }
        Stowkeeper::NormalizeProxyEnvironment();
        // qgetenv returns an empty array for an unset variable as well as for an empty one, so
        // existence is checked separately before the value.
        EXPECT_EQ(qEnvironmentVariableIsSet(name), c.after.has_value()) << name;
        if (c.after) {
            EXPECT_EQ(qgetenv(name), *c.after) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProxyEnvironmentTest,
    ::testing::Values(ProxyCase{"WithoutScheme", "proxy.example:3128", "http://proxy.example:3128"},
                      ProxyCase{"HttpSchemeKept", "http://proxy.example:3128", "http://proxy.example:3128"},
                      ProxyCase{"HttpsSchemeKept", "https://p:1", "https://p:1"},
                      ProxyCase{"UpperCaseSchemeKept", "HTTP://p:1", "HTTP://p:1"},
                      ProxyCase{"EmptyStaysEmpty", "", ""}, ProxyCase{"UnsetStaysUnset", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST(ProxyEnvironmentClearTest, BothVariablesNameNoProxyAfterwards)
{
    EnvironmentGuard environment;
    // One variable starts with a proxy and the other unset, so the call must both overwrite a
    // value and create one.
    environment.Set("http_proxy", "http://proxy.example:3128").Unset("https_proxy");
    Stowkeeper::ClearProxyEnvironment();
    // Clearing leaves both variables set to the same fixed text; it does not unset them.
    EXPECT_EQ(qgetenv("http_proxy"), "00000000:00000000@0000000.00:0");
    EXPECT_EQ(qgetenv("https_proxy"), "00000000:00000000@0000000.00:0");
}

} // namespace
