/*
 * Covers the conversion of installation conditions and their parts: supported operating systems,
 * IDEs and host architectures, and the expression of a detection or bare condition. Tables of
 * named cases drive parameterised tests, where Converted runs a converter against the expected
 * outcome and the value it yields is compared field by field. Lists of systems and IDEs are first
 * turned into strings, so a failure prints readable text. The last test feeds repeated entries
 * through the whole condition and reads the log for the warnings.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/actions/condition.h"
#include "datamodel/actions/installation_condition.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::HostArchitecture;
using DataModel::IDE;
using DataModel::PreRequisiteType;

// Each definition becomes its system name, a dash and its range, such as "Debian-" followed by the
// range text. List order is kept.
QStringList Definitions(const QList<DataModel::OperatingSystemDefinition>& definitions)
{
    QStringList texts;
    for (const auto& definition : definitions) {
        texts.append(definition.ToString());
    }
    return texts;
}

// Each IDE as its number, "@" and its range.
QStringList Ides(const QList<DataModel::SupportedIDE>& ides)
{
    // The entries stay in list order, so comparing the texts also checks the order of the IDEs.
    QStringList texts;
    for (const auto& ide : ides) {
        texts.append(QString::number(DataModel::ValueOf(ide.GetIDE())) + "@" + ide.GetVersion().ToString());
    }
    return texts;
}

// Builds one expected entry in the form that Ides produces, so the two must change together.
// Without a range it stands for any version, which is what an IDE without a version key gets.
QString Ide(IDE ide, const QString& range = "")
{
    return QString::number(DataModel::ValueOf(ide)) + "@" + RangeText(range);
}

// One text and the condition expected from it. The defaults describe the result of an empty
// object, so a row names only the fields its text affects. The rows use designated initialisers,
// which must follow the order of declaration, so moving a field here breaks them.
struct InstallationCase {
    const char* name;
    const char* json;
    // Nothing() means that no exception is expected. In rows that set an exception the fields
    // below are not looked at.
    Outcome outcome = Nothing();
    bool requireAdminRights = false;
    QString expression = "";
    // The severity when supportedOS, or the type inside it, is absent.
    PreRequisiteType osType = PreRequisiteType::warning;
    QStringList supported = {};
    QStringList unsupported = {};
    QStringList ides = {};
    QList<HostArchitecture> architectures = {};
};

class JsonObjectToInstallationConditionTest : public ::testing::TestWithParam<InstallationCase> {};

TEST_P(JsonObjectToInstallationConditionTest, Converts)
{
    const InstallationCase& c = GetParam();
    const auto condition = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToInstallationCondition);
    // A refused conversion leaves no value to inspect; its outcome was already passed to Converted
    // above.
    if (!condition) {
        return;
    }
    EXPECT_EQ(condition->GetRequireAdminRights(), c.requireAdminRights);
    EXPECT_EQ(condition->GetExpression(), c.expression);
    EXPECT_EQ(condition->GetSupportedOperatingSystem().GetType(), c.osType);
    EXPECT_EQ(Definitions(condition->GetSupportedOperatingSystem().GetSupportedOperatingSystems()), c.supported);
    EXPECT_EQ(Definitions(condition->GetSupportedOperatingSystem().GetUnSupportedOperatingSystems()), c.unsupported);
    // Compared as lists, so the IDEs must come out in the order of the array.
    EXPECT_EQ(Ides(condition->GetSupportedIDEs()), c.ides);
    EXPECT_EQ(condition->GetSupportedHostArchitectures(), c.architectures);
}

// EveryKey also shows that the expression is stored unparsed, with its dangling "&&", that an
// "expression" nested under an unknown key is ignored, and that macOS "[10.16]" is read as
// "[11.0]". IDEs and operating systems may be given as one object instead of an array, but
// supportedHostArchitecture must be an array. Architecture names are case-sensitive, so "X64" is
// refused, whereas IDE names such as "Eclipse-CDT" match in any case. An empty architecture array
// gives the same result as no key.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToInstallationConditionTest,
    ::testing::Values(
        InstallationCase{.name = "EmptyObject", .json = "{}"},
        InstallationCase{.name = "EveryKey",
                         .json = R"j({"requireAdminRights": true, "expression": "[OsVersion] >= '12' &&",
                        "supportedOS": {"type": "CRITICAL", "supported": [{"type": "macos", "version": "[10.15,)"}],
                                        "unsupported": {"type": "macos", "version": "[10.16]"}},
                        "supportedIDE": {"type": "VisualStudio2019"},
                        "supportedHostArchitecture": ["x64", "x86"], "other": {"expression": "x"}})j",
                         .requireAdminRights = true,
                         .expression = "[OsVersion] >= '12' &&",
                         .osType = PreRequisiteType::critical,
                         .supported = {"macOS-" + RangeText("[10.15,)")},
                         .unsupported = {"macOS-" + RangeText("[11.0]")},
                         .ides = {Ide(IDE::vs2019)},
                         .architectures = {HostArchitecture::x64, HostArchitecture::x86}},
        InstallationCase{.name = "IdesInArrayOrder",
                         .json = R"j({"supportedIDE": [{"type": "Eclipse-CDT", "version": "[4.20,)"},
                                                      {"type": "xcode"}, {"type": "vs2022"}]})j",
                         .ides = {Ide(IDE::eclipse, "[4.20,)"), Ide(IDE::xcode), Ide(IDE::vs2022)}},
        InstallationCase{.name = "RepeatedArchitectureKeptOnce",
                         .json = R"j({"supportedHostArchitecture": ["x64", "x64"]})j",
                         .architectures = {HostArchitecture::x64}},
        InstallationCase{.name = "EmptyArchitectureArray", .json = R"j({"supportedHostArchitecture": []})j"},
        InstallationCase{.name = "ArchitectureInCapitals",
                         .json = R"j({"supportedHostArchitecture": ["x86", "X64"]})j",
                         .outcome = Thrown<ManifestSchemaException>("Unknown Host Architecture!")},
        InstallationCase{.name = "ArchitectureAsAString",
                         .json = R"j({"supportedHostArchitecture": "x64"})j",
                         .outcome = Thrown<LogicErrorException>("JSON value 'supportedHostArchitecture' is not array")},
        InstallationCase{.name = "ArchitectureAsAnObject",
                         .json = R"j({"supportedHostArchitecture": {"x64": true}})j",
                         .outcome = Thrown<LogicErrorException>("JSON value 'supportedHostArchitecture' is not array")},
        InstallationCase{.name = "ArchitectureAsANumber",
                         .json = R"j({"supportedHostArchitecture": [64]})j",
                         .outcome = Thrown<LogicErrorException>("JSON value '' is not string")},
        InstallationCase{.name = "UnknownIde",
                         .json = R"j({"supportedIDE": [{"type": "xcode"}, {"type": "vs2012"}]})j",
                         .outcome = Thrown<LogicErrorException>("Incorrect IDE: vs2012")},
        InstallationCase{.name = "IdeWithoutType",
                         .json = R"j({"supportedIDE": {"version": "[1.0]"}})j",
                         .outcome = Thrown<ManifestSchemaException>(MissingField("type"))},
        InstallationCase{.name = "SupportedOSAsAnArray",
                         .json = R"j({"supportedOS": [{"type": "critical"}]})j",
                         .outcome = Thrown<LogicErrorException>("JSON value 'supportedOS' is not object")},
        InstallationCase{.name = "AdminRightsAsAString",
                         .json = R"j({"requireAdminRights": "true"})j",
                         .outcome = Thrown<LogicErrorException>("JSON value 'requireAdminRights' is not bool")},
        InstallationCase{.name = "ExpressionAsANumber",
                         .json = R"j({"expression": 1})j",
                         .outcome = Thrown<LogicErrorException>("JSON value 'expression' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// Works like InstallationCase, but for the supportedOS block alone, so its defaults are again
// those of an empty object.
struct SupportedOSCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    PreRequisiteType type = PreRequisiteType::warning;
    QStringList supported = {};
    QStringList unsupported = {};
};

class JsonObjectToSupportedOperatingSystemTest : public ::testing::TestWithParam<SupportedOSCase> {};

// Calls the block's converter directly, so the cases can vary the type and the two lists without a
// whole condition around them.
TEST_P(JsonObjectToSupportedOperatingSystemTest, Converts)
{
    const SupportedOSCase& c = GetParam();
    const auto supported = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToSupportedOperatingSystem);
    if (!supported) {
        return;
    }
    EXPECT_EQ(supported->GetType(), c.type);
    // Each list is checked in every case that converts, so an entry that lands in the wrong one
    // fails twice.
    EXPECT_EQ(Definitions(supported->GetSupportedOperatingSystems()), c.supported);
    EXPECT_EQ(Definitions(supported->GetUnSupportedOperatingSystems()), c.unsupported);
}

// The type is lower-cased before it is matched, and "critical-retry" counts as critical. An
// unknown word such as "fatal" is not an error and leaves the default warning, but a type that is
// not a string is refused. The renumbering of macOS 10.16 applies to the end of a range too:
// "[10.15,10.16]" becomes "[10.15,11.0]". The same system may stand in both lists, since repeats
// are looked for within each list and not across them.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToSupportedOperatingSystemTest,
    ::testing::Values(
        SupportedOSCase{.name = "EmptyObject", .json = "{}"},
        SupportedOSCase{
            .name = "TypeIsLowerCased", .json = R"j({"type": "CRITICAL"})j", .type = PreRequisiteType::critical},
        SupportedOSCase{.name = "RetryTypesFoldIntoTheirSeverity",
                        .json = R"j({"type": "critical-retry"})j",
                        .type = PreRequisiteType::critical},
        SupportedOSCase{.name = "UnknownTypeKeepsWarning", .json = R"j({"type": "fatal"})j"},
        SupportedOSCase{.name = "BothLists",
                        .json = R"j({"supported": [{"type": "macos", "version": "[12.0,)"}, {"type": "ubuntu"}],
                                    "unsupported": {"type": "MacOS", "version": "[10.15,10.16]"}})j",
                        .supported = {"macOS-" + RangeText("[12.0,)"), "Ubuntu-" + RangeText("")},
                        .unsupported = {"macOS-" + RangeText("[10.15,11.0]")}},
        SupportedOSCase{.name = "ListsAreIndependent",
                        .json = R"j({"supported": {"type": "debian"}, "unsupported": {"type": "debian"}})j",
                        .supported = {"Debian-" + RangeText("")},
                        .unsupported = {"Debian-" + RangeText("")}},
        SupportedOSCase{.name = "DefinitionWithoutType",
                        .json = R"j({"unsupported": [{"version": "[1.0]"}]})j",
                        .outcome = Thrown<ManifestSchemaException>(MissingField("type"))},
        SupportedOSCase{.name = "DefinitionAsANumber",
                        .json = R"j({"supported": [{"type": "debian"}, 5]})j",
                        .outcome = Thrown<LogicErrorException>("JSON value '' is not object")},
        SupportedOSCase{.name = "TypeAsANumber",
                        .json = R"j({"type": 0})j",
                        .outcome = Thrown<LogicErrorException>("JSON value 'type' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdeCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    // The expected entry as Ide() writes it. It stays empty in the rows that expect an exception,
    // where it is not compared.
    QString ide = "";
};

class JsonObjectToSupportedIDETest : public ::testing::TestWithParam<IdeCase> {};

TEST_P(JsonObjectToSupportedIDETest, Converts)
{
    const IdeCase& c = GetParam();
    const auto ide = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToSupportedIDE);
    if (ide) {
        // The single IDE is wrapped in a list so that the text comes from the same helper as in
        // the installation cases.
        EXPECT_EQ(Ides({*ide}), QStringList{c.ide});
    }
}

// Visual Studio has a long and a short name for a release, as in "VisualStudio2019" and "vs2022",
// and case does not matter. The name has to match whole: "vs2019 " with a trailing space is
// refused, and the message quotes it with the space. Eclipse is looser, since "Eclipse-CDT" is
// accepted as Eclipse. A bare number such as "15" is not a range, so the version needs its
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToSupportedIDETest,
    ::testing::Values(
        IdeCase{.name = "LongVisualStudioName", .json = R"j({"type": "VisualStudio2019"})j", .ide = Ide(IDE::vs2019)},
        IdeCase{.name = "ShortVisualStudioName",
                .json = R"j({"type": "vs2022", "version": "[17.0,18.0)"})j",
                .ide = Ide(IDE::vs2022, "[17.0,18.0)")},
        IdeCase{.name = "OldestVisualStudio", .json = R"j({"type": "visualstudio2010"})j", .ide = Ide(IDE::vs2010)},
        IdeCase{.name = "AnyEclipseFlavour", .json = R"j({"type": "Eclipse-CDT"})j", .ide = Ide(IDE::eclipse)},
        IdeCase{
            .name = "Xcode", .json = R"j({"type": "XCODE", "version": "[14.0,)"})j", .ide = Ide(IDE::xcode, "[14.0,)")},
        IdeCase{.name = "UnknownVisualStudio",
                .json = R"j({"type": "vs2012"})j",
                .outcome = Thrown<LogicErrorException>("Incorrect IDE: vs2012")},
        IdeCase{.name = "NameMustBeWhole",
                .json = R"j({"type": "vs2019 "})j",
                .outcome = Thrown<LogicErrorException>("Incorrect IDE: vs2019 ")},
        IdeCase{.name = "MissingTypeWithAVersion",
                .json = R"j({"version": "[1.0]"})j",
                .outcome = Thrown<ManifestSchemaException>(MissingField("type"))},
        IdeCase{.name = "BadRange",
                .json = R"j({"type": "xcode", "version": "15"})j",
                .outcome = Thrown<LogicErrorException>("Incorrect version range format: 15")},
        IdeCase{.name = "TypeAsABoolean",
                .json = R"j({"type": true})j",
                .outcome = Thrown<LogicErrorException>("JSON value 'type' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// The detection and the bare condition read the same single key.
TEST(ExpressionConditionTest, ExpressionIsRequiredAndKeptVerbatim)
{
    // The lambdas reduce both converters to one signature that returns just the expression, so one
    // table can serve the two.
    const std::function<QString(const Core::Json::JsonObject&)> converters[] = {
        [](const Core::Json::JsonObject& json) {
            return ManifestLoader::JsonObjectToDetectionCondition(json).GetExpression();
        },
        [](const Core::Json::JsonObject& json) { return ManifestLoader::JsonObjectToCondition(json).GetExpression(); },
    };
    // The text is neither parsed nor checked: unbalanced parentheses and an empty string are both
    // accepted, as long as the key is there and holds a string. Keys are case-sensitive, so
    // "Expression" counts as missing.
    const struct {
        const char* json;
        QString expression;
        Outcome outcome;
    } cases[] = {
        {R"j({"expression": "[InstalledVersion] >= '2.0'"})j", "[InstalledVersion] >= '2.0'", Nothing()},
        {R"j({"expression": "((( not valid", "unknown": 1})j", "((( not valid", Nothing()},
        {R"j({"expression": ""})j", "", Nothing()},
        {R"j({"Expression": "x"})j", "", Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"j({"expression": false})j", "", Thrown<LogicErrorException>("JSON value 'expression' is not string")},
    };
    // Five cases run through two converters, ten rounds in all, so a rule that changes in only one
    // of them is noticed.
    for (const auto& convert : converters) {
        for (const auto& c : cases) {
            const Json json(c.json);
            // Declared anew in each round, so when the converter throws it is still empty, which
            // is what the refusing rows expect.
            QString expression;
            EXPECT_EQ(Attempt([&] { expression = convert(json.Object()); }), c.outcome) << c.json;
            EXPECT_EQ(expression, c.expression) << c.json;
        }
    }
}

class ConditionDuplicatesTest : public MainLogTest {};

// Repeats in any of the lists must not refuse the condition; the first entry stays and the others
// are dropped with a message.
TEST_F(ConditionDuplicatesTest, RepeatedEntriesAreKeptOnceWithAWarning)
{
    // Some repeats appear only after conversion: "xcode" and "Xcode" are one IDE, and the two
    // macOS ranges are written differently. The architecture x64 returns after x86, so the check
    // is not limited to neighbours.
    const Json json(R"j({"supportedHostArchitecture": ["x64", "x86", "x64"],
                        "supportedIDE": [{"type": "xcode", "version": "[14.0]"}, {"type": "Xcode", "version": "[14.0]"}],
                        "supportedOS": {"supported": [{"type": "debian"}, {"type": "debian"}],
                                        "unsupported": [{"type": "macos", "version": "[10.16]"},
                                                        {"type": "macos", "version": "[11.0]"}]}})j");
    const DataModel::InstallationCondition condition = ManifestLoader::JsonObjectToInstallationCondition(json.Object());
    // The third entry is dropped and the first x64 keeps its place ahead of x86.
    EXPECT_EQ(condition.GetSupportedHostArchitectures(),
              (QList<HostArchitecture>{HostArchitecture::x64, HostArchitecture::x86}));
    EXPECT_EQ(condition.GetSupportedIDEs().size(), 1);
    EXPECT_EQ(condition.GetSupportedOperatingSystem().GetSupportedOperatingSystems().size(), 1);
    // 10.16 is renumbered before the comparison, so it equals 11.0.
    EXPECT_EQ(condition.GetSupportedOperatingSystem().GetUnSupportedOperatingSystems().size(), 1);
    // The flush has to stay ahead of Logged(), since the checks below work on the one copy taken
    // here.
    Core::Log::FlushLogMessages();
    const QStringList logged = Logged();
    // contains() on a string list compares whole entries, so the full message must match, not just
    // a part of it. The architecture is written as a number here, not by its name. On failure the
    // joined log is printed to show what was there instead.
    EXPECT_TRUE(logged.contains("<InstallationCondition::PushBackSupportedHostArchitecture>. InstallationCondition "
                                "already has supportedHostArchitecture [1]"))
        << logged.join('\n').toStdString();
    // filter() matches any part of an entry, so this fixes only the source of the message and that
    // it came once, and leaves the rest of its text open.
    EXPECT_EQ(logged.filter("<InstallationCondition::PushBackSupportedIDE>").size(), 1);
    EXPECT_TRUE(logged.contains("<SupportedOS::PushBackSupportedOperatingSystem>. SupportedOperatingSystem already "
                                "has OperatingSystemDefinition [Debian-" +
                                RangeText("") + "] in supported list"));
    // The message quotes the range after renumbering, so it shows "[11.0]" although the first
    // entry was written as "[10.16]".
    EXPECT_TRUE(logged.contains("<SupportedOS::PushBackUnSupportedOperatingSystem>. SupportedOperatingSystem already "
                                "has OperatingSystemDefinition [macOS-" +
                                RangeText("[11.0]") + "] in unSupported list"));
}

} // namespace
