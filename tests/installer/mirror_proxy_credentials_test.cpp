// What an install run says when the proxy it is told to use (a proxy on
// 127.0.0.1 that asks for a user name and password) does not let its
// downloads through: the proxy is named, with what it wants, never the
// password; nothing is installed; the same command with the right
// credentials installs through the proxy.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/tinyproxy_process.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_proxy_credentials_test {
namespace {

using namespace OfflineProduct;

constexpr const char* proxyUser = "zuser";
constexpr const char* proxyPassword = "zsecret77";

struct ProxyLogin {
    const char* name;
    const char* credentials; // "user:password@" in the proxy variable, or none
    const char* told;        // what the user reads; %1 the server, %2 the proxy (host:port)
};

// The proxy answers a wrong password with 401, which the network layer
// hands on as the answer to the request: it is told as an answer that came
// through the proxy.
const ProxyLogin logins[] = {
    {"NoCredentials", "",
     "The download from %1 failed: the proxy %2 asks for a user name and password. Give them with --proxy "
     "user:password@host:port, or in the proxy variable as http://user:password@host:port."},
    {"WrongPassword", "zuser:wrongpass9@",
     "The download from %1 through the proxy %2 failed: the answer was HTTP status 401 Unauthorized, from the "
     "proxy or from the server."},
};

void PrintTo(const ProxyLogin& login, std::ostream* out)
{
    *out << login.name;
}

class MirrorProxyCredentials : public ::testing::TestWithParam<ProxyLogin> {
protected:
    MirrorProxyCredentials()
    {
        ServePackageFolder(server, package);
        RemovePayloadsFromPackage(package);
    }

    QProcessEnvironment ThroughProxy(const QString& credentials) const
    {
        QProcessEnvironment environment = runs.Environment();
        for (const char* name : {"https_proxy", "all_proxy", "no_proxy", "NO_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            environment.remove(name);
        }
        environment.insert("http_proxy", "http://" + credentials + QString("127.0.0.1:%1").arg(proxy.Port()));
        return environment;
    }

    QStringList Arguments() const { return runs.ActionArguments("install", productId, productVersion, installDir); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    TinyproxyProcess proxy{proxyUser, proxyPassword};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(MirrorProxyCredentials, TheProxyIsNamedWithWhatItWantsAndTheRightLoginInstalls)
{
    const ProxyLogin& login = GetParam();
    const SilentRunResult refused = runs.Run(Arguments(), ThroughProxy(login.credentials));
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    const QString serverHost = QString("127.0.0.1:%1").arg(server.Port());
    const QString proxyHost = QString("127.0.0.1:%1").arg(proxy.Port());
    EXPECT_TRUE(refused.standardError.contains(QString(login.told).arg(serverHost, proxyHost))) << Described(refused);
    EXPECT_FALSE(refused.standardError.contains("cannot be reached")) << Described(refused);
    for (const QString& shown : {refused.standardOutput, refused.standardError}) {
        EXPECT_FALSE(shown.contains("wrongpass9")) << shown.toStdString();
        EXPECT_FALSE(shown.contains(proxyPassword)) << shown.toStdString();
    }
    EXPECT_TRUE(server.Requests().isEmpty()) << "nothing reached the server past the proxy";
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());

    const SilentRunResult installed =
        runs.Run(Arguments(), ThroughProxy(QString("%1:%2@").arg(proxyUser, proxyPassword)));
    EXPECT_EQ(installed.exitCode, 0) << Described(installed);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_GT(proxy.RequestCount("GET " + server.Url("/package/").toUtf8()), 0);
    EXPECT_FALSE(installed.standardOutput.contains(proxyPassword));
    AwaitSelfRemovals({installed.logFolder});
}

INSTANTIATE_TEST_SUITE_P(Logins, MirrorProxyCredentials, ::testing::ValuesIn(logins),
                         [](const ::testing::TestParamInfo<ProxyLogin>& info) { return info.param.name; });

} // namespace
} // namespace mirror_proxy_credentials_test
} // namespace ZolvaInstaller::Testing
