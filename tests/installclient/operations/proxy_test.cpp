// The user's proxy: what the download manager is told and what the
// back-end children get in http_proxy and https_proxy.
#include "installclient/proxy.h"
#include "tests/installclient/operations/proxy_recording_download_manager.h"
#include "tests/support/environment_guard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using ZolvaInstaller::InstallClient::Proxy;
using ZolvaInstaller::InstallClient::ProxyConfiguration;

namespace {

// The arguments of one SetProxy call and the URL expected from them. An empty user or password
// means that it is not given.
struct ProxyUrlCase {
    const char* name;
    const char* host;
    quint16 port;
    const char* user;
    const char* password;
    const char* url;
};

// Lets GoogleTest print the case name in its messages instead of the bytes of the struct.
void PrintTo(const ProxyUrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProxyUrlTest : public ::testing::TestWithParam<ProxyUrlCase> {};

TEST_P(ProxyUrlTest, BothVariablesCarryTheProxyUrl)
{
    const ProxyUrlCase& c = GetParam();
    Testing::ProxyRecordingDownloadManager downloads;
    Proxy proxy(&downloads);

    proxy.SetProxy(c.host, c.port, c.user, c.password);

    EXPECT_EQ(proxy.GetEnvironment().value("http_proxy"), c.url);
    EXPECT_EQ(proxy.GetEnvironment().value("https_proxy"), c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ProxyUrlTest,
    ::testing::Values(
        ProxyUrlCase{"SecureSchemeInCapitalsIsKeptInLowerCase", "HTTPS://h", 8080, "", "", "https://h:8080"},
        ProxyUrlCase{"PlainSchemeInMixedCase", "HtTp://h", 3128, "", "", "http://h:3128"},
        ProxyUrlCase{"NoSchemeAndPortZero", "proxy.example", 0, "", "", "http://proxy.example"},
        ProxyUrlCase{"CredentialsPercentEncoded", "HTTPS://h", 8080, "u@x", "p:w", "https://u%40x:p%3Aw@h:8080"},
        ProxyUrlCase{"PasswordCannotMoveTheHost", "h", 1, "user", "a@b:c/d", "http://user:a%40b%3Ac%2Fd@h:1"},
        ProxyUrlCase{"UserWithoutPasswordIsNoCredential", "h", 1, "user", "", "http://h:1"},
        ProxyUrlCase{"PasswordWithoutUserIsNoCredential", "h", 1, "", "secret", "http://h:1"}),
    [](const ::testing::TestParamInfo<ProxyUrlCase>& info) { return std::string(info.param.name); });

TEST(ProxyTest, SetProxyReachesTheDownloadManagerAndAnnouncesTheCustomProxyOnce)
{
    Testing::ProxyRecordingDownloadManager downloads;
    Proxy proxy(&downloads);
    EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::SystemProxy);
    // Before the first SetProxy the environment is empty; the proxy does not hand out a copy of
    // the process's variables at this point.
    EXPECT_TRUE(proxy.GetEnvironment().isEmpty());
    QSignalSpy changed(&proxy, &Proxy::ProxyChanged);

    proxy.SetProxy("HTTPS://h", 8080, "u@x", "p:w");

    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::CustomProxy);
    // The host is kept and passed on as it was typed, capitals included. Only the URL in the
    // environment gets the lower-case scheme.
    EXPECT_EQ(proxy.GetHost(), "HTTPS://h");
    EXPECT_EQ(proxy.GetPort(), 8080);
    // Has to stop the test on failure, since the next check reads the first entry.
    ASSERT_EQ(downloads.proxyCalls.size(), 1);
    EXPECT_EQ(downloads.proxyCalls[0], std::make_tuple(QString("HTTPS://h"), quint16(8080), QString("u@x"),
                                                       QString("p:w")));
}

TEST(ProxyTest, TheChildrenKeepTheRestOfThisProcesssEnvironmentAsItWasAtSetProxy)
{
    Testing::EnvironmentGuard environment;
    // An old http_proxy is set as well, to show that the user's proxy replaces a value inherited
    // from the process.
    environment.Set("ZOLVA_PROXY_TEST_MARK", "before").Set("http_proxy", "http://old:1");
    Testing::ProxyRecordingDownloadManager downloads;
    Proxy proxy(&downloads);

    proxy.SetProxy("new", 2, "", "");
    // Changed after SetProxy, so it must not show up below: the environment is a snapshot taken
    // during that call and not read again when asked for.
    environment.Set("ZOLVA_PROXY_TEST_MARK", "after");

    EXPECT_EQ(proxy.GetEnvironment().value("ZOLVA_PROXY_TEST_MARK"), "before");
    EXPECT_EQ(proxy.GetEnvironment().value("http_proxy"), "http://new:2");
}

} // namespace
