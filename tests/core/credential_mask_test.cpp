#include "core/commandline/credential_mask.h"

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
