// What the installer program makes of a mirror served over HTTPS whose
// answers redirect: a redirect to an http address is never followed (the
// plain server never hears of it), and the user reads that the address was
// redirected to one that is not encrypted, which it was and where it led; a
// redirect to another https address is followed and the run completes.
// Payloads, the manifests the file receiver fetches and the files of the
// update check alike.
#include "tests/installer/mirror_package.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/trusted_test_certificate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_tls_redirects_test {
namespace {

using namespace OfflineProduct;

// Two fixtures run the installer silently against an HTTPS server whose certificate it is made to
// trust, while a second, unencrypted server stands by to record whether a redirect to http was
// followed. The parameterized fixture takes one file out of the package folder so that the
// installer has to fetch it, and the other installs a product first and then runs its update
// check. Each test sets the redirect before the run it is meant for, then judges that run by its
// exit code, its console text or the requests the servers recorded.
HttpTestServer::Tls TestServerTls()
{
    return {TestTlsCertificate::Get().certificatePem, TestTlsCertificate::Get().keyPem};
}

// The port fills %1 first, then the address and the target fill %2 and %3 in one call, so a
// percent sequence inside the address is not taken for a placeholder. The tests look for this text
// literally, so any change in the installer's wording has to be made here too.
QString InsecureRedirectText(const HttpTestServer& secure, const QString& address, const QString& target)
{
    return QString("The download from 127.0.0.1:%1 failed: the address %2 is redirected to %3, an address that is "
                   "not encrypted; a redirect from https to http is never followed.")
        .arg(secure.Port())
        .arg(address, target);
}

// The path is a function rather than a string because the table is built before any fixture has
// made its package.
struct RedirectedFile {
    const char* name;
    // The file of the package that the package folder lacks and the server
    // redirects.
    QString (*path)(const TestPackage& package);
    // What the package folder lacks besides: the payloads, or nothing.
    bool payloadsFromTheServer;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const RedirectedFile& file, std::ostream* out)
{
    *out << file.name;
}

// For the signature row the manifest itself stays in the package folder, and only the file with
// ".sig" after its name has to come from the server.
const RedirectedFile redirectedFiles[] = {
    {"Payload", [](const TestPackage& package) { return package.PayloadPath(coreId, "core.zip"); }, true},
    {"ComponentManifest", [](const TestPackage& package) { return package.ManifestPath(docsId); }, false},
    {"ComponentSignatureFile", [](const TestPackage& package) { return package.ManifestPath(docsId) + ".sig"; },
     false},
};

class MirrorTlsRedirects : public MirrorPackage, public ::testing::WithParamInterface<RedirectedFile> {
protected:
    // Only the server of the base class gets the certificate; the member "plain" is built without
    // one and so speaks http.
    MirrorTlsRedirects() : MirrorPackage(TestServerTls()) {}

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests never report a
        // failure that comes only from the missing trust.
        if (!trust.Unavailable().isEmpty()) {
            GTEST_SKIP() << "the installer cannot be made to trust the test server: "
                         << trust.Unavailable().toStdString();
        }
        // Has to come before the first run, since the installer accepts the test certificate only
        // when started through this wrapper.
        runs.RunUnder(trust.Wrapper());
        path = GetParam().path(package);
        route = Route(path);
        address = server.Url(QString::fromUtf8(route));
        // Read before the file is removed below, because the tests serve these bytes at the
        // address the redirect leads to. An empty result would mean a wrong path, and the tests
        // would then prove nothing.
        bytes = ReadFile(path);
        ASSERT_FALSE(bytes.isEmpty());
        if (GetParam().payloadsFromTheServer) {
            RemovePayloadsFromPackage(package);
        } else {
            // The payloads stay in the folder here, so the redirected file is the one taken away.
            ASSERT_TRUE(QFile::remove(path));
        }
    }

    TrustedTestCertificate trust{TestTlsCertificate::Get().certificatePath};
    // Serves the same files without encryption.
    HttpTestServer plain;
    QString path;
    QByteArray route;
    QString address;
    QByteArray bytes;
};

TEST_P(MirrorTlsRedirects, ARedirectToHttpIsRefusedSayingSo)
{
    const QString target = plain.Url(QString::fromUtf8(route));
    // The right bytes wait at the http address, so an installer that did follow the redirect would
    // get a good file; the failure expected below can then only come from refusing the redirect.
    plain.Serve(route, bytes);
    server.AddFault(route, HttpFault::RedirectTo(target.toUtf8()));

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    // Told once: what the server answers once it answers again.
    EXPECT_EQ(install.standardError.count(InsecureRedirectText(server, address, target)), 1) << Described(install);
    EXPECT_FALSE(install.standardError.contains("cannot be reached")) << Described(install);
    // A refused redirect is final: asking again would bring the same answer, so no second try may
    // be announced.
    EXPECT_FALSE(install.standardOutput.contains("failed: try 2 of")) << Described(install);
    EXPECT_TRUE(plain.Requests().isEmpty()) << "the redirect to http was followed";
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

// The new address is on the same HTTPS server, with ".moved" after the old one, so the redirect
// changes the path and leaves the encryption as it was.
TEST_P(MirrorTlsRedirects, ARedirectToAnotherHttpsAddressIsFollowed)
{
    const QString moved = address + ".moved";
    server.Serve(route + ".moved", bytes);
    server.AddFault(route, HttpFault::RedirectTo(moved.toUtf8()));

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(install);
    // The finished install alone does not show where the file came from, so the GET requests for
    // the new address are counted. At least one is asked for, which leaves the installer free to
    // fetch the file more than once.
    int movedRequests = 0;
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        movedRequests += request.target == route + ".moved" ? 1 : 0;
    }
    EXPECT_GE(movedRequests, 1) << Described(install);
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));
}

INSTANTIATE_TEST_SUITE_P(Files, MirrorTlsRedirects, ::testing::ValuesIn(redirectedFiles),
                         [](const ::testing::TestParamInfo<RedirectedFile>& info) { return info.param.name; });

// The update check's files: the channel manifest of the installed product
// redirected.
class UpdateCheckTlsRedirects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As in the other fixture, the skip has to come before anything that needs the trusted
        // certificate.
        if (!trust.Unavailable().isEmpty()) {
            GTEST_SKIP() << "the installer cannot be made to trust the test server: "
                         << trust.Unavailable().toStdString();
        }
        runs.RunUnder(trust.Wrapper());
        ServePackageFolder(server, package);
        // The archive's bytes are deliberately no archive: the tests follow an update only as far
        // as the start of its download.
        const PublishedUpdate published = PublishUpdate(site, package, "an archive that is not one");
        channel = published.channel.content;
        // The update action works on an installed product, so this install has to succeed before
        // any test body runs.
        const SilentRunResult install =
            runs.Run(runs.ActionArguments("install", productId, productVersion, QDir(package.Root()).filePath("install")));
        ASSERT_EQ(install.exitCode, 0) << Described(install);
    }

    SilentRunResult CheckForUpdates() const { return runs.Run(runs.ActionArguments("update", productId, productVersion)); }

    TrustedTestCertificate trust{TestTlsCertificate::Get().certificatePath};
    // Members are built in the order they are declared: the site and the package both take the
    // server, and the runs take the package, so these lines must keep their order.
    HttpTestServer server{TestServerTls()};
    HttpTestServer plain;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QByteArray channel;
};

TEST_F(UpdateCheckTlsRedirects, ARedirectToHttpFailsTheCheckSayingSoAndAnotherHttpsAddressIsFollowed)
{
    const QString address = server.Url("/update/channel.json");
    const QString target = plain.Url("/update/channel.json");
    plain.Serve("/update/channel.json", channel);
    server.AddFault("/update/channel.json", HttpFault::RedirectTo(target.toUtf8()));

    const SilentRunResult refused = CheckForUpdates();
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("The check for updates failed.")) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains(InsecureRedirectText(server, address, target))) << Described(refused);
    EXPECT_FALSE(refused.standardError.contains("cannot be reached")) << Described(refused);
    EXPECT_FALSE(refused.standardOutput.contains("Downloading the update")) << Described(refused);
    EXPECT_TRUE(plain.Requests().isEmpty()) << "the redirect to http was followed";

    // Removes the redirect to http before the one to https is set for the same path, so the second
    // check meets only the new one.
    server.ClearFaults();
    server.Serve("/update/channel.json.moved", channel);
    server.AddFault("/update/channel.json", HttpFault::RedirectTo(server.Url("/update/channel.json.moved").toUtf8()));
    const SilentRunResult found = CheckForUpdates();
    // Starting the download proves that the redirected manifest was accepted. The exit code is
    // left alone because the published archive cannot be unpacked.
    EXPECT_TRUE(found.standardOutput.contains("Downloading the update...")) << Described(found);
}

} // namespace
} // namespace mirror_tls_redirects_test
} // namespace ZolvaInstaller::Testing
