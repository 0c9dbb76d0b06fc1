#include "core/commandline/credential_mask.h"

#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core::CommandLine;

namespace {

TEST(CredentialMaskTest, PasswordsOfTheUserInformationFormAreHidden)
{
    const std::pair<QString, QString> cases[] = {
        {"user:secret@proxy.example:8080", "user:***@proxy.example:8080"},
        {"http://user:secret@proxy.example", "http://user:***@proxy.example"},
        {"--proxy=user:secret@host", "--proxy=user:***@host"},
        {"URL=ftp://me:pass word@host", "URL=ftp://me:***@host"},
        {"user:p@ss@host", "user:***@host"},
        {":secret@host", ":***@host"},
        {"user:line\nbreak@host", "user:***@host"},
        // What the proxy option reads as user and password, whatever they hold.
        {"corp/alice:pw@h:1", "corp/alice:***@h:1"},
        {"http://corp/alice:pw@h:1", "http://corp/alice:***@h:1"},
        {"http://u://pw@h:1", "http://u:***@h:1"},
        {"--proxy=http://corp/alice:pw@h:1", "--proxy=http://corp/alice:***@h:1"},
        {"--proxy=http://u://pw@h:1", "--proxy=http://u:***@h:1"},
        {"u:pw@h/x://y", "u:***@h/x://y"},
        // Nothing to hide.
        {"user@host", "user@host"},
        {"http://proxy.example:8080", "http://proxy.example:8080"},
        {"/opt/studio", "/opt/studio"},
        {"", ""},
    };
    for (const auto& [text, logged] : cases) {
        EXPECT_EQ(MaskCredentials(text), logged) << text.toStdString();
    }
}

TEST(CredentialMaskTest, ArgumentLineMasksEachArgument)
{
    EXPECT_EQ(MaskedArgumentLine({"--proxy", "u:pw@h", "--log-dir", "/tmp/a b"}), "--proxy u:***@h --log-dir /tmp/a b");
    EXPECT_EQ(MaskedArgumentLine({}), "");
}

} // namespace

namespace credential_mask_test {

using ZolvaInstaller::Core::CommandLine::BootstrapperInstallerCommandLineParser;

// Whatever the proxy option takes as password is what the logged form
// hides, and what it takes as user and host stays readable.
TEST(CredentialMaskTest, HidesThePasswordTheProxyParserTakes)
{
    const BootstrapperInstallerCommandLineParser parser;
    const QString forms[] = {"alice:pw1@h:1",          "corp/alice:pw1@h:1", "http://corp/alice:pw1@h:1",
                             "http://u://pw1@h:1",     "socks5://u:p/w1@h",  "http://a b:pw1 x@h:3128",
                             "https://u:pw1://x@h:1", "u:@h:1"};
    for (const QString& form : forms) {
        const auto proxy = parser.ParseProxy(form);
        ASSERT_FALSE(proxy.host.isEmpty()) << form.toStdString();
        for (const QString& text : {form, "--proxy=" + form}) {
            const QString logged = MaskCredentials(text);
            if (!proxy.password.isEmpty()) {
                EXPECT_FALSE(logged.contains(proxy.password)) << text.toStdString() << " -> " << logged.toStdString();
            }
            EXPECT_TRUE(logged.contains(proxy.user + ":***@" + proxy.host)) << logged.toStdString();
        }
    }
}

} // namespace credential_mask_test
