/*
 * Tests the process-wide TLS policy, first as a pure filter over cipher names, then as installed
 * in Qt's default SSL configuration, and last through real HTTPS downloads from a local server
 * with a self-signed certificate. The default configuration is state shared by all tests in the
 * process, so whatever changes it for a check puts it back. In the download tests the policy is
 * installed first, trust is added on top of it, and only then is the network manager created.
 */
#include "downloadmanager/file_downloader.h"
#include "downloadmanager/network_access_manager.h"
#include "downloadmanager/tls_policy.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::CodeAt;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;
using ZolvaInstaller::Testing::TestTlsCertificate;

// Filtering drops weak suites, moves preferred names to the front in the policy's own order, and
// keeps the other survivors behind them. In the first row ECDHE-RSA-AES256-GCM-SHA384 comes last
// in the input but first in the result. Dropping ignores case, while preference needs the exact
// spelling, so lower-case names keep their input order.
TEST(TlsPolicyTest, FilterKeepsStrongCiphersWithPreferredFirst)
{
    const struct {
        const char* name;
        QStringList supported;
        QStringList expected;
    } cases[] = {
        {"weak suites go",
         {"ECDHE-RSA-AES128-SHA", "DHE-RSA-AES256-GCM-SHA384", "ECDH-ECDSA-AES128-GCM-SHA256", "AES256-GCM-SHA384",
          "RC4-MD5", "ECDHE-RSA-AES256-GCM-SHA384"},
         {"ECDHE-RSA-AES256-GCM-SHA384", "AES256-GCM-SHA384"}},
        {"preferred order, unsupported ones absent",
         {"AES128-GCM-SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256", "TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384",
          "DES-CBC3-SHA256", "EDH-RSA-DES-CBC3-SHA"},
         {"TLS_AES_256_GCM_SHA384", "TLS_AES_128_GCM_SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256", "AES128-GCM-SHA256"}},
        {"lower case is filtered alike but not moved",
         {"aes256-gcm-sha384", "tls_aes_256_gcm_sha384", "ecdhe-rsa-aes128-sha", "rc4-sha256", "dhe-rsa-aes-sha256"},
         {"aes256-gcm-sha384", "tls_aes_256_gcm_sha384"}},
        {"duplicates of a preferred name collapse",
         {"AES256-SHA256", "TLS_AES_128_CCM_SHA256", "TLS_AES_128_CCM_SHA256"},
         {"TLS_AES_128_CCM_SHA256", "AES256-SHA256"}},
        {"nothing supported", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TlsPolicy::FilterCiphers(c.supported), c.expected) << c.name;
    }
}

// Installing sets TLS 1.2 or later and the filtered list, keeps peer
// verification, and happens once: a later call leaves the default alone.
TEST(TlsPolicyTest, InstallsOnceAndKeepsVerification)
{
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    TlsPolicy::Install();
    ASSERT_TRUE(TlsPolicy::IsInstalled());
    const QSslConfiguration installed = QSslConfiguration::defaultConfiguration();
    EXPECT_EQ(installed.protocol(), QSsl::TlsV1_2OrLater);
    EXPECT_EQ(installed.peerVerifyMode(), original.peerVerifyMode());
    EXPECT_EQ(installed.caCertificates(), original.caCertificates());

    // The expected list is worked out from what the SSL library at hand supports, so the test does
    // not depend on how that library was built.
    QStringList supported;
    for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers()) {
        supported.append(cipher.name());
    }
    QStringList names;
    for (const QSslCipher& cipher : installed.ciphers()) {
        names.append(cipher.name());
    }
    // Without this check, two empty lists would compare equal below and hide a filter that removed
    // everything.
    EXPECT_FALSE(names.isEmpty());
    EXPECT_EQ(names, TlsPolicy::FilterCiphers(supported));

    // The stricter protocol serves as a marker: if the second Install applied the policy again,
    // the default would fall back to TlsV1_2OrLater.
    QSslConfiguration changed = installed;
    changed.setProtocol(QSsl::TlsV1_3OrLater);
    QSslConfiguration::setDefaultConfiguration(changed);
    TlsPolicy::Install();
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().protocol(), QSsl::TlsV1_3OrLater);
    // Later tests in this process share the default, so the marker must not outlive this one.
    QSslConfiguration::setDefaultConfiguration(installed);
}

// Trusts a certificate through the process default for as long as it lives.
class TrustedForTest {
public:
    // Copies the current default before changing it, so the added certificate joins the settings
    // already in force, including an installed policy.
    explicit TrustedForTest(const QByteArray& pem) : previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = previous;
        trusting.addCaCertificate(QSslCertificate(pem, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // Puts back the whole saved configuration, which also undoes any other change to the default
    // made meanwhile. Nested objects therefore have to end in reverse order of creation.
    ~TrustedForTest() { QSslConfiguration::setDefaultConfiguration(previous); }

private:
    QSslConfiguration previous;
};

class HttpsDownloadTest : public ::testing::Test {
protected:
    // Runs before the test body, so a TrustedForTest made there builds on the installed policy.
    // Repeated calls change nothing.
    void SetUp() override { TlsPolicy::Install(); }

    // Serves the content and fetches it through a fresh manager. Any extra trust has to be in
    // place before the call. A timeout returns RC_ERROR, which differs from the code expected for
    // a failed handshake, so a hang cannot pass as a rejected certificate.
    ResponseCode Download(HttpTestServer& server, const QByteArray& content)
    {
        server.Serve("/f.bin", content);
        NetworkAccessManager manager;
        FileDownloader downloader(Job{server.Url("/f.bin"), target.Join("f.bin")}, quint64(content.size()),
                                  [&](const QUrl&, const RequestStarter& start) { start(manager); });
        // Smaller than the 10000 bytes the tests serve, so the content does not fit in one chunk.
        downloader.SetChunkSize(4096);
        // Attached before Execute so that no result can be emitted unobserved.
        QSignalSpy finished(&downloader, &IReplyRequest::finished);
        downloader.Execute();
        if (!finished.wait(30000)) {
            return RC_ERROR;
        }
        return CodeAt(finished);
    }

    TempTree target;
};

TEST_F(HttpsDownloadTest, UntrustedSelfSignedServerFails)
{
    const auto& certificate = TestTlsCertificate::Get();
    HttpTestServer server({certificate.certificatePem, certificate.keyPem});
    EXPECT_EQ(Download(server, PatternContent(10000)), RC_CONNECTION_SETUP_ERROR);
    EXPECT_TRUE(server.Requests().isEmpty()) << "no request is sent over an unverified connection";
}

TEST_F(HttpsDownloadTest, ServerWithItsCertificateTrustedSucceeds)
{
    const auto& certificate = TestTlsCertificate::Get();
    HttpTestServer server({certificate.certificatePem, certificate.keyPem});
    // Has to live through the download; its destructor takes the trust away again at the end of
    // the test.
    TrustedForTest trust(certificate.certificatePem);
    const QByteArray content = PatternContent(10000);
    EXPECT_EQ(Download(server, content), RC_OK);
    EXPECT_EQ(ReadFile(target.Join("f.bin")), content);
}

// Shows that the success above comes from trusting the matching certificate, and that adding one
// does not loosen verification as such.
TEST_F(HttpsDownloadTest, TrustingAnotherCertificateDoesNotHelp)
{
    const auto& certificate = TestTlsCertificate::Get();
    HttpTestServer server({certificate.certificatePem, certificate.keyPem});
    TrustedForTest trust(TestTlsCertificate::Other().certificatePem);
    EXPECT_EQ(Download(server, PatternContent(10000)), RC_CONNECTION_SETUP_ERROR);
}

} // namespace
