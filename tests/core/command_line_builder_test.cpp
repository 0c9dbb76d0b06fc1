/*
 * Checks that the arguments written by the command line builders are the ones the parsers read
 * back. Setters fill a builder in some order, GetArguments() turns its content into a list sorted
 * by name with the properties last, and the tests compare that list directly or feed it to a
 * parser. For the back end the parser is a local class that registers the option names itself; for
 * the installer it is the real one. One helper fills a builder and the expected options side by
 * side, so a change to what an action sends has to be made to both.
 */
#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/commandline/command_line_option_names.h"
#include "core/commandline/command_line_parser_base.h"
#include "core/commandline/installer_command_line_builder.h"
#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/version.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;

namespace {

// Reads the back end's options as its own parser registers them.
class BackEndParser : public CommandLineParserBase {
public:
    // LogDir and IgnoreErrors are not registered here, yet the round trip expects them to be read,
    // so they have to come from the base class. An option missing from both would land in the list
    // of incorrect options.
    BackEndParser()
    {
        const QString values[] = {Action,           ComponentManifest, DownloadCache,  InstallDir, InstallDirId,
                                  InstallerCache,   InstallerId,       Instance,       PackageId,  PackageVersion,
                                  ProductId,        ProductLanguage,   ProductVersion, Session,    ComponentId,
                                  ComponentVersion, ComponentLanguage};
        for (const QString& name : values) {
            addPropertyDefinition({nullptr, true, QChar(), name});
        }
        // The false marks an option without a value, against true for those in the loop, so the
        // parser does not take the argument after --force as its value.
        addPropertyDefinition({nullptr, false, QChar(), Force});
        // Needed for the --property pairs, which are read back through GetAdditionalParameters()
        // and not among the options.
        enableAdditionalProperties();
    }
};

using Options = QMap<QString, QString>;
using Properties = QMap<QString, QString>;

// Flattens the parser's multimap so that it can be compared with a plain map. Of several values
// for one key only one survives: a QMultiMap is walked from the newest to the oldest and insert()
// replaces, so A=1 followed by A=2 would leave A=1. The properties used here have unique names.
QMap<QString, QString> PairsOf(const QMultiMap<QString, QString>& map)
{
    QMap<QString, QString> pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        pairs.insert(it.key(), it.value());
    }
    return pairs;
}

TEST(CommandLineBuilderTest, EmptyBuilderGivesNoArguments)
{
    EXPECT_TRUE(StowkeeperCommandLineBuilder().GetArguments(false).isEmpty());
    EXPECT_EQ(StowkeeperCommandLineBuilder().Build(), "");
}

TEST(CommandLineBuilderTest, OptionsThenPropertiesEachSortedByName)
{
    StowkeeperCommandLineBuilder first;
    first.AppendProperty("Z", "1");
    first.SetSession("s-1");
    first.AppendProperty("A", "2");
    first.SetAction("remove");
    first.SetForce();

    // The same content set in the opposite order has to give the same list. Options and properties
    // are sorted as two groups: --property stands after --session although it would come before it
    // by name.
    StowkeeperCommandLineBuilder second;
    second.SetForce();
    second.SetAction("remove");
    second.AppendProperty("A", "2");
    second.SetSession("s-1");
    second.AppendProperty("Z", "1");

    const QStringList expected{"--action",   "remove", "--force",    "--session", "s-1",
                               "--property", "A=2",    "--property", "Z=1"};
    EXPECT_EQ(first.GetArguments(false), expected);
    EXPECT_EQ(second.GetArguments(false), expected);
    EXPECT_EQ(first.GetArguments(false), expected) << "reading leaves the builder as it was";
}

TEST(CommandLineBuilderTest, ForceThenSession)
{
    StowkeeperCommandLineBuilder builder;
    builder.SetForce();
    builder.SetSession("0f3c");
    EXPECT_EQ(builder.GetArguments(false), QStringList({"--force", "--session", "0f3c"}));
}

TEST(CommandLineBuilderTest, LanguageAndDirectoryIdOnlyWhenGiven)
{
    StowkeeperCommandLineBuilder builder;
    // An empty language or directory id leaves its option out altogether, instead of writing it
    // with an empty value.
    builder.SetProduct("studio", Version("2.1.0"), "");
    builder.SetInstallDir("/opt/studio", "");
    EXPECT_EQ(builder.GetArguments(false),
              QStringList({"--install-dir", "/opt/studio", "--product-id", "studio", "--product-ver", "2.1.0"}));

    builder.SetProduct("studio", Version("2.1.0"), "en");
    // The version is replaced by 2.2 but the empty language does not clear the earlier one, so
    // --product-lang en is still written. A builder that is used again therefore keeps a language
    // once it is set.
    builder.SetProduct("studio", Version("2.2"), "");
    builder.SetInstallDir("/opt/studio", "dir-1");
    builder.SetComponent("core", Version("1.0.0.7-rc+abc"), "");
    EXPECT_EQ(builder.GetArguments(false),
              QStringList({"--component-id", "core", "--component-ver", "1.0.0.7-rc+abc", "--install-dir",
                           "/opt/studio", "--install-dir-id", "dir-1", "--product-id", "studio", "--product-lang", "en",
                           "--product-ver", "2.2"}));
}

TEST(CommandLineBuilderTest, PropertiesReplaceAndMayBeEmpty)
{
    StowkeeperCommandLineBuilder builder;
    builder.AppendProperty("LANG", "de");
    // A second value for a name replaces the first, leaving LANG=fr alone. An empty property value
    // is kept as "EMPTY=", unlike an empty language.
    builder.AppendProperty("LANG", "fr");
    builder.AppendProperty("EMPTY", "");
    EXPECT_EQ(builder.GetArguments(false), QStringList({"--property", "EMPTY=", "--property", "LANG=fr"}));
}

TEST(CommandLineBuilderTest, QuotedFormWrapsOnlyPropertyValues)
{
    StowkeeperCommandLineBuilder builder;
    builder.SetAction("install");
    builder.AppendProperty("A", "1 2");
    // With true, quotes go round the value after the '=' and not round the whole argument. Build()
    // gives this quoted form joined by spaces, while the list meant for a parser is taken with
    // false.
    EXPECT_EQ(builder.GetArguments(true), QStringList({"--action", "install", "--property", "A=\"1 2\""}));
    EXPECT_EQ(builder.Build(), "--action install --property A=\"1 2\"");
}

TEST(CommandLineBuilderTest, ValuesThatTheParserWouldMisreadUseTheEqualsForm)
{
    StowkeeperCommandLineBuilder builder;
    // Spaces need no special form, since the path is one element of the list. A value that starts
    // with a dash could be read as an option, and an empty one could be lost, so both are joined
    // to their option by '='. For the property it is the name that starts with the dash, giving
    // "--property=-odd=1".
    builder.SetComponentManifest("/Users/a b/manifest.json");
    builder.SetInstance("-second");
    builder.SetDownloadCache("");
    builder.AppendProperty("-odd", "1");
    builder.SetIgnoreErrors();
    EXPECT_EQ(builder.GetArguments(false),
              QStringList({"--component-manifest", "/Users/a b/manifest.json", "--download-cache=", "--ignore-errors",
                           "--instance=-second", "--property=-odd=1"}));
}

// An empty logDir stands for a run without a log folder, for which no --log-dir may be written.
struct BackEndCase {
    const char* action;
    QString logDir;
};

class BackEndRoundTripTest : public ::testing::TestWithParam<BackEndCase> {};

// Fills a builder as the operations of each action do, and the options the
// back end must read from it.
void Fill(const BackEndCase& c, StowkeeperCommandLineBuilder& builder, Options& expected)
{
    const QString action = c.action;
    builder.SetAction(action);
    builder.SetLogDir(c.logDir);
    builder.SetSession("session 7");
    expected = {{Action, action}, {Session, "session 7"}};
    // Setting an empty log folder writes nothing, whereas an empty download cache is written as
    // "--download-cache=", so the expectation has to follow the case here.
    if (!c.logDir.isEmpty()) {
        expected.insert(LogDir, c.logDir);
    }
    // Ending a session carries only the action, the session and perhaps the log folder. The round
    // trip test leaves the properties out for the same action, and the two have to stay in step.
    if (action == "complete-session") {
        return;
    }
    builder.SetComponentManifest("/Library/Caches/zolva/pkg one/manifest.json");
    builder.SetInstance("-second");
    builder.SetProduct("studio", Version("2024.1.0-beta+77"), "en_US");
    expected.insert({{ComponentManifest, "/Library/Caches/zolva/pkg one/manifest.json"},
                     {Instance, "-second"},
                     {ProductId, "studio"},
                     {ProductVersion, "2024.1.0-beta+77"},
                     {ProductLanguage, "en_US"}});
    // An option without a value is read back with an empty string, which is what the map expects
    // for IgnoreErrors.
    if (action != "unregister") {
        builder.SetIgnoreErrors();
        expected.insert(IgnoreErrors, "");
    }
    if (action == "install") {
        builder.SetDownloadCache("/tmp/downloads");
        builder.SetInstallDir("/Applications/Zolva Studio", "main");
        builder.SetInstallerCache("/Library/Caches/zolva/installer");
        builder.SetInstallerId("installer-5");
        // The leading zero has to survive: the version is expected back as the text 1.02.3, not as
        // 1.2.3.
        builder.SetPackage("studio.core", Version("1.02.3"));
        expected.insert({{DownloadCache, "/tmp/downloads"},
                         {InstallDir, "/Applications/Zolva Studio"},
                         {InstallDirId, "main"},
                         {InstallerCache, "/Library/Caches/zolva/installer"},
                         {InstallerId, "installer-5"},
                         {PackageId, "studio.core"},
                         {PackageVersion, "1.02.3"}});
    }
}

TEST_P(BackEndRoundTripTest, BackEndReadsWhatTheBuilderWrote)
{
    StowkeeperCommandLineBuilder builder;
    Options expected;
    Fill(GetParam(), builder, expected);
    // Each pair tries one difficulty: a space, an empty value, a '=' inside the value and a
    // leading dash. "URL=a=b" has to be split at its first '=' to give a=b back.
    const Properties properties{{"LANG", "en US"}, {"EMPTY", ""}, {"URL", "a=b"}, {"-dash", "-1"}};
    if (QString(GetParam().action) != "complete-session") {
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            builder.AppendProperty(it.key(), it.value());
        }
    }

    BackEndParser parser;
    // The first element takes the place of the program's name, which the parser passes over;
    // without it the first option would be lost.
    ASSERT_TRUE(parser.Parse(QStringList{"stowkeeper"} + builder.GetArguments(false)));
    EXPECT_EQ(parser.GetParameters(), expected);
    EXPECT_EQ(PairsOf(parser.GetAdditionalParameters()),
              QString(GetParam().action) == "complete-session" ? Properties() : properties);
    EXPECT_TRUE(parser.GetIncorrectOptionsList().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Actions, BackEndRoundTripTest,
                         ::testing::Values(BackEndCase{"install", "/tmp/logs"}, BackEndCase{"repair", "/tmp/logs"},
                                           BackEndCase{"remove", "/tmp/logs"}, BackEndCase{"unregister", "/tmp/logs"},
                                           BackEndCase{"complete-session", "/tmp/logs"}, BackEndCase{"install", ""},
                                           BackEndCase{"complete-session", ""}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dash is removed. The suffix keeps the two install
                             // cases and the two complete-session cases apart, as in
                             // "completesessionWithoutLogDir".
                             QString name = QString(info.param.action).remove('-');
                             return (name + (info.param.logDir.isEmpty() ? "WithoutLogDir" : "")).toStdString();
                         });

TEST(CommandLineBuilderTest, InstallationReadsInNameOrderOnTheWire)
{
    StowkeeperCommandLineBuilder builder;
    Options expected;
    Fill({"install", "/tmp/logs"}, builder, expected);
    builder.AppendProperty("A", "1");
    QStringList names;
    for (const QString& argument : builder.GetArguments(false)) {
        if (argument.startsWith("--")) {
            // Cuts off a value joined by '=', so "--instance=-second" counts as --instance. Values
            // in elements of their own are skipped by the test for "--".
            names.append(argument.section('=', 0, 0));
        }
    }
    EXPECT_EQ(names, QStringList({"--action", "--component-manifest", "--download-cache", "--ignore-errors",
                                  "--install-dir", "--install-dir-id", "--installer-cache", "--installer-id",
                                  "--instance", "--log-dir", "--package-id", "--package-ver", "--product-id",
                                  "--product-lang", "--product-ver", "--session", "--property"}));
}

TEST(CommandLineBuilderTest, SelfRemovalRelaunchReadsBackAsTheInstallersOptions)
{
    InstallerCommandLineBuilder builder;
    builder.SetSelfRemove();
    builder.SetLogDir("/tmp/installer logs");
    builder.AppendProperty("REASON", "update");
    EXPECT_EQ(builder.GetArguments(false),
              QStringList({"--log-dir", "/tmp/installer logs", "--self-remove", "--property", "REASON=update"}));

    BootstrapperInstallerCommandLineParser parser;
    ASSERT_TRUE(parser.Parse(QStringList{"installer"} + builder.GetArguments(false)));
    // The whole map is compared, so an option the builder added unasked would show up here as
    // well.
    EXPECT_EQ(parser.GetParameters(), (Options{{SelfRemove, ""}, {LogDir, "/tmp/installer logs"}}));
    EXPECT_EQ(parser.GetAdditionalParameters().value("REASON"), "update");
}

TEST(CommandLineBuilderTest, EveryInstallerSetterWritesAnOptionTheInstallerAccepts)
{
    InstallerCommandLineBuilder builder;
    builder.SetSilent();
    builder.SetCLI();
    builder.SetSelfRemove();
    builder.SetDetectDisplay();
    builder.SetDetectOpenGl();
    builder.SetComponents("default:-docs");
    builder.SetPackagePath("/Volumes/Studio/package");
    builder.SetEula();
    builder.SetZolvaSwImprovementProgramConsent();
    builder.SetAction("install");
    builder.SetDownloadCache("/tmp/dl");
    builder.SetProduct("studio", Version("3.0"), "de");
    builder.SetLogDir("/tmp/l");

    BootstrapperInstallerCommandLineParser parser;
    ASSERT_TRUE(parser.Parse(QStringList{"installer"} + builder.GetArguments(false)));
    // Parse() can succeed with options it does not know, so they are asked for separately.
    // Validate() comes after it, as it judges what has been parsed.
    EXPECT_TRUE(parser.GetIncorrectOptionsList().isEmpty());
    QString error;
    EXPECT_TRUE(parser.Validate(error)) << error.toStdString();
    // SetEula() and the consent setter take no argument; the builder supplies the words that the
    // installer's validation has to accept.
    EXPECT_EQ(parser.GetValue(Eula), "accept");
    EXPECT_EQ(parser.GetValue(ZolvaSWImprovementProgramConsent), "yes");
    // Thirteen setters give fifteen options, because SetProduct() writes three: the id, the
    // version and the language. A setter added above changes this number.
    EXPECT_EQ(parser.GetParameters().size(), 15);
}

TEST(CommandLineBuilderTest, ContinueWithOptionalErrorCarriesAValueItsValidatorAccepts)
{
    InstallerCommandLineBuilder builder;
    builder.SetContinueWithOptionalError();
    builder.SetSilent();
    EXPECT_EQ(builder.GetArguments(false), QStringList({"--continue-with-optional-error", "yes", "--silent"}));
    // The installer's parser does not register the option: it is reported,
    // with its value taken along, and the rest still parses.
    BootstrapperInstallerCommandLineParser parser;
    // The result is true in spite of the unknown option, so a caller that wants to refuse such a
    // command line has to look at the list of incorrect options.
    ASSERT_TRUE(parser.Parse(QStringList{"installer"} + builder.GetArguments(false)));
    EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--continue-with-optional-error"}));
    EXPECT_EQ(parser.GetParameters(), (Options{{Silent, ""}}));
}

} // namespace
