#include "downloadmanager/proxy_settings.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tinyproxy_process.h"

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;
using ZolvaInstaller::Testing::TestTlsCertificate;
using ZolvaInstaller::Testing::TinyproxyProcess;

TEST(RemoveSchemeTest, CutsOneHttpPrefixInAnyCase)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://proxy", "proxy"},        {"HTTP://proxy", "proxy"},      {"HttpS://proxy", "proxy"},
        {"https://http://x", "http://x"}, {"ftp://proxy", "ftp://proxy"}, {"proxy", "proxy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveScheme(c.in), c.out) << c.in;
    }
}

TEST(ProxySettingsTest, NoProxyEntriesMatchHostsDomainsAndAddresses)
{
    const QStringList entries = ProxySettings::ParseNoProxy(" .Example.com, internal.test:8080 10.1.0.0/16,::1");
    EXPECT_EQ(entries, QStringList({".example.com", "internal.test:8080", "10.1.0.0/16", "::1"}));
    const struct {
        const char* host;
        bool bypassed;
    } cases[] = {
        {"example.com", true},   {"a.b.EXAMPLE.com", true}, {"badexample.com", false},
        {"internal.test", true}, {"x.internal.test", true}, {"internal.testing", false},
        {"10.1.2.3", true},      {"10.2.0.1", false},       {"::1", true},
        {"[::1]", true},         {"127.0.0.1", false},      {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProxySettings::Bypasses(c.host, entries), c.bypassed) << c.host;
    }
    EXPECT_TRUE(ProxySettings::Bypasses("anything", {"*"}));
    EXPECT_TRUE(ProxySettings::Bypasses("127.0.0.1", {"127.0.0.1:99"}));
}

class ProxyEnvironmentTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    void SetUp() override
    {
        DownloadManagerTest::SetUp();
        manager.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        ProxySettings::Instance().UseSystem();
    }
    void TearDown() override
    {
        DownloadManagerTest::TearDown();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        ProxySettings::Instance().UseSystem();
    }
};

// The first set proxy variable names the proxy of a new manager.
TEST_F(ProxyEnvironmentTest, EnvironmentNamesTheProxy)
{
    const struct {
        const char* name;
        const char* https;
        const char* http;
        const char* all;
        const char* host;
        int port;
        const char* user;
        const char* password;
    } cases[] = {
        {"host and port without scheme", "127.0.0.1:3128", nullptr, nullptr, "127.0.0.1", 3128, "", ""},
        {"no port means 8080", "http://proxy.test", nullptr, nullptr, "proxy.test", 8080, "", ""},
        {"port 0 means 8080", "http://proxy.test:0", nullptr, nullptr, "proxy.test", 8080, "", ""},
        {"credentials decoded", "http://us%20er:p%40ss@proxy.test:81", nullptr, nullptr, "proxy.test", 81, "us er",
         "p@ss"},
        {"user without password sets none", "http://user@proxy.test:82", nullptr, nullptr, "proxy.test", 82, "", ""},
        {"empty https_proxy falls to http_proxy", "", "second.test:83", nullptr, "second.test", 83, "", ""},
        {"all_proxy last", nullptr, nullptr, "third.test:84", "third.test", 84, "", ""},
    };
    for (const auto& c : cases) {
        EnvironmentOverride https("https_proxy", c.https);
        EnvironmentOverride http("http_proxy", c.http);
        EnvironmentOverride all("all_proxy", c.all);
        DownloadManager created;
        ASSERT_EQ(ProxySettings::Instance().GetMode(), ProxySettings::Mode::Proxy) << c.name;
        const QNetworkProxy proxy = ProxySettings::Instance().GetProxy();
        EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy) << c.name;
        EXPECT_EQ(proxy.hostName(), c.host) << c.name;
        EXPECT_EQ(proxy.port(), c.port) << c.name;
        EXPECT_EQ(proxy.user(), c.user) << c.name;
        EXPECT_EQ(proxy.password(), c.password) << c.name;
        EXPECT_EQ(QNetworkProxy::applicationProxy().hostName(), c.host) << c.name;
    }
}

TEST_F(ProxyEnvironmentTest, WithoutVariablesTheSystemConfigurationStays)
{
    DownloadManager created;
    EXPECT_EQ(ProxySettings::Instance().GetMode(), ProxySettings::Mode::System);
    created.ResetProxy();
    EXPECT_EQ(ProxySettings::Instance().GetMode(), ProxySettings::Mode::None);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

TEST_F(ProxyEnvironmentTest, SetProxyCutsTheSchemeAndNeedsBothCredentials)
{
    DownloadManager created;
    created.SetProxy("HTTPS://proxy.test", 3128, "user", "");
    EXPECT_EQ(ProxySettings::Instance().GetProxy().hostName(), "proxy.test");
    EXPECT_TRUE(ProxySettings::Instance().GetProxy().user().isEmpty());
    created.SetProxy("ftp://proxy.test", 1, "user", "pw");
    EXPECT_EQ(ProxySettings::Instance().GetProxy().hostName(), "ftp://proxy.test");
    EXPECT_EQ(ProxySettings::Instance().GetProxy().user(), "user");
    EXPECT_EQ(ProxySettings::Instance().GetProxy().password(), "pw");
    EXPECT_TRUE(Logged().contains("Proxy configuration is set to [HTTPS://proxy.test:3128]"));
}

// Requests go through a real proxy named by https_proxy, with its
// credentials, for plain HTTP (absolute-form requests) and HTTPS (CONNECT);
// the password never reaches a log line.
TEST_F(ProxyEnvironmentTest, TrafficGoesThroughTheProxyWithCredentials)
{
    TinyproxyProcess proxy("zuser", "zsecret77");
    const QString value = QString("http://zuser:zsecret77@127.0.0.1:%1").arg(proxy.Port());
    EnvironmentOverride https("https_proxy", value.toUtf8().constData());
    ZolvaInstaller::Core::Log::OpenUserLogFile(logFolder.Path() + "/user.log", false);
    DownloadManager proxied;
    proxied.SetRetryDelay(100);
    TempTree target;

    HttpTestServer plain;
    const QByteArray content = PatternContent(200000);
    plain.Serve("/f.bin", content);
    EXPECT_EQ(proxied.GetFiles({Job{plain.Url("/f.bin"), target.Join("plain.bin")}}).code, RC_OK);
    EXPECT_EQ(ReadFile(target.Join("plain.bin")), content);
    EXPECT_GT(proxy.RequestCount("HEAD " + plain.Url("/f.bin").toUtf8()), 0);
    EXPECT_GT(proxy.RequestCount("GET " + plain.Url("/f.bin").toUtf8()), 0);
    ASSERT_FALSE(plain.Requests("GET").isEmpty());
    EXPECT_TRUE(plain.Requests("GET").first().Header("via").contains("tinyproxy"));

    const auto& certificate = TestTlsCertificate::Get();
    HttpTestServer secure({certificate.certificatePem, certificate.keyPem});
    secure.Serve("/f.bin", content);
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(QSslCertificate(certificate.certificatePem, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    EXPECT_EQ(proxied.GetFile(Job{secure.Url("/f.bin"), target.Join("secure.bin")}, true).code, RC_OK);
    QSslConfiguration::setDefaultConfiguration(previous);
    EXPECT_EQ(ReadFile(target.Join("secure.bin")), content);
    EXPECT_GT(proxy.RequestCount(QString("CONNECT 127.0.0.1:%1").arg(secure.Port()).toUtf8()), 0);

    ZolvaInstaller::Core::Log::CloseUserLogFile();
    for (const QString& path : {logPath, logFolder.Path() + "/user.log"}) {
        EXPECT_FALSE(ReadFile(path).contains("zsecret77")) << path.toStdString();
    }
    EXPECT_TRUE(ReadFile(logFolder.Path() + "/user.log").contains("Proxy configuration is set to [127.0.0.1:"));
}

TEST_F(ProxyEnvironmentTest, WrongCredentialsAreRefusedByTheProxy)
{
    TinyproxyProcess proxy("zuser", "right");
    const QString value = QString("http://zuser:wrong@127.0.0.1:%1").arg(proxy.Port());
    EnvironmentOverride https("https_proxy", value.toUtf8().constData());
    DownloadManager proxied;
    HttpTestServer plain;
    plain.Serve("/f.bin", "content");
    TempTree target;
    const NetResponse refused = proxied.GetFile(Job{plain.Url("/f.bin"), target.Join("f.bin")}, true);
    EXPECT_NE(refused.code, RC_OK);
    EXPECT_TRUE(plain.Requests().isEmpty());
    EXPECT_GT(proxy.RequestCount("GET " + plain.Url("/f.bin").toUtf8()), 0) << "the proxy was asked";
}

TEST_F(ProxyEnvironmentTest, NoProxyBypassesTheProxy)
{
    TinyproxyProcess proxy;
    const QString value = QString("127.0.0.1:%1").arg(proxy.Port());
    EnvironmentOverride https("https_proxy", value.toUtf8().constData());
    EnvironmentOverride bypass("no_proxy", "localhost,127.0.0.1");
    DownloadManager proxied;
    HttpTestServer plain;
    plain.Serve("/f.bin", "content");
    TempTree target;
    EXPECT_EQ(proxied.GetFiles({Job{plain.Url("/f.bin"), target.Join("f.bin")}}).code, RC_OK);
    EXPECT_EQ(ReadFile(target.Join("f.bin")), "content");
    EXPECT_EQ(proxy.RequestCount("GET"), 0);
    EXPECT_EQ(proxy.RequestCount("HEAD"), 0);
    EXPECT_TRUE(plain.Requests("GET").first().Header("via").isEmpty());
}

// An access object keeps the system's answer per host, but a change of the
// process's proxy choice reaches it at once, in both directions.
TEST_F(ProxyEnvironmentTest, KeptSystemAnswerGivesWayToAChangedChoice)
{
    ProxyFactory factory;
    const QNetworkProxyQuery query(QUrl("http://files.example.invalid/a.bin"));
    const QList<QNetworkProxy> system = factory.queryProxy(query);
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(factory.queryProxy(query).first().type(), system.first().type());

    QNetworkProxy chosen(QNetworkProxy::HttpProxy, "proxy.example.invalid", 3128);
    ProxySettings::Instance().UseProxy(chosen);
    const QList<QNetworkProxy> custom = factory.queryProxy(query);
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom.first().hostName(), "proxy.example.invalid");
    EXPECT_EQ(custom.first().port(), 3128);

    ProxySettings::Instance().UseNone();
    EXPECT_EQ(factory.queryProxy(query).first().type(), QNetworkProxy::NoProxy);
    ProxySettings::Instance().UseSystem();
    EXPECT_EQ(factory.queryProxy(query).first().type(), system.first().type());
}

} // namespace

namespace {

// A proxy that answers 407 (the test server standing for one): the user
// reads the proxy's host and port, whether it wants a login or did not take
// the one given, never the password; for a batch (its connection check) as
// for a single file. A proxy that is not there is named too.
TEST_F(ProxyEnvironmentTest, AFailureAtTheProxyNamesTheProxy)
{
    HttpTestServer proxy;
    proxy.AddFault("/f.bin", ZolvaInstaller::Testing::HttpFault::WithStatus(407));
    HttpTestServer absent;
    const quint16 absentPort = absent.Port();
    absent.StopListening();
    const struct {
        const char* name;
        quint16 port;
        const char* credentials;
        const char* key;
    } cases[] = {
        {"no login", proxy.Port(), "", "DownloadFailedProxyAsksCredentials"},
        {"login not taken", proxy.Port(), "zuser:zsecret77@", "DownloadFailedProxyRefusedCredentials"},
        {"no proxy there", absentPort, "", "DownloadFailedProxy"},
    };
    const QString target = "http://files.example.invalid/f.bin";
    for (const auto& c : cases) {
        const QString value = QString("http://") + c.credentials + QString("127.0.0.1:%1").arg(c.port);
        EnvironmentOverride http("http_proxy", value.toUtf8().constData());
        DownloadManager proxied;
        proxied.SetDownloadRetryAttempts(0);
        TempTree files;
        ZolvaInstaller::Core::Log::ClearUserInterfaceErrors();
        EXPECT_NE(proxied.GetFile(Job{target, files.Join("single.bin")}, true).code, RC_OK) << c.name;
        EXPECT_EQ(proxied.GetFiles({Job{target, files.Join("batch.bin")}}).code, RC_CONNECTION_SETUP_ERROR) << c.name;
        const QStringList errors = ZolvaInstaller::Core::Log::GetUserInterfaceErrors();
        const QString told =
            QString("[%1|Host[files.example.invalid]|Proxy[127.0.0.1:%2]").arg(c.key).arg(c.port);
        EXPECT_EQ(errors.filter(told).size(), 2) << c.name << ": " << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.filter("cannot be reached").isEmpty()) << c.name;
        EXPECT_TRUE(errors.filter("DownloadFailedNoConnection").isEmpty()) << c.name;
        EXPECT_FALSE(errors.join('\n').contains("zsecret77")) << c.name;
    }
    EXPECT_FALSE(proxy.Requests().isEmpty()) << "the proxy was asked";
}

} // namespace
