#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;
using namespace ZolvaInstaller::Testing;

namespace {

using Parser = BootstrapperInstallerCommandLineParser;

class InstallerCommandLineTest : public MainLogTest {
protected:
    bool Parse(const QStringList& arguments) { return parser.Parse(QStringList{"installer"} + arguments); }

    Parser parser;
};

TEST_F(InstallerCommandLineTest, SortedHelpListsTheVisibleOptionsInTheirOrder)
{
    const char* lines[] = {
        "    -s, --silent - [CommandLineHelpTextParamSilent]",
        "    --eula - [CommandLineHelpTextParamEula]",
        "    --action - [CommandLineHelpTextParamInstallAction]",
        "    --config - [CommandLineHelpTextParamConfig]",
        "    --components - [CommandLineHelpTextParamComponents]",
        "    --list-instances - [CommandLineHelpTextParamListInstances]",
        "    --list-products - [CommandLineHelpTextParamListProducts]",
        "    --product-id - [CommandLineHelpTextParamProductId]",
        "    --product-ver - [CommandLineHelpTextParamProductVersion]",
        "    --product-lang - [CommandLineHelpTextParamProductLanguage]",
        "    --list-components - [CommandLineHelpTextParamListComponents]",
        "    --package-path - [CommandLineHelpTextParamPackagePath]",
        "    --install-dir - [CommandLineHelpTextParamInstallDir]",
        "    --log-dir - [CommandLineHelpTextParamLogDir]",
        "    --proxy - [CommandLineHelpTextParamProxy]",
        "    --download-cache - [CommandLineHelpTextParamDownloadCache]",
        "    --download-dir - [CommandLineHelpTextParamDownloadDir]",
        "    --zolva-sw-improvement-program-consent - [CommandLineHelpTextParamZolvaSWImprovementProgramConsent]",
        "    --show-zolva-sw-improvement-program-consent - "
        "[CommandLineHelpTextParamShowZolvaSWImprovementProgramConsent]",
        "    -h, --help - [CommandLineHelpTextParamHelp]",
        "    --ignore-errors - [CommandLineHelpTextParamIgnoreErrors]",
        "    --instance - [CommandLineHelpTextParamInstance]",
        "    -p, --property - [CommandLineHelpTextParamAdditional]",
    };
    QStringList options;
    for (const char* line : lines) {
        options.append(line);
    }
    const QString expected =
        "[CommandLineHelpTextSectionUsage|ApplicationName[installer]]\n\n"
        "[CommandLineHelpTextSectionOptions|OptionsListing[" +
        options.join('\n') +
        "]]\n\n"
        "[CommandLineHelpTextSectionAdditionalParameters|ShortProperty[p]|LongProperty[property]]\n\n"
        "[CommandLineHelpTextSectionIDEParametersHeader]\n\n[IDENameXcode]\n"
        "[CommandLineHelpTextSectionIDEParametersXcode]\n";
    EXPECT_EQ(parser.GetHelpString("installer", true), expected);
}

TEST_F(InstallerCommandLineTest, EveryRegisteredOptionTakesItsFormAndRefusesTheOther)
{
    struct Case {
        const char* name;
        bool takesValue;
    };
    const Case options[] = {
        {"help", false},
        {"log-dir", true},
        {"config", true},
        {"admin", false},
        {"ignore-errors", false},
        {"silent", false},
        {"cli", false},
        {"download-url-replacement", true},
        {"self-remove", false},
        {"install-dir", true},
        {"download-dir", true},
        {"detect-display", false},
        {"detect-opengl", false},
        {"proxy", true},
        {"product-id", true},
        {"product-ver", true},
        {"product-lang", true},
        {"package-path", true},
        {"eula", true},
        {"action", true},
        {"download-cache", true},
        {"components", true},
        {"zolva-sw-improvement-program-consent", true},
        {"show-zolva-sw-improvement-program-consent", false},
        {"list-instances", false},
        {"list-products", false},
        {"list-components", false},
        {"instance", true},
        {"property", true},
    };
    ASSERT_EQ(std::size(options), 29u);
    TempTree files;
    const QString optionFile = files.WriteFile("empty.ini", "");
    for (const Case& option : options) {
        SCOPED_TRACE(option.name);
        const QString name = QString("--%1").arg(option.name);
        // "config" names a file that must exist.
        const QString value = QString(option.name) == "config" ? optionFile : "A=1";
        EXPECT_TRUE(Parse(option.takesValue ? QStringList{name + "=" + value} : QStringList{name}));
        EXPECT_TRUE(parser.IsSet(option.name));
        EXPECT_TRUE(parser.GetIncorrectOptionsList().isEmpty());
        EXPECT_FALSE(Parse(option.takesValue ? QStringList{name} : QStringList{name, "value"}));
        // An empty value (an unset shell variable) chooses nothing for the
        // user: "--install-dir=" is no more a folder than "--install-dir".
        if (option.takesValue) {
            EXPECT_FALSE(Parse({name + "="}));
            EXPECT_FALSE(Parse({"--silent", name, ""}));
            EXPECT_FALSE(parser.GetParseError().isEmpty());
        }
    }
}

TEST_F(InstallerCommandLineTest, ShortNamesAndCapitals)
{
    ASSERT_TRUE(Parse({"-s", "-c", "-h", "-p", "Name=Value", "--PRODUCT-ID=Studio"}));
    EXPECT_EQ(parser.GetParameters(),
              (QMap<QString, QString>{{"silent", ""}, {"cli", ""}, {"help", ""}, {"product-id", "Studio"}}));
    EXPECT_EQ(parser.GetAdditionalParameters().value("Name"), "Value");

    ASSERT_TRUE(Parse({"SILENT"}));
    EXPECT_FALSE(parser.IsSet(Parser::Silent)) << "a name without dashes is no option";
    ASSERT_TRUE(Parse({"--SILENT"}));
    EXPECT_TRUE(parser.IsSet(Parser::Silent));
}

TEST_F(InstallerCommandLineTest, OptionForContinuingPastOptionalErrorsIsNotRegistered)
{
    ASSERT_TRUE(Parse({"--continue-with-optional-error", "yes"}));
    EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--continue-with-optional-error"}));
    QString error;
    EXPECT_TRUE(parser.Validate(error));
}

TEST_F(InstallerCommandLineTest, ValuesAreValidatedInTheValidatorOrder)
{
    struct Case {
        QStringList arguments;
        QString invalid; // the option named by the error; empty when valid
    };
    const Case cases[] = {
        {{}, ""},
        {{"--silent", "--install-dir", "/opt/studio"}, ""},
        {{"--action", "install"}, ""},
        {{"--action", "Install"}, "action"},
        {{"--action", "unregister"}, "action"},
        {{"--eula", "accept"}, ""},
        {{"--eula", "decline"}, ""},
        {{"--eula", "yes"}, "eula"},
        {{"--zolva-sw-improvement-program-consent", "accept"}, ""},
        {{"--zolva-sw-improvement-program-consent", "no"}, ""},
        {{"--zolva-sw-improvement-program-consent", "maybe"}, "zolva-sw-improvement-program-consent"},
        {{"--components", "all:-docs"}, ""},
        {{"--components", ":"}, "components"},
        {{"--proxy", "user:pw@proxy.example:3128"}, ""},
        {{"--proxy", "u@v@proxy.example"}, "proxy"},
        {{"--proxy", "proxy.example:70000"}, "proxy"},
        {{"--proxy", "proxy.example:port"}, "proxy"},
        {{"--download-url-replacement", "http://a*http://b"}, ""},
        {{"--download-url-replacement", "a*b*c"}, "download-url-replacement"},
        {{"--components", "all:default", "--action", "bogus"}, "components"},
        {{"--action", "bogus", "--eula", "no"}, "action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ASSERT_TRUE(Parse(c.arguments));
        QString error;
        EXPECT_EQ(parser.Validate(error), c.invalid.isEmpty());
        // The options of a few words name the value and the words.
        const QMap<QString, QString> words{{"action", "install, modify, repair, remove, update, downloadonly"},
                                           {"eula", "accept, decline"}};
        const QString value = c.arguments.value(c.arguments.indexOf("--" + c.invalid) + 1);
        EXPECT_EQ(error,
                  c.invalid.isEmpty() ? QString()
                  : words.contains(c.invalid)
                      ? QString("[CommandLineErrorStepValidationValueNotAccepted|Name[%1]|Value[%2]|Accepted[%3]]")
                            .arg(c.invalid, value, words.value(c.invalid))
                      : QString("[CommandLineErrorStepValidationParameterInvalidValueGeneral|Name[%1]]").arg(c.invalid));
    }
}

TEST_F(InstallerCommandLineTest, ValidationExplainsItselfInTheLog)
{
    ASSERT_TRUE(Parse({"--action", "bogus"}));
    QString error;
    EXPECT_FALSE(parser.Validate(error));
    const QStringList logged = Logged();
    EXPECT_TRUE(logged.contains("CommandLineParameterValidator: No optional parameter 'components' or any alias "
                                "provided."));
    EXPECT_TRUE(logged.contains("<BootstrapperInstallerCommandLineParser> No valid action provided"));
    EXPECT_TRUE(logged.contains("CommandLineParameterValidator: Failed validation callback for parameter 'action'"));

    ASSERT_TRUE(Parse({"--proxy", "h:1", "--zolva-sw-improvement-program-consent", "yes"}));
    EXPECT_TRUE(parser.Validate(error));
    EXPECT_TRUE(Logged().contains("<BootstrapperInstallerCommandLineParser> Proxy validation passed"));
    EXPECT_TRUE(Logged().contains("<BootstrapperInstallerCommandLineParser> Yes/No validation parameter passed"));
}

TEST_F(InstallerCommandLineTest, UpdateForwardsOnlyTheRunSettings)
{
    ASSERT_TRUE(
        Parse({"--silent", "--proxy", "http://u:pw@proxy.example:3128", "--eula", "accept", "--action", "update",
               "--log-dir", "/tmp/logs", "--product-id", "studio", "-p", "A=1", "--install-dir=-odd-name"}));
    const QStringList forwarded = parser.GetUpdateModeParametersList();

    QStringList expected{"--silent", "--install-dir=-odd-name", "--proxy", "http://u:pw@proxy.example:3128", "--eula",
                         "accept"};
    EXPECT_EQ(QSet<QString>(forwarded.begin(), forwarded.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(forwarded.size(), expected.size());
    const qsizetype proxy = forwarded.indexOf("--proxy");
    ASSERT_GE(proxy, 0);
    EXPECT_EQ(forwarded.value(proxy + 1), "http://u:pw@proxy.example:3128");

    const QString line = Logged().filter("Update mode forwarded parameters").value(0);
    EXPECT_TRUE(line.contains("http://u:***@proxy.example:3128")) << line.toStdString();
    EXPECT_FALSE(line.contains("pw@"));

    // What is forwarded reads back as the same settings.
    Parser receiver;
    ASSERT_TRUE(receiver.Parse(QStringList{"installer"} + forwarded));
    EXPECT_EQ(receiver.GetParameters(), (QMap<QString, QString>{{"silent", ""},
                                                                {"proxy", "http://u:pw@proxy.example:3128"},
                                                                {"eula", "accept"},
                                                                {"install-dir", "-odd-name"}}));
}

TEST_F(InstallerCommandLineTest, UpdateForwardsEveryRunSetting)
{
    ASSERT_TRUE(Parse({"--silent",
                       "--cli",
                       "--download-url-replacement",
                       "a*b",
                       "--install-dir",
                       "i",
                       "--download-dir",
                       "d",
                       "--proxy",
                       "p",
                       "--eula",
                       "accept",
                       "--download-cache",
                       "c",
                       "--components",
                       "all",
                       "--ignore-errors",
                       "--zolva-sw-improvement-program-consent",
                       "yes",
                       "--instance",
                       "second"}));
    Parser receiver;
    ASSERT_TRUE(receiver.Parse(QStringList{"installer"} + parser.GetUpdateModeParametersList()));
    EXPECT_EQ(receiver.GetParameters(), parser.GetParameters());
}

} // namespace
