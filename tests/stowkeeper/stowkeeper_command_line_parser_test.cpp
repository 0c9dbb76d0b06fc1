/*
 * Checks the back end's command-line parser from both ends: arguments written by hand, and
 * arguments produced by the installer's StowkeeperCommandLineBuilder. Parsing and validating are
 * separate stages. Parse() fails when an option is used in the wrong form, for example a flag with
 * a value, while an unknown action word or a missing product still parses and is refused by
 * Validate() with a message. Unknown options fail neither stage and are only listed. No translator
 * is installed here, so expected texts show the bracketed key with its parameters.
 */
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"

#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/version.h"
#include "stowkeeper/user_visible_strings.h"
#include "tests/support/log_test_support.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::CommandLine;
using namespace ZolvaInstaller::Testing;

namespace {

using Parser = StowkeeperCommandLineParser;

class BackEndCommandLineTest : public MainLogTest {
protected:
    // Puts a program name in front, because the parser expects the first element to be one and not
    // an option.
    bool Parse(const QStringList& arguments) { return parser.Parse(QStringList{"stowkeeper"} + arguments); }

    Parser parser;
};

// This text is handed to the caller as it is; the log has the same sentence with the parser's name
// before it.
const QString productMessage = "Product id or version are not specified in the command line";
// Used when --action is given but its value is not a known word. When the option itself is absent
// the other message below applies.
const QString generalActionMessage = "[CommandLineErrorStepValidationParameterInvalidValueGeneral|Name[action]]";
const QString missingActionMessage = "[CommandLineErrorStepValidationParameterMissed|Name[action]]";

// One command line with the action it yields and the result of validating it. All of them must
// parse, including those that Validate() refuses.
struct ValidationCase {
    const char* name;
    QStringList arguments;
    // Also checked for refused command lines: an install without a version still reports Install,
    // while an unknown word reports None.
    RequestedAction action;
    QString error; // empty: the command line is valid
    // Null for a valid command line; the test then expects the base parser's own validation line
    // in the log.
    const char* loggedError;
};

// Makes GoogleTest name the case in its output instead of dumping the bytes of the struct.
void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackEndValidationTest : public BackEndCommandLineTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(BackEndValidationTest, AcceptsOrRefusesWithTheMessageOfTheFailedCheck)
{
    const ValidationCase& c = GetParam();
    ASSERT_TRUE(Parse(c.arguments));
    EXPECT_EQ(parser.GetAction(), c.action);
    // Starts out non-empty to show that Validate() clears the text on success and does not merely
    // leave it alone.
    QString error = "stale";
    EXPECT_EQ(parser.Validate(error), c.error.isEmpty());
    EXPECT_EQ(error, c.error);
    if (c.loggedError != nullptr) {
        EXPECT_TRUE(Logged().contains(c.loggedError)) << Logged().join('\n').toStdString();
    } else {
        EXPECT_TRUE(Logged().contains("<CommandLineParser> Validation is not implemented currently"));
    }
}

// Logged for an unknown or empty action word, although the caller receives the more general
// message about an invalid value.
const char* noAction = "<StowkeeperCommandLineParser> No action provided";
const char* noProduct = "<StowkeeperCommandLineParser> Product id or version are not specified in the command line";

// The valid rows mix the spellings --name value, --name=value and the short -a, and change the
// order of the options. EmptyWord and NoActionOption differ on purpose: "--action=" supplies the
// option with an empty value and gets the invalid-value message, while leaving the option out gets
// the missing-parameter message. CompleteSessionAlone shows that this action needs no product id
// or version.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackEndValidationTest,
    ::testing::Values(
        ValidationCase{"Install",
                       {"--action", "install", "--product-id", "p", "--product-ver", "1.0"},
                       RequestedAction::Install,
                       {},
                       nullptr},
        ValidationCase{"RepairShortForm",
                       {"-a", "repair", "--product-id", "p", "--product-ver=2"},
                       RequestedAction::Repair,
                       {},
                       nullptr},
        ValidationCase{"Remove",
                       {"--action=remove", "--product-ver", "1", "--product-id", "p"},
                       RequestedAction::Remove,
                       {},
                       nullptr},
        ValidationCase{"Unregister",
                       {"--action", "unregister", "--product-id", "p", "--product-ver", "1"},
                       RequestedAction::Unregister,
                       {},
                       nullptr},
        ValidationCase{
            "CompleteSessionAlone", {"--action", "complete-session"}, RequestedAction::CompleteSession, {}, nullptr},
        ValidationCase{"InstallWithoutProductVersion",
                       {"--action", "install", "--product-id", "p"},
                       RequestedAction::Install,
                       productMessage,
                       noProduct},
        ValidationCase{"RemoveWithoutProductId",
                       {"--action", "remove", "--product-ver", "1"},
                       RequestedAction::Remove,
                       productMessage,
                       noProduct},
        ValidationCase{"UnregisterWithoutProduct",
                       {"--action", "unregister"},
                       RequestedAction::Unregister,
                       productMessage,
                       noProduct},
        ValidationCase{"CapitalisedWord",
                       {"--action", "Install", "--product-id", "p", "--product-ver", "1"},
                       RequestedAction::None,
                       generalActionMessage,
                       noAction},
        ValidationCase{"InstallerOnlyWord",
                       {"--action", "modify", "--product-id", "p", "--product-ver", "1"},
                       RequestedAction::None,
                       generalActionMessage,
                       noAction},
        ValidationCase{"EmptyWord",
                       {"--action=", "--product-id", "p", "--product-ver", "1"},
                       RequestedAction::None,
                       generalActionMessage,
                       noAction},
        ValidationCase{"NoActionOption",
                       {"--product-id", "p", "--product-ver", "1"},
                       RequestedAction::None,
                       missingActionMessage,
                       "CommandLineParameterValidator: No required parameter 'action' or any "
                       "alias provided."}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST_F(BackEndCommandLineTest, ActionWordsAreExactAndOnlyTheBackEndsFive)
{
    // Matching is exact: a capital letter or a blank on either side is enough to give None. Words
    // such as modify, downloadonly and update are not accepted either.
    const struct {
        const char* word;
        RequestedAction action;
    } words[] = {
        {"install", RequestedAction::Install},
        {"repair", RequestedAction::Repair},
        {"remove", RequestedAction::Remove},
        {"unregister", RequestedAction::Unregister},
        {"complete-session", RequestedAction::CompleteSession},
        {"modify", RequestedAction::None},
        {"downloadonly", RequestedAction::None},
        {"update", RequestedAction::None},
        {"", RequestedAction::None},
        {"REMOVE", RequestedAction::None},
        {"Complete-Session", RequestedAction::None},
        {" install", RequestedAction::None},
        {"install ", RequestedAction::None},
    };
    for (const auto& w : words) {
        // The quotes in the failure text make leading and trailing blanks visible.
        EXPECT_EQ(parser.parseAction(w.word), w.action) << '"' << w.word << '"';
    }
    // parseAction() only converts a word. Although known words went through it above, the parser's
    // own action is still None, because nothing was parsed.
    EXPECT_EQ(parser.GetAction(), RequestedAction::None) << "nothing parsed yet";
}

TEST_F(BackEndCommandLineTest, HelpListsEveryRegisteredOptionButDownloadDir)
{
    // Sorted by long name, with a short alias in front having no influence: "-a, --action" comes
    // first because of "action", and "-p, --property" follows the product options. A newly
    // registered option has to be added here at its sorted place.
    const QStringList options{
        "    -a, --action - [CommandLineHelpTextParamAction]",
        "    --component-id - [CommandLineHelpTextParamComponentId]",
        "    --component-lang - [CommandLineHelpTextParamComponentLang]",
        "    --component-manifest - [CommandLineHelpTextParamComponentManifest]",
        "    --component-ver - [CommandLineHelpTextParamComponentVer]",
        "    --config - [CommandLineHelpTextParamConfig]",
        "    --download-cache - [CommandLineHelpTextParamPackageCache]",
        "    -f, --force - [CommandLineHelpTextParamForce]",
        "    -h, --help - [CommandLineHelpTextParamHelp]",
        "    --ignore-errors - [CommandLineHelpTextParamIgnoreErrors]",
        "    --install-dir - [CommandLineHelpTextParamInstallDir]",
        "    --install-dir-id - [CommandLineHelpTextParamInstallDirId]",
        "    --installer-cache - [CommandLineHelpTextParamInstallerCache]",
        "    --installer-id - [CommandLineHelpTextParamInstallerId]",
        "    --instance - [CommandLineHelpTextParamInstance]",
        "    --log-dir - [CommandLineHelpTextParamLogDir]",
        "    --package-id - [CommandLineHelpTextParamPackageId]",
        "    --package-ver - [CommandLineHelpTextParamPackageVer]",
        "    --product-id - [CommandLineHelpTextParamProductId]",
        "    --product-lang - [CommandLineHelpTextParamProductLang]",
        "    --product-ver - [CommandLineHelpTextParamProductVer]",
        "    -p, --property - [CommandLineHelpTextParamAdditional]",
        "    --session - [CommandLineHelpTextParamSession]",
    };
    const QString help = parser.GetHelpString("stowkeeper", false);
    // The joined list is the value of the OptionsListing parameter, so a missing, additional or
    // misplaced option breaks the match. Only the start is compared; text after the options
    // section is left open.
    EXPECT_TRUE(help.startsWith("[CommandLineHelpTextSectionUsage|ApplicationName[stowkeeper]]\n\n"
                                "[CommandLineHelpTextSectionOptions|OptionsListing[" +
                                options.join('\n') + "]]\n\n"))
        << help.toStdString();
    EXPECT_FALSE(help.contains("download-dir"));
}

TEST_F(BackEndCommandLineTest, DownloadDirIsIgnoredLikeAnyUnknownOption)
{
    // Both unknown options are followed by a value, and a known option stands between them, so the
    // parser must skip each value and still pick up the action.
    ASSERT_TRUE(Parse({"--download-dir", "/tmp/d", "--action", "complete-session", "--frobnicate", "x"}));
    EXPECT_EQ(Parser::DownloadDir, "download-dir");
    // The name exists as a constant but is not registered, so asking for it gives "not set" and an
    // empty value.
    EXPECT_FALSE(parser.IsSet(Parser::DownloadDir));
    EXPECT_EQ(parser.GetValue(Parser::DownloadDir), QString());
    // The ignored options are kept in the order given and with their dashes.
    EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--download-dir", "--frobnicate"}));
    EXPECT_EQ(parser.GetParameters(), (QMap<QString, QString>{{Parser::Action, "complete-session"}}))
        << "the value after an ignored option is not taken for anything else";
    QString error;
    // Ignored options do not count against the command line; complete-session is still valid.
    EXPECT_TRUE(parser.Validate(error));
}

// Flags refuse values and value options refuse to go without one; the base
// parser then fails the whole command line.
TEST_F(BackEndCommandLineTest, OptionsTakeValuesExactlyAsRegistered)
{
    // Each row tests one rule. --force and --ignore-errors are flags and fail with a value in
    // either spelling. "--instance --force" fails because the following option is not taken as the
    // missing value. "--install-dir=-odd-folder" parses because the equals sign ties the value to
    // its option despite the leading dash. A property without an equals sign is refused.
    const struct {
        QStringList arguments;
        bool parses;
    } cases[] = {
        {{"--force"}, true},
        {{"-f", "--action", "remove"}, true},
        {{"--force", "yes"}, false},
        {{"--force=1"}, false},
        {{"--ignore-errors", "later"}, false},
        {{"--session"}, false},
        {{"--instance", "--force"}, false},
        {{"--install-dir=-odd-folder"}, true},
        {{"--property", "NAME"}, false},
    };
    for (const auto& c : cases) {
        // A new parser for each row, so that nothing from an earlier command line can influence
        // the result.
        Parser fresh;
        EXPECT_EQ(fresh.Parse(QStringList{"stowkeeper"} + c.arguments), c.parses)
            << c.arguments.join(' ').toStdString();
    }
}

TEST_F(BackEndCommandLineTest, RepeatedPropertiesAreAllKept)
{
    // The long and the short spelling feed the same collection, and a repeated name adds a value
    // instead of replacing the first.
    ASSERT_TRUE(Parse({"--property", "NAME=first", "-p", "NAME=second", "--property", "Other=[InstallDir]/x"}));
    const QMultiMap<QString, QString>& properties = parser.GetAdditionalParameters();
    // QMultiMap returns the values of one key with the most recently inserted first, hence
    // "second" before "first".
    EXPECT_EQ(properties.values("NAME"), QList<QString>({"second", "first"}));
    // The variable stays as written; parsing does not expand it.
    EXPECT_EQ(properties.value("Other"), "[InstallDir]/x");
    EXPECT_TRUE(parser.IsSet(Parser::AdditionalProperty));
}

// The installer writes the command line with its builder; every option it can
// set must come back with the same value.
TEST_F(BackEndCommandLineTest, EveryOptionOfTheInstallersBuilderRoundTrips)
{
    // The values are chosen to be awkward: a path with a blank, a folder starting with a dash,
    // empty strings and a property value containing an equals sign.
    StowkeeperCommandLineBuilder builder;
    builder.SetAction("install");
    builder.SetForce();
    builder.SetIgnoreErrors();
    builder.SetSession("7d1f-session");
    builder.SetComponentManifest("/cache/a b/manifest.json");
    builder.SetInstallerId("installer-1");
    builder.SetInstallerCache("/cache/installer");
    builder.SetInstance("second");
    builder.SetComponent("zolva.component", Core::Version("2.1.3"), "de-de");
    builder.SetPackage("zolva.package", Core::Version("5.0.0.17-beta"));
    builder.SetProduct("zolva.product", Core::Version("2024.1"), "en-us");
    // Must come back as the folder and not be mistaken for an option, so the builder has to pass
    // it in a form that the parser accepts with a leading dash.
    builder.SetInstallDir("-folder starting with a dash", "dir-7");
    // An empty download cache is still sent and comes back as a set option with an empty value,
    // unlike an empty language or log folder, which are left out.
    builder.SetDownloadCache("");
    builder.SetLogDir("/logs/stk");
    builder.AppendProperty("InstallerCacheRootPath", "/cache/root");
    builder.AppendProperty("Empty", "");
    // Only the first equals sign separates name and value, so WithEquals=a=b gives the value
    // "a=b".
    builder.AppendProperty("WithEquals", "a=b");

    // The builder returns only the options, so the program name is added here; a full path does as
    // well as a bare name.
    ASSERT_TRUE(parser.Parse(QStringList{"/opt/stowkeeper"} + builder.GetArguments(false)));
    // Flags appear in the map with an empty value. Versions are compared through ToString(), so
    // the test does not depend on how a version is written out. Comparing the whole map also
    // catches an option that the builder sends without being asked. An option added to the builder
    // needs a call above and an entry here.
    const QMap<QString, QString> expected{
        {Parser::Action, "install"},
        {Parser::Force, ""},
        {Parser::IgnoreErrors, ""},
        {Parser::Session, "7d1f-session"},
        {Parser::ComponentManifest, "/cache/a b/manifest.json"},
        {Parser::InstallerId, "installer-1"},
        {Parser::InstallerCache, "/cache/installer"},
        {Parser::Instance, "second"},
        {Parser::ComponentId, "zolva.component"},
        {Parser::ComponentVersion, Core::Version("2.1.3").ToString()},
        {Parser::ComponentLanguage, "de-de"},
        {Parser::PackageId, "zolva.package"},
        {Parser::PackageVersion, Core::Version("5.0.0.17-beta").ToString()},
        {Parser::ProductId, "zolva.product"},
        {Parser::ProductVersion, Core::Version("2024.1").ToString()},
        {Parser::ProductLanguage, "en-us"},
        {Parser::InstallDir, "-folder starting with a dash"},
        {Parser::InstallDirId, "dir-7"},
        {Parser::DownloadCache, ""},
        {Parser::LogDir, "/logs/stk"},
    };
    EXPECT_EQ(parser.GetParameters(), expected);
    // Catches a name that the builder writes but the parser does not know, which parsing alone
    // would let pass.
    EXPECT_TRUE(parser.GetIncorrectOptionsList().isEmpty());
    const QMultiMap<QString, QString> properties{
        {"InstallerCacheRootPath", "/cache/root"}, {"Empty", ""}, {"WithEquals", "a=b"}};
    // Properties are kept apart from the other options, which is why the expected map above has no
    // entry for them.
    EXPECT_EQ(parser.GetAdditionalParameters(), properties);
    EXPECT_EQ(parser.GetAction(), RequestedAction::Install);
    QString error;
    EXPECT_TRUE(parser.Validate(error)) << error.toStdString();
}

// What each operation of the installer sends passes the back end's checks.
TEST_F(BackEndCommandLineTest, TheInstallersOperationsPassValidation)
{
    // These actions are sent with a product; complete-session follows separately because it is
    // sent without one.
    for (const char* action : {"install", "repair", "remove", "unregister"}) {
        StowkeeperCommandLineBuilder builder;
        builder.SetAction(action);
        builder.SetComponentManifest("/cache/manifest.json");
        builder.SetInstance("");
        builder.SetSession("s");
        builder.SetProduct("zolva.product", Core::Version("1.0"), "");
        builder.SetLogDir("/logs");
        Parser fresh;
        ASSERT_TRUE(fresh.Parse(QStringList{"stowkeeper"} + builder.GetArguments(false))) << action;
        QString error;
        EXPECT_TRUE(fresh.Validate(error)) << action << ": " << error.toStdString();
        EXPECT_FALSE(fresh.IsSet(Parser::ProductLanguage)) << "an empty language is not sent";
        // An empty instance is sent all the same, so the option is present with an empty value, in
        // contrast to the language just above.
        EXPECT_TRUE(fresh.IsSet(Parser::Instance));
    }
    // Carries no product, instance or manifest, and must still pass validation.
    StowkeeperCommandLineBuilder completion;
    completion.SetAction("complete-session");
    completion.SetSession("s");
    completion.SetLogDir("/logs");
    Parser fresh;
    ASSERT_TRUE(fresh.Parse(QStringList{"stowkeeper"} + completion.GetArguments(false)));
    QString error;
    EXPECT_TRUE(fresh.Validate(error)) << error.toStdString();
    EXPECT_EQ(fresh.GetAction(), RequestedAction::CompleteSession);
}

// The back end takes a log folder given as empty as a choice (its manifest's
// log folder is then never used); the builder leaves an empty folder out, and
// a later folder (or a later empty one) replaces an earlier one.
TEST_F(BackEndCommandLineTest, AnEmptyLogFolderIsNotSentAtAll)
{
    // In the second row the later empty folder withdraws "/logs", so the option disappears
    // altogether. The last row checks that a folder starting with a dash also survives the way
    // through builder and parser.
    const struct {
        QStringList folders; // SetLogDir calls in order
        bool sent;
        QString folder;
    } cases[] = {
        {{""}, false, ""},
        {{"/logs", ""}, false, ""},
        {{"", "/logs"}, true, "/logs"},
        {{"-logs"}, true, "-logs"},
    };
    for (const auto& c : cases) {
        StowkeeperCommandLineBuilder builder;
        builder.SetAction("complete-session");
        builder.SetSession("s");
        for (const QString& folder : c.folders) {
            builder.SetLogDir(folder);
        }
        const QStringList arguments = builder.GetArguments(false);
        Parser fresh;
        ASSERT_TRUE(fresh.Parse(QStringList{"stowkeeper"} + arguments)) << arguments.join(' ').toStdString();
        // IsSet() is the check that matters: GetValue() gives an empty string both for an option
        // left out and for one sent empty, so it could not tell the two apart.
        EXPECT_EQ(fresh.IsSet(Parser::LogDir), c.sent) << arguments.join(' ').toStdString();
        EXPECT_EQ(fresh.GetValue(Parser::LogDir), c.folder);
        EXPECT_TRUE(fresh.GetIncorrectOptionsList().isEmpty());
        QString error;
        EXPECT_TRUE(fresh.Validate(error)) << error.toStdString();
    }
}

// Needs neither a parser nor a log, so it uses no fixture.
TEST(BackEndTextKeys, EveryKeyIsAWellFormedLiteral)
{
    using Strings = Stowkeeper::UserVisibleStrings;
    // The list is kept by hand, so a new key is only covered once it is added here.
    for (const char* key :
         {Strings::CommandLineHelpTextParamAction, Strings::CommandLineHelpTextParamForce,
          Strings::CommandLineHelpTextParamSession, Strings::CommandLineHelpTextParamComponentManifest,
          Strings::CommandLineHelpTextParamComponentId, Strings::CommandLineHelpTextParamComponentVer,
          Strings::CommandLineHelpTextParamComponentLang, Strings::CommandLineHelpTextParamProductVer,
          Strings::CommandLineHelpTextParamProductLang, Strings::CommandLineHelpTextParamPackageId,
          Strings::CommandLineHelpTextParamPackageVer, Strings::CommandLineHelpTextParamPackageCache,
          Strings::CommandLineHelpTextParamInstallDirId, Strings::CommandLineHelpTextParamInstallerId,
          Strings::CommandLineHelpTextParamInstallerCache, Strings::CommandLineErrorStepParsing}) {
        EXPECT_TRUE(Strings::isValidLiteral(key)) << key;
    }
}

} // namespace
