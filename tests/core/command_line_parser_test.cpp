#include "core/commandline/command_line_parser_base.h"
#include "core/commandline/option_file.h"

#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <vector>

namespace command_line_parser_test {

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;
using namespace ZolvaInstaller::Testing;

namespace {

using Definition = CommandLineParserBase::PropertyDefinition;
using Pairs = QList<std::pair<QString, QString>>;

constexpr const char* silentKey = "[CommandLineHelpTextParamSilent]";
constexpr const char* proxyKey = "[CommandLineHelpTextParamProxy]";

// A parser with the base options, a flag "silent" (-s), a value option
// "proxy" and, when asked, the "property" option.
class SampleParser : public CommandLineParserBase {
public:
    explicit SampleParser(bool withProperties = true)
    {
        addPropertyDefinitions({silent, proxy});
        if (withProperties) {
            enableAdditionalProperties();
        }
    }

    const Definition silent{silentKey, false, QLatin1Char('s'), "silent"};
    const Definition proxy{proxyKey, true, QChar(), "proxy"};
};

Pairs PairsOf(const QMultiMap<QString, QString>& map)
{
    Pairs pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        pairs.append({it.key(), it.value()});
    }
    return pairs;
}

class CommandLineParserTest : public MainLogTest {
protected:
    bool Parse(const QStringList& arguments) { return parser.Parse(QStringList{"installer"} + arguments); }

    SampleParser parser;
    TempTree files;
};

struct ParseCase {
    const char* title;
    QStringList arguments;
    bool parsed;
    QMap<QString, QString> parameters;
    Pairs additional;
    QList<QString> incorrect;
    QString logged; // a line the parse must log, if any
};

TEST_F(CommandLineParserTest, CommandLinesGiveTheirOptionsPairsAndUnknownNames)
{
    const ParseCase cases[] = {
        {"program only", {}, true, {}, {}, {}, "CommandLineParser: all arguments parsed"},
        {"value after blank", {"--log-dir", "/tmp/x"}, true, {{"log-dir", "/tmp/x"}}, {}, {}, ""},
        {"value after equals", {"--log-dir=/tmp/x"}, true, {{"log-dir", "/tmp/x"}}, {}, {}, ""},
        {"name lower-cased, value kept",
         {"--LOG-DIR=/Tmp/X"},
         true,
         {{"log-dir", "/Tmp/X"}},
         {},
         {},
         "CommandLineParserBase: Parsed option 'log-dir' with value '/Tmp/X'"},
        {"value holding equals", {"--proxy=a=b=c"}, true, {{"proxy", "a=b=c"}}, {}, {}, ""},
        {"short flag", {"-h"}, true, {{"help", ""}}, {}, {}, ""},
        {"short flag in capitals", {"-H", "-S"}, true, {{"help", ""}, {"silent", ""}}, {}, {}, ""},
        {"short form with value", {"-p=A=1"}, true, {}, {{"A", "1"}}, {}, ""},
        {"flag given a value",
         {"--help", "extra"},
         false,
         {},
         {},
         {},
         "CommandLineParserBase: Option '--help' should not have value, but was used with value 'extra'."},
        {"flag given an empty value",
         {"--help="},
         false,
         {},
         {},
         {},
         "CommandLineParserBase: Option '--help' should not have value, but was used with value ''."},
        {"value option followed by an option",
         {"--log-dir", "--silent"},
         false,
         {},
         {},
         {},
         "CommandLineParserBase: Option '--log-dir' should have value, but was used without it."},
        {"value option at the end",
         {"--silent", "--log-dir"},
         false,
         {{"silent", ""}},
         {},
         {},
         "CommandLineParserBase: Option '--log-dir' should have value, but was used without it."},
        {"empty value", {"--log-dir="}, true, {{"log-dir", ""}}, {}, {}, ""},
        {"dash value needs equals", {"--log-dir", "-x"}, false, {}, {}, {}, ""},
        {"dash value with equals", {"--log-dir=-x"}, true, {{"log-dir", "-x"}}, {}, {}, ""},
        {"unknown flag",
         {"--unknown"},
         true,
         {},
         {},
         {"--unknown"},
         "CommandLineParserBase: Ignored unknown option '--unknown' without value."},
        {"unknown with value",
         {"--unknown", "value"},
         true,
         {},
         {},
         {"--unknown"},
         "CommandLineParserBase: Ignored unknown option '--unknown' with value 'value'."},
        {"unknown noted once, lower-cased",
         {"--Unknown", "--unknown", "--silent"},
         true,
         {{"silent", ""}},
         {},
         {"--unknown"},
         ""},
        {"words without dashes",
         {"install", "foo"},
         true,
         {},
         {},
         {"install"},
         "CommandLineParserBase: Invalid option 'install'"},
        {"invalid short forms",
         {"-xy", "-", "-q"},
         true,
         {},
         {},
         {"-xy", "-", "-q"},
         "CommandLineParserBase: Invalid option '-xy'"},
        {"lone dashes", {"--"}, true, {}, {}, {"--"}, "CommandLineParserBase: Invalid option '--'"},
        {"bare value",
         {"=abc"},
         true,
         {},
         {},
         {""},
         "CommandLineParserBase: Ignored unknown option '' with value 'abc'."},
        {"lone dashes take the next word", {"--", "=abc"}, true, {}, {}, {"--"}, ""},
        {"properties in every form",
         {"--property", "A=1", "-p", "B=2", "--property=A=3"},
         true,
         {},
         {{"A", "3"}, {"A", "1"}, {"B", "2"}},
         {},
         "CommandLineParser: Parsed additional parameter 'B' with value '2'"},
        {"property name trimmed, value not", {"--property", " A = 1"}, true, {}, {{"A", " 1"}}, {}, ""},
        {"property names keep their case", {"-p", "Name=x"}, true, {}, {{"Name", "x"}}, {}, ""},
        {"property without delimiter",
         {"--property", "x"},
         false,
         {},
         {},
         {},
         "CommandLineParser: No delimiter found for additional parameter value 'x'"},
        {"property without name",
         {"--property", "=x"},
         false,
         {},
         {},
         {},
         "CommandLineParser: No parameter name found for additional parameter value '=x'"},
        {"property with blank name",
         {"--property", " =x"},
         false,
         {},
         {},
         {},
         "CommandLineParser: Empty parameter name given for additional parameter value ' =x'"},
        {"property used as a flag", {"--property"}, false, {}, {}, {}, ""},
        {"pair without the option", {"FOO=bar"}, true, {}, {}, {"foo"}, ""},
        {"last value wins", {"--log-dir", "a", "--log-dir=b"}, true, {{"log-dir", "b"}}, {}, {}, ""},
        {"failure keeps what came before",
         {"--log-dir", "a", "--help", "x", "--silent"},
         false,
         {{"log-dir", "a"}},
         {},
         {},
         ""},
        {"flag option spelt in the base",
         {"--admin", "--ignore-errors"},
         true,
         {{"admin", ""}, {"ignore-errors", ""}},
         {},
         {},
         ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Parse(c.arguments), c.parsed);
        EXPECT_EQ(parser.GetParameters(), c.parameters);
        EXPECT_EQ(PairsOf(parser.GetAdditionalParameters()), c.additional);
        EXPECT_EQ(parser.GetIncorrectOptionsList(), c.incorrect);
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(Logged().contains(c.logged)) << Logged().join('\n').toStdString();
        }
    }
}

TEST_F(CommandLineParserTest, QueriesDistinguishAbsentFlagsAndEmptyValues)
{
    ASSERT_TRUE(Parse({"--log-dir=", "-s", "-p", "A=1"}));
    EXPECT_TRUE(parser.IsSet("log-dir"));
    EXPECT_EQ(parser.GetValue("log-dir"), "");
    EXPECT_TRUE(parser.IsSet("silent"));
    EXPECT_FALSE(parser.IsSet("proxy"));
    EXPECT_TRUE(parser.IsSet("property"));
    EXPECT_EQ(parser.GetValue("property"), "");
    EXPECT_FALSE(parser.GetParameters().contains("property"));

    ASSERT_TRUE(Parse({}));
    EXPECT_FALSE(parser.IsSet("log-dir"));
    EXPECT_FALSE(parser.IsSet("property"));
}

TEST_F(CommandLineParserTest, EmptyArgumentListHasNoProgram)
{
    EXPECT_FALSE(parser.Parse({}));
    EXPECT_TRUE(Logged().contains("CommandLineParser: No application name given"));
}

TEST_F(CommandLineParserTest, ArgumentLineReachesTheUserLogsWithPasswordsMasked)
{
    ASSERT_TRUE(Parse({"--proxy", "http://admin:s3cret@proxy.example:8080", "-p", "URL=ftp://me:pw@host"}));

    EXPECT_EQ(parser.GetValue("proxy"), "http://admin:s3cret@proxy.example:8080");
    EXPECT_EQ(parser.GetAdditionalParameters().value("URL"), "ftp://me:pw@host");
    const QString line = "installer is run with arguments: --proxy http://admin:***@proxy.example:8080 -p "
                         "URL=ftp://me:***@host";
    EXPECT_EQ(Log::GetUserCommonInfo().last(), line);
    const QStringList logged = Logged();
    EXPECT_TRUE(logged.contains(line));
    EXPECT_TRUE(logged.contains(
        "CommandLineParserBase: Parsed option 'proxy' with value 'http://admin:***@proxy.example:8080'"));
    EXPECT_FALSE(logged.join('\n').contains("s3cret"));
    EXPECT_FALSE(logged.join('\n').contains(":pw@"));
}

TEST_F(CommandLineParserTest, UnknownOptionWithCredentialsIsLoggedMasked)
{
    ASSERT_TRUE(Parse({"--proxi=user:hunter2@host", "user:hunter2@host"}));
    EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--proxi", "user:hunter2@host"}));
    EXPECT_FALSE(Logged().join('\n').contains("hunter2"));
}

TEST_F(CommandLineParserTest, OptionFileIsAppliedAfterTheCommandLine)
{
    const QString file = files.WriteFile("options.ini", "log-dir=/from/file\n"
                                                        "silent=\n"
                                                        "property=A=1\n"
                                                        "p=B=2\n"
                                                        "proxy=h:1,2\n");
    ASSERT_TRUE(Parse({"--log-dir", "/from/command/line", "--config", file, "-p", "A=0"}));

    EXPECT_EQ(
        parser.GetParameters(),
        (QMap<QString, QString>{{"log-dir", "/from/file"}, {"silent", ""}, {"config", file}, {"proxy", "h:1,2"}}));
    EXPECT_EQ(parser.GetAdditionalParameters().values("A"), QList<QString>({"1", "0"}));
    EXPECT_EQ(parser.GetAdditionalParameters().values("B"), QList<QString>({"2"}));
    EXPECT_TRUE(parser.GetIncorrectOptionsList().isEmpty());
}

// What a line of an option file gives, or which line of it refuses the
// file and why. A value loses the blanks right after "=" and at the line's
// end and is otherwise taken as written: what an INI reader would make of it
// (a comment, a list, a quoted or encoded value) is not done. Names fold case
// as on the command line. A refused line is named by its number, never shown
// (it may hold a password).
TEST_F(CommandLineParserTest, OptionFileLinesAndTheirValues)
{
    using Key = const char*;
    const struct {
        const char* name;
        QByteArray text;
        QString value; // of log-dir, when the file is read
        Key refusal;   // else: the key of the reason
        int line;
    } cases[] = {
        {"semicolon", "log-dir=/x/in;st", "/x/in;st", nullptr, 0},
        {"comma", "log-dir=/x/in,st", "/x/in,st", nullptr, 0},
        {"hash", "log-dir=/x/in #st", "/x/in #st", nullptr, 0},
        {"quotes", "log-dir=\"/x/in\"", "\"/x/in\"", nullptr, 0},
        {"variant", "log-dir=@Variant(\\0\\0\\0\\x7f)", "@Variant(\\0\\0\\0\\x7f)", nullptr, 0},
        {"backslash", "log-dir=C:\\x\\y", "C:\\x\\y", nullptr, 0},
        {"percent", "log-dir=/x/%41", "/x/%41", nullptr, 0},
        {"further_equals", "log-dir=/x=y", "/x=y", nullptr, 0},
        {"blanks_around_the_equals", "log-dir = /abs/x", "/abs/x", nullptr, 0},
        {"blanks_and_tabs_at_the_ends", "log-dir=\t /x y \t", "/x y", nullptr, 0},
        {"blanks_inside_kept", "log-dir=/a  b", "/a  b", nullptr, 0},
        {"capitals", "LOG-Dir=/x", "/x", nullptr, 0},
        {"blanks_around_the_name", "  log-dir  =/x", "/x", nullptr, 0},
        {"crlf", "silent=\r\nlog-dir=/x\r", "/x", nullptr, 0},
        {"byte_order_mark", "\xEF\xBB\xBFlog-dir=/x", "/x", nullptr, 0},
        {"utf8", "log-dir=/\xc3\xa9t\xc3\xa9", QString::fromUtf8("/\xc3\xa9t\xc3\xa9"), nullptr, 0},
        {"section", "silent=\n[extra]\nproxy=host", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 5},
        {"section_first", "[general]\nsilent=", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 4},
        {"unknown_name", "silent=\nquiet=", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 5},
        {"unknown_short_name", "q=1", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 4},
        {"no_name", "=value", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 4},
        {"empty_value", "\nproxy=  ", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 5},
        {"flag_with_value", "silent=yes", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 4},
        {"secret_not_shown", "prox=user:secret@host", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLine, 4},
        {"not_utf8", "proxy=h\nlog-dir=/x\xff\xfe", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLineNotUtf8, 5},
        {"not_utf8_comment", "# caf\xe9\nproxy=h", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLineNotUtf8, 4},
        {"nul", QByteArray("proxy=h\nlog-dir=/x\0y", 20), {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLineNul, 5},
        {"nested_config", "proxy=h\nconfig=/other.ini", {}, UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLineOptionFile, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = files.WriteFile("options.ini", "# a comment\n\n  ; another\n" + c.text + "\n");
        const bool parsed = Parse({"--config", file});
        if (c.refusal == nullptr) {
            ASSERT_TRUE(parsed) << parser.GetParseError().toStdString();
            EXPECT_EQ(parser.GetValue("log-dir"), c.value);
            continue;
        }
        EXPECT_FALSE(parsed);
        QString expected = QString(c.refusal).arg(QString::number(c.line), file);
        if (c.refusal == UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileLineOptionFile) {
            expected = expected.arg("config");
        }
        EXPECT_EQ(parser.GetParseError(), expected);
        EXPECT_FALSE(parser.GetParseError().contains("secret"));
        EXPECT_FALSE(Logged().join('\n').contains("secret"));
    }
}

// The file itself: missing, unreadable, a second one, larger than an option
// file can be. Each refuses the command line, naming the file or the option;
// the command line before it is applied.
TEST_F(CommandLineParserTest, OptionFilesThatAreNotRead)
{
    const QString missing = files.Join("missing.ini");
    EXPECT_FALSE(Parse({"--silent", "--config", missing}));
    EXPECT_EQ(parser.GetParseError(),
              QString(UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileMissing).arg(missing, "config"));
    EXPECT_TRUE(parser.IsSet("silent")) << "the command line is applied first";

    EXPECT_FALSE(Parse({"--config", files.Path()}));
    EXPECT_EQ(parser.GetParseError(),
              QString(UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileUnreadable).arg(files.Path()));

    const QString first = files.WriteFile("first.ini", "proxy=host\n");
    const QString second = files.WriteFile("second.ini", "silent=\n");
    for (const QStringList& twice : {QStringList{"--config", first, "--config", second},
                                     QStringList{"--config=" + first, "--CONFIG", first}}) {
        EXPECT_FALSE(Parse(twice)) << twice.join(' ').toStdString();
        EXPECT_EQ(parser.GetParseError(),
                  QString(UserVisibleStringsBase::CommandLineErrorStepParsingSecondOptionFile).arg("--config"));
        EXPECT_FALSE(parser.IsSet("silent"));
        EXPECT_FALSE(parser.IsSet("proxy"));
    }

    const QByteArray line = "# " + QByteArray(1022, 'x') + "\n";
    QByteArray atLimit;
    while (atLimit.size() < kMaxOptionFileSize) {
        atLimit += line;
    }
    atLimit.truncate(kMaxOptionFileSize - 8);
    atLimit += "\nsilent=";
    ASSERT_EQ(atLimit.size(), kMaxOptionFileSize);
    EXPECT_TRUE(Parse({"--config", files.WriteFile("limit.ini", atLimit)})) << parser.GetParseError().toStdString();
    EXPECT_TRUE(parser.IsSet("silent"));
    const QString large = files.WriteFile("large.ini", atLimit + "\n");
    EXPECT_FALSE(Parse({"--config", large}));
    EXPECT_EQ(parser.GetParseError(), QString(UserVisibleStringsBase::CommandLineErrorStepParsingOptionFileTooLarge)
                                          .arg(large, QString::number(kMaxOptionFileSize)));
}

// Arguments of main that are not valid UTF-8 refuse the command line, naming
// their option: a value would otherwise be rewritten.
TEST_F(CommandLineParserTest, ArgumentsThatAreNotUtf8AreRefusedByTheirOption)
{
    const struct {
        std::vector<const char*> arguments;
        QString named;
    } cases[] = {
        {{"installer", "--log-dir", "/x\xff"}, "--log-dir"},
        {{"installer", "--log-dir=/x\xc3"}, "--log-dir"},
        {{"installer", "--proxy=user:secret@\xff"}, "--proxy"},
        {{"installer", "--\xffsilent"}, "argument 1"},
        {{"installer", "-s", "\xe9t\xe9"}, "-s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        EXPECT_FALSE(parser.Parse(static_cast<int>(c.arguments.size()), c.arguments.data()));
        EXPECT_EQ(parser.GetParseError(),
                  QString(UserVisibleStringsBase::CommandLineErrorStepParsingNotUtf8).arg(c.named));
        EXPECT_TRUE(parser.GetParameters().isEmpty());
    }
    const std::vector<const char*> valid{"installer", "--log-dir", "/\xc3\xa9t\xc3\xa9"};
    ASSERT_TRUE(parser.Parse(static_cast<int>(valid.size()), valid.data()));
    EXPECT_EQ(parser.GetValue("log-dir"), QString::fromUtf8("/\xc3\xa9t\xc3\xa9"));
}

TEST_F(CommandLineParserTest, UnknownOptionsAreListedOnceInTheirOrderForEachParse)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Parse({"--nope", "--nope=again", "--other"}));
        EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--nope", "--other"}));
    }
}

// The reason of a refused command line names the option as it was written,
// so the user can find it; a later good parse clears it.
TEST_F(CommandLineParserTest, ARefusedCommandLineNamesTheOptionThatWasWrong)
{
    const struct {
        QStringList arguments;
        const char* key;
        QString name;
    } cases[] = {
        {{"--proxy"}, UserVisibleStringsBase::CommandLineErrorStepParsingMissingValue, "--proxy"},
        {{"--PROXY", "-s"}, UserVisibleStringsBase::CommandLineErrorStepParsingMissingValue, "--proxy"},
        {{"-s=yes"}, UserVisibleStringsBase::CommandLineErrorStepParsingUnexpectedValue, "-s"},
        {{"--silent", "now"}, UserVisibleStringsBase::CommandLineErrorStepParsingUnexpectedValue, "--silent"},
        {{"--property", "=1"}, UserVisibleStringsBase::CommandLineErrorStepParsingInvalidProperty, "--property"},
        {{"-p", "NAME"}, UserVisibleStringsBase::CommandLineErrorStepParsingInvalidProperty, "-p"},
        {{"--proxy=user:secret@host", "--silent=1"},
         UserVisibleStringsBase::CommandLineErrorStepParsingUnexpectedValue,
         "--silent"},
    };
    for (const auto& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_FALSE(Parse(c.arguments)) << what;
        EXPECT_EQ(parser.GetParseError(), QString(c.key).arg(c.name)) << what;
        EXPECT_FALSE(parser.GetParseError().contains("secret")) << what;
    }
    ASSERT_TRUE(Parse({"--silent"}));
    EXPECT_EQ(parser.GetParseError(), QString());
}

TEST_F(CommandLineParserTest, BadKeyInAnOptionFileFailsTheParse)
{
    const QString file = files.WriteFile("options.ini", "help=yes\n");
    EXPECT_FALSE(Parse({"--silent", "--config", file}));
    EXPECT_TRUE(parser.IsSet("silent"));
}

TEST_F(CommandLineParserTest, RelativeOptionFileCountsFromTheWorkingDirectory)
{
    files.WriteFile("relative.ini", "silent=\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files.Path()));
    const bool parsed = Parse({"--config", "relative.ini"});
    QDir::setCurrent(previous);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(parser.IsSet("silent"));
}

TEST_F(CommandLineParserTest, ValidatorsRunInOrderOnTheParsedOptions)
{
    auto required = [](const QString& name) { return CommandLineParameterValidator(name, {}, {}, {}); };
    parser.addParameterValidators({required("silent"), required("proxy")});
    ASSERT_TRUE(Parse({"-p", "silent=1"}));
    QString error;
    EXPECT_FALSE(parser.Validate(error)) << "validators see the options, not the pairs";
    EXPECT_EQ(error, "[CommandLineErrorStepValidationParameterMissed|Name[silent]]");

    ASSERT_TRUE(Parse({"--silent"}));
    EXPECT_FALSE(parser.Validate(error));
    EXPECT_EQ(error, "[CommandLineErrorStepValidationParameterMissed|Name[proxy]]");

    ASSERT_TRUE(Parse({"--silent", "--proxy", "h"}));
    EXPECT_TRUE(parser.Validate(error));
    EXPECT_TRUE(error.isEmpty());

    parser.removeAllParameterValidators();
    ASSERT_TRUE(Parse({}));
    EXPECT_TRUE(parser.Validate(error));
}

TEST_F(CommandLineParserTest, DuplicateNamesAreRefusedAndNothingIsRegistered)
{
    try {
        parser.addPropertyDefinition({nullptr, false, QChar(), "silent"});
        FAIL() << "no exception";
    } catch (const ArgumentException& exception) {
        EXPECT_EQ(exception.GetReason(), "Command line parser already have definition for property 'silent'");
    }
    try {
        parser.addPropertyDefinition({nullptr, false, QLatin1Char('s'), "quiet"});
        FAIL() << "no exception";
    } catch (const ArgumentException& exception) {
        EXPECT_EQ(exception.GetReason(), "Command line parser already have definition for property 's'");
    }
    ASSERT_TRUE(Parse({"--quiet"}));
    EXPECT_EQ(parser.GetIncorrectOptionsList(), QList<QString>({"--quiet"}));

    SampleParser withoutProperties(false);
    EXPECT_NO_THROW(withoutProperties.addPropertyDefinition({nullptr, false, QLatin1Char('q'), "quiet"}));
}

TEST_F(CommandLineParserTest, OnlyConfigNamesAnOptionFile)
{
    EXPECT_EQ(parser.GetPropertiesExtendedByFile(), QSet<QString>({"config"}));
}

QString Usage()
{
    return "[CommandLineHelpTextSectionUsage|ApplicationName[installer]]";
}

QString OptionsSection(const QStringList& lines)
{
    return QString("[CommandLineHelpTextSectionOptions|OptionsListing[%1]]").arg(lines.join('\n'));
}

TEST_F(CommandLineParserTest, HelpWithoutPropertiesHasTwoSectionsInNameOrder)
{
    const SampleParser plain(false);
    const QStringList lines{
        "    --config - [CommandLineHelpTextParamConfig]",
        "    -h, --help - [CommandLineHelpTextParamHelp]",
        "    --ignore-errors - [CommandLineHelpTextParamIgnoreErrors]",
        "    --log-dir - [CommandLineHelpTextParamLogDir]",
        "    --proxy - [CommandLineHelpTextParamProxy]",
        "    -s, --silent - [CommandLineHelpTextParamSilent]",
    };
    EXPECT_EQ(plain.GetHelpString("installer", false), Usage() + "\n\n" + OptionsSection(lines) + "\n");
}

TEST_F(CommandLineParserTest, HelpWithPropertiesAddsTheAdditionalAndIdeSections)
{
    parser.addSortedPropertyDefinitions(
        {parser.silent,
         {silentKey, true, QChar(), "not-registered"},
         {UserVisibleStringsBase::CommandLineHelpTextParamAdditional, true, QChar(), "property"}});
    const QStringList lines{
        "    -s, --silent - [CommandLineHelpTextParamSilent]",
        "    -p, --property - [CommandLineHelpTextParamAdditional]",
    };
    const QString expected = Usage() + "\n\n" + OptionsSection(lines) + "\n\n" +
                             "[CommandLineHelpTextSectionAdditionalParameters|ShortProperty[p]|LongProperty[property]]"
                             "\n\n[CommandLineHelpTextSectionIDEParametersHeader]\n\n[IDENameXcode]\n"
                             "[CommandLineHelpTextSectionIDEParametersXcode]\n";
    EXPECT_EQ(parser.GetHelpString("installer", true), expected);
}

TEST_F(CommandLineParserTest, SortedHelpWithoutThePropertyLineHasTwoSections)
{
    parser.addSortedPropertyDefinitions({parser.proxy});
    EXPECT_EQ(parser.GetHelpString("installer", true),
              Usage() + "\n\n" + OptionsSection({"    --proxy - [CommandLineHelpTextParamProxy]"}) + "\n");
}

TEST_F(CommandLineParserTest, ApplicationNameIsInsertedLiterally)
{
    const SampleParser plain(false);
    EXPECT_TRUE(plain.GetHelpString("odd %2 name", false)
                    .startsWith("[CommandLineHelpTextSectionUsage|ApplicationName[odd %2 name]]\n\n"));
}

} // namespace

} // namespace command_line_parser_test
