// Opening addresses from the window while the installer runs as the
// superuser: only web and mail addresses and the presenter's own files.
#include "tests/support/privileges.h"
#include "tests/ui/presenter_fixture.h"
#include "tests/ui/url_recorder.h"

#include "core/utils/user_identity.h"

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

// Core::Utils is told to forget the administrator rights before and after a test, so that an
// answer obtained under other privileges does not carry over into the next one.
class OpenExternalUrlTest : public PresenterTest {
protected:
    void SetUp() override
    {
        // The base builds the presenter under test, so it goes first here and last in TearDown.
        PresenterTest::SetUp();
        Core::Utils::ForgetAdminRights();
    }
    void TearDown() override
    {
        Core::Utils::ForgetAdminRights();
        PresenterTest::TearDown();
    }

    UrlRecorder urls;
};

TEST_F(OpenExternalUrlTest, ElevatedOpensOnlyWebMailAndOwnFiles)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "the elevated branch needs euid 0";
    }
    auto product = fake.AddInstalledProduct(productIndex, "Product One");
    fake.answers.userLogLocation = "/tmp/zolva-logs/user.log";
    // Taken from the presenter instead of written out: the permitted file is whatever GetLogLink
    // derives from userLogLocation. The other.log case below lies in the same folder and is still
    // refused, so sharing the folder is not enough.
    const QUrl ownLog = presenter->GetLogLink(product.get());
    const struct {
        QUrl url;
        bool opened;
    } cases[] = {
        {QUrl("https://docs.example.com/start"), true},
        {QUrl("http://docs.example.com/start"), true},
        {QUrl("mailto:support@example.com"), true},
        {ownLog, true},
        {QUrl("file:///etc/passwd"), false},
        {QUrl("javascript:alert(1)"), false},
        {QUrl("file:///tmp/zolva-logs/other.log"), false},
        {QUrl("https:///no-host"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        // Emptied per case, since the comparison below expects exactly this case's address or
        // nothing.
        urls.opened.clear();
        const qsizetype mark = Mark();

        EXPECT_EQ(presenter->OpenExternalUrl(c.url), c.opened);

        EXPECT_EQ(urls.opened, c.opened ? QList<QUrl>{c.url} : QList<QUrl>{});
        EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Installer is run as admin"));
        EXPECT_EQ(LevelSince(mark, "ERROR").size(), c.opened ? 0 : 1);
    }
}

TEST_F(OpenExternalUrlTest, UnelevatedOpensAnyAddress)
{
    // The answer tells the failures apart: 2 means the administrator rights were still there, 1
    // that the address was refused or not recorded, 0 that it was opened.
    const int status = RunUnprivileged([this] {
        Core::Utils::ForgetAdminRights();
        if (Core::Utils::HasAdminRights()) {
            return 2;
        }
        const bool opened = presenter->OpenExternalUrl(QUrl("file:///etc/passwd"));
        return opened && urls.opened == QList<QUrl>{QUrl("file:///etc/passwd")} ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing
