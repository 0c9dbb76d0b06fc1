/*
 * Checks how the installer's command line parser turns the text of single option values into typed
 * results: install modes, consent answers, component selections, proxy settings and URL
 * replacement pairs. Each test walks a table of texts with their expected values and calls one or
 * two Parse methods directly, with no command line read first. Text that does not fit comes back
 * as None, Invalid or an empty result.
 */
#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;

namespace {

using Selection = ComponentsSelection;

class InstallerOptionValuesTest : public ::testing::Test {
protected:
    // Constant, because the value parsers leave the parser unchanged, so no table row can
    // influence the next.
    const BootstrapperInstallerCommandLineParser parser;
};

TEST_F(InstallerOptionValuesTest, ActionWordsAreExact)
{
    // Matching neither folds case nor trims, so "Install" and " install" both give None. The
    // download mode is spelt "downloadonly"; plain "download" is unknown.
    const std::pair<QString, InstallMode> cases[] = {
        {"install", InstallMode::Install}, {"modify", InstallMode::Modify},         {"repair", InstallMode::Repair},
        {"remove", InstallMode::Remove},   {"downloadonly", InstallMode::Download}, {"update", InstallMode::Update},
        {"Install", InstallMode::None},    {" install", InstallMode::None},         {"download", InstallMode::None},
        {"unregister", InstallMode::None}, {"complete-session", InstallMode::None}, {"", InstallMode::None},
    };
    for (const auto& [word, mode] : cases) {
        EXPECT_EQ(parser.ParseAction(word), mode) << word.toStdString();
    }
}

TEST_F(InstallerOptionValuesTest, AnswersToTheEulaAndToYesNoQuestions)
{
    struct Case {
        QString text;
        EulaAcceptCode eula;
        YesNoParameter yesNo;
    };
    // The yes/no parser also takes the EULA words, so "accept" counts as Yes there, but "yes" does
    // not accept the EULA and gives None.
    const Case cases[] = {
        {"accept", EulaAcceptCode::Accept, YesNoParameter::Yes},
        {"decline", EulaAcceptCode::Decline, YesNoParameter::No},
        {"yes", EulaAcceptCode::None, YesNoParameter::Yes},
        {"no", EulaAcceptCode::None, YesNoParameter::No},
        {"YES", EulaAcceptCode::None, YesNoParameter::None},
        {"Accept", EulaAcceptCode::None, YesNoParameter::None},
        {"", EulaAcceptCode::None, YesNoParameter::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parser.ParseEulaAcceptance(c.text), c.eula) << c.text.toStdString();
        EXPECT_EQ(parser.ParseYesNoParameterValue(c.text), c.yesNo) << c.text.toStdString();
    }
}

TEST_F(InstallerOptionValuesTest, ComponentsExpressions)
{
    struct Case {
        QString text;
        Selection expected;
    };
    // Parts are split at colons and empty ones dropped. Beside a base word, "+" or no sign adds a
    // component and "-" excludes it, wherever the base word stands; without one the signs stay in
    // the names, as "+a:-b" shows. A trailing colon alone turns "default" into DefaultWithChanges
    // with empty lists. Two different base words are invalid, the same one twice is not.
    const Case cases[] = {
        {"all", {Selection::All, {}, {}}},
        {"default", {Selection::Default, {}, {}}},
        {"default:", {Selection::DefaultWithChanges, {}, {}}},
        {"a::b:c", {Selection::List, {"a", "b", "c"}, {}}},
        {"all:default", {Selection::Invalid, {}, {}}},
        {":", {Selection::Invalid, {}, {}}},
        {"", {Selection::Invalid, {}, {}}},
        {"all:+a:-b:c", {Selection::AllWithChanges, {"a", "c"}, {"b"}}},
        {"-x:default:+y:-z", {Selection::DefaultWithChanges, {"y"}, {"x", "z"}}},
        {"all:all:a", {Selection::AllWithChanges, {"a"}, {}}},
        {"+a:-b", {Selection::List, {"+a", "-b"}, {}}},
        {"ALL", {Selection::List, {"ALL"}, {}}},
    };
    for (const Case& c : cases) {
        const Selection result = parser.ParseComponentsParameter(c.text);
        EXPECT_EQ(result.type, c.expected.type) << c.text.toStdString();
        if (c.expected.type == Selection::Invalid) {
            continue; // the lists of an invalid selection mean nothing
        }
        EXPECT_EQ(result.components, c.expected.components) << c.text.toStdString();
        EXPECT_EQ(result.excludedComponents, c.expected.excludedComponents) << c.text.toStdString();
    }
    EXPECT_EQ(Selection(), (Selection{Selection::Default, {}, {}}));
}

TEST_F(InstallerOptionValuesTest, ProxyTexts)
{
    struct Case {
        QString text;
        ProxySettings expected;
    };
    // A scheme is dropped, and port 0 in a valid result means that none was given. The first colon
    // before the "@" ends the user name, so "a:b:c" is user "a" with password "b:c". A second "@"
    // or a second colon after the host voids the whole result.
    const Case cases[] = {
        {"proxy.example", {"proxy.example", 0, "", ""}},
        {"proxy.example:8080", {"proxy.example", 8080, "", ""}},
        {"http://proxy.example:8080", {"proxy.example", 8080, "", ""}},
        {"socks5://u:p@proxy.example:1", {"proxy.example", 1, "u", "p"}},
        {"user:secret@proxy.example:65535", {"proxy.example", 65535, "user", "secret"}},
        {"user@proxy.example", {"proxy.example", 0, "user", ""}},
        {"a:b:c@proxy.example:3128", {"proxy.example", 3128, "a", "b:c"}},
        {"u::@proxy.example", {"proxy.example", 0, "u", ":"}},
        {"u@v@proxy.example", {}},
        {"proxy.example:80:90", {}},
        // Ports outside 1..65535 or not numbers make the proxy invalid.
        {"proxy.example:70000", {}},
        {"proxy.example:0", {}},
        {"proxy.example:-1", {}},
        {"proxy.example:http", {}},
        {"proxy.example:", {}},
        {"proxy.example:8080/path", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parser.ParseProxy(c.text), c.expected) << c.text.toStdString();
    }
}

TEST_F(InstallerOptionValuesTest, UrlReplacementsComeInPairs)
{
    using Pairs = DownloadUrlReplacements;
    // The text is cut at each "*" and the pieces are paired in order; an odd number of pieces
    // yields no pairs at all. "*" gives two empty pieces and so one pair, "a**" gives three and so
    // none.
    const std::pair<QString, Pairs> cases[] = {
        {"http://a*https://b", {{"http://a", "https://b"}}},
        {"a*b*c*d", {{"a", "b"}, {"c", "d"}}},
        {"a*b*c", {}},
        {"a", {}},
        {"*", {{"", ""}}},
        {"a**", {}},
    };
    for (const auto& [text, pairs] : cases) {
        EXPECT_EQ(parser.ParseDownloadURLReplacement(text), pairs) << text.toStdString();
    }
}

} // namespace
