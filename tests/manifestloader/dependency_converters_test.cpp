/*
 * Checks three converters of ManifestLoader: for dependencies, for operating system definitions,
 * and for native deb and rpm dependencies. Each has a case struct, an empty parameterized fixture,
 * one test body and a list of named cases. The body hands the JSON, the expected outcome and the
 * converter to Converted, returns when that yields no object, and otherwise compares the fields
 * with the case. Supported systems of a native dependency follow the same rules as a definition
 * read on its own, so macOS renumbering shows up in both. The last test uses a log fixture because
 * it also checks a warning.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/dependencies/dependency.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/prerequisites/native_dependency.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::DependencyType;
using DataModel::OperatingSystem;
using DataModel::OperatingSystemType;

// One conversion, either to a value or to an error. The cases use designated initializers, which
// must follow the order of declaration, so moving a field here means reordering it in the cases as
// well. A field that a case leaves out keeps its default, and the defaults describe a dependency
// whose optional keys are absent.
struct DependencyCase {
    // Becomes the last part of the test name, so GoogleTest needs it to be unique in the list and
    // free of blanks and punctuation.
    const char* name;
    const char* json;
    // Nothing() means that no exception is expected. Cases that expect one leave out the fields
    // below, since the test returns before reading them.
    Outcome outcome = Nothing();
    // What the dependency holds when the conversion succeeds.
    QString id = "";
    QString version = "";
    // Required is what an absent type gives, and an unknown one too: "mandatory" raises no error
    // and stays required.
    DependencyType type = DependencyType::required;
    // Three states, not two: a manifest that says nothing about visibility is kept apart from one
    // that says true or false.
    qint32 visibility = DataModel::Dependency::visibilityNotGiven;
    QStringList tags = {};
    // In order: failure of the expression, of the installation condition, and of the installation
    // itself.
    std::array<bool, 3> ignored = {false, false, false};
    QString expression = "";
};

class JsonObjectToDependencyTest : public ::testing::TestWithParam<DependencyCase> {};

TEST_P(JsonObjectToDependencyTest, Converts)
{
    const DependencyCase& c = GetParam();
    // The expected outcome is checked in this call, so an expected exception leaves an empty
    // result and the test ends there without a failure.
    const auto dependency = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToDependency);
    if (!dependency) {
        return;
    }
    EXPECT_EQ(dependency->GetId(), c.id);
    // Both sides are compared as printed text. The expected range goes through RangeText, so a
    // case can use the notation of the manifest.
    EXPECT_EQ(dependency->GetVersion().ToString(), RangeText(c.version));
    EXPECT_EQ(dependency->GetType(), c.type);
    EXPECT_EQ(dependency->GetVisible(), c.visibility);
    // Tags are a list, not a set: pro given twice is expected twice. A single string counts as a
    // list of one, and an empty 'when' leaves no tags.
    EXPECT_EQ(dependency->GetWhen().GetProductTags(), c.tags);
    EXPECT_EQ(dependency->GetIgnoreExpressionFailure(), c.ignored[0]);
    EXPECT_EQ(dependency->GetIgnoreInstallationConditionFailure(), c.ignored[1]);
    EXPECT_EQ(dependency->GetIgnoreInstallationFailure(), c.ignored[2]);
    // The expression is kept as plain text. The one in EveryKey ends in && and is incomplete, yet
    // it converts without an error.
    EXPECT_EQ(dependency->GetExpression(), c.expression);
}

// Keys the converter does not know are passed over, both at the top level and inside 'when'.
// Versions must be ranges: [1.0] is accepted and a bare 1.0 is refused. One bad tag fails the
// whole dependency, so "lite edition" is an error although "pro" before it is valid. The number 7
// in the tag array is reported under an empty name, because array elements have no key. The lambda
// at the end takes the test name from the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToDependencyTest,
    ::testing::Values(
        DependencyCase{.name = "OnlyTheRequiredKeys",
                       .json = R"j({"id": "zolva.core", "version": "[1.0,2.0)"})j",
                       .id = "zolva.core",
                       .version = "[1.0,2.0)"},
        DependencyCase{.name = "EveryKey",
                       .json = R"j({"id": "zolva.core", "version": "[1.0]", "type": "recommended",
                                   "expression": "[Os] == 'mac' &&", "ignoreExpressionFailure": true,
                                   "ignoreInstallConditionFailure": false, "ignoreInstallFailure": true,
                                   "visible": false, "when": {"productTags": ["pro", "lite.2"], "other": 1},
                                   "unknown": [1, 2]})j",
                       .id = "zolva.core",
                       .version = "[1.0]",
                       .type = DependencyType::recommended,
                       .visibility = DataModel::Dependency::invisible,
                       .tags = {"pro", "lite.2"},
                       .ignored = {true, false, true},
                       .expression = "[Os] == 'mac' &&"},
        DependencyCase{.name = "TypeIsLowerCased",
                       .json = R"j({"id": "a", "version": "[1.0,)", "type": "Optional", "visible": true})j",
                       .id = "a",
                       .version = "[1.0,)",
                       .type = DependencyType::optional,
                       .visibility = DataModel::Dependency::visible},
        DependencyCase{.name = "UnknownTypeStaysRequired",
                       .json = R"j({"id": "a", "version": "(,3.0]", "type": "mandatory"})j",
                       .id = "a",
                       .version = "(,3.0]"},
        DependencyCase{.name = "OneTagAsAString",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": {"productTags": "pro"}})j",
                       .id = "a",
                       .version = "[1.0]",
                       .tags = {"pro"}},
        DependencyCase{.name = "RepeatedTagsAreKept",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": {"productTags": ["pro", "pro"]}})j",
                       .id = "a",
                       .version = "[1.0]",
                       .tags = {"pro", "pro"}},
        DependencyCase{.name = "EmptyWhen",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": {}})j",
                       .id = "a",
                       .version = "[1.0]"},
        DependencyCase{.name = "MissingId",
                       .json = R"j({"version": "[1.0]"})j",
                       .outcome = Thrown<ManifestSchemaException>(MissingField("id"))},
        DependencyCase{.name = "MissingVersion",
                       .json = R"j({"id": "a", "type": "optional"})j",
                       .outcome = Thrown<ManifestSchemaException>(MissingField("version"))},
        DependencyCase{.name = "BadId",
                       .json = R"j({"id": "zolva core", "version": "[1.0]"})j",
                       .outcome = Thrown<LogicErrorException>("Incorrect id format: zolva core")},
        DependencyCase{.name = "VersionWithoutBrackets",
                       .json = R"j({"id": "a", "version": "1.0"})j",
                       .outcome = Thrown<LogicErrorException>("Incorrect version range format: 1.0")},
        DependencyCase{.name = "BadTag",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": {"productTags": ["pro", "lite edition"]}})j",
                       .outcome = Thrown<LogicErrorException>("Incorrect productTag format: lite edition")},
        DependencyCase{.name = "WhenAsAString",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": "pro"})j",
                       .outcome = Thrown<LogicErrorException>("JSON value 'when' is not object")},
        DependencyCase{.name = "TagAsANumber",
                       .json = R"j({"id": "a", "version": "[1.0]", "when": {"productTags": [7]}})j",
                       .outcome = Thrown<LogicErrorException>("JSON value '' is not string")},
        DependencyCase{.name = "VisibleAsAString",
                       .json = R"j({"id": "a", "version": "[1.0]", "visible": "yes"})j",
                       .outcome = Thrown<LogicErrorException>("JSON value 'visible' is not bool")},
        DependencyCase{.name = "IdAsANumber",
                       .json = R"j({"id": 5, "version": "[1.0]"})j",
                       .outcome = Thrown<LogicErrorException>("JSON value 'id' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// One conversion of an operating system definition. The defaults are the unknown system and
// family, so a case that expects success has to state both.
struct DefinitionCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    OperatingSystem system = OperatingSystem::unknown;
    // Has no key of its own in the JSON but follows from the system: rockylinux and ubuntu give
    // Linux, windowsserver gives Windows, and macos gives macOS.
    OperatingSystemType family = OperatingSystemType::Unknown;
    QString version = "";
};

class JsonObjectToOperatingSystemDefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(JsonObjectToOperatingSystemDefinitionTest, Converts)
{
    const DefinitionCase& c = GetParam();
    const auto definition = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToOperatingSystemDefinition);
    if (!definition) {
        return;
    }
    EXPECT_EQ(definition->GetOperatingSystem(), c.system);
    EXPECT_EQ(definition->GetOperatingSystemType(), c.family);
    // For macOS this can differ from the range in the JSON, so a case states the range as it is
    // after renumbering.
    EXPECT_EQ(definition->GetVersion().ToString(), RangeText(c.version));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToOperatingSystemDefinitionTest,
    ::testing::Values(DefinitionCase{.name = "MixedCaseName",
                                     .json = R"j({"type": "MacOS"})j",
                                     .system = OperatingSystem::macos,
                                     .family = OperatingSystemType::macOS},
                      DefinitionCase{.name = "LinuxWithARange",
                                     .json = R"j({"type": "rockylinux", "version": "[8.0,10.0)"})j",
                                     .system = OperatingSystem::rockylinux,
                                     .family = OperatingSystemType::Linux,
                                     .version = "[8.0,10.0)"},
                      DefinitionCase{.name = "MacBoundsRenumbered",
                                     .json = R"j({"type": "macos", "version": "[10.15,10.17]"})j",
                                     .system = OperatingSystem::macos,
                                     .family = OperatingSystemType::macOS,
                                     .version = "[10.15,12.0]"},
                      DefinitionCase{.name = "MacRenumberingKeepsExclusiveBounds",
                                     .json = R"j({"type": "macos", "version": "(10.16,10.18)"})j",
                                     .system = OperatingSystem::macos,
                                     .family = OperatingSystemType::macOS,
                                     .version = "(11.0,13.0)"},
                      DefinitionCase{.name = "TypeIsReadBeforeVersionWhateverTheKeyOrder",
                                     .json = R"j({"version": "[10.16,)", "type": "macOS"})j",
                                     .system = OperatingSystem::macos,
                                     .family = OperatingSystemType::macOS,
                                     .version = "[11.0,)"},
                      DefinitionCase{.name = "OtherFamiliesKeepTheirNumbers",
                                     .json = R"j({"type": "ubuntu", "version": "[10.16,)"})j",
                                     .system = OperatingSystem::ubuntu,
                                     .family = OperatingSystemType::Linux,
                                     .version = "[10.16,)"},
                      DefinitionCase{.name = "WindowsFamily",
                                     .json = R"j({"type": "WindowsServer", "version": "[10.0]"})j",
                                     .system = OperatingSystem::windowsserver,
                                     .family = OperatingSystemType::Windows,
                                     .version = "[10.0]"},
                      DefinitionCase{.name = "UnknownSystem",
                                     .json = R"j({"type": "windows"})j",
                                     .outcome = Thrown<LogicErrorException>("Incorrect OS: windows")},
                      DefinitionCase{.name = "MissingType",
                                     .json = R"j({"version": "[1.0]"})j",
                                     .outcome = Thrown<ManifestSchemaException>(MissingField("type"))},
                      DefinitionCase{.name = "BadRange",
                                     .json = R"j({"type": "debian", "version": "12"})j",
                                     .outcome = Thrown<LogicErrorException>("Incorrect version range format: 12")},
                      DefinitionCase{.name = "TypeAsANumber",
                                     .json = R"j({"type": 1})j",
                                     .outcome = Thrown<LogicErrorException>("JSON value 'type' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// One conversion of a native dependency. No key is required, so the defaults are also the expected
// result for an empty object, as in the case NoKeys.
struct NativeCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    // Recommended, unlike the required default of an ordinary dependency. The type "optional" is
    // stored as recommended too, and an unknown type leaves the default in place.
    DependencyType type = DependencyType::recommended;
    // Deb and rpm names follow different rules: an underscore is refused in a deb name, but
    // openssl_libs+x is a valid rpm name.
    QString debName = "";
    QString debVersion = "";
    QString rpmName = "";
    QString rpmVersion = "";
    // ToString of every supported operating system, in order.
    QStringList systems = {};
};

class JsonObjectToNativeDependencyTest : public ::testing::TestWithParam<NativeCase> {};

TEST_P(JsonObjectToNativeDependencyTest, Converts)
{
    const NativeCase& c = GetParam();
    const auto dependency = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToNativeDependency);
    if (!dependency) {
        return;
    }
    EXPECT_EQ(dependency->GetType(), c.type);
    EXPECT_EQ(dependency->GetDebName(), c.debName);
    EXPECT_EQ(dependency->GetDebVersion().ToString(), RangeText(c.debVersion));
    EXPECT_EQ(dependency->GetRpmName(), c.rpmName);
    EXPECT_EQ(dependency->GetRpmVersion().ToString(), RangeText(c.rpmVersion));
    // Collected as text in list order, so a missing, extra or reordered system shows up in one
    // comparison.
    QStringList systems;
    for (const auto& definition : dependency->GetSupportedOperatingSystems()) {
        // The text joins a display name and the range with a hyphen. The name does not depend on
        // the spelling in the JSON: debian and Debian both give Debian.
        systems.append(definition.ToString());
    }
    EXPECT_EQ(systems, c.systems);
}

// 'supportedOS' takes an array or a single object, but not a bare string. Two debian entries with
// the ranges [11.0] and [12.0] both stay, because the range is part of what makes a definition
// distinct. An entry without a type fails the whole dependency even when the entry before it is
// valid. An absent range, as for fedora, is expected as RangeText("").
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToNativeDependencyTest,
    ::testing::Values(NativeCase{.name = "NoKeys", .json = "{}"},
                      NativeCase{.name = "EveryKey",
                                 .json = R"j({"type": "Required", "debName": "libssl3", "debVersion": "[3.0,)",
                               "rpmName": "openssl_libs+x", "rpmVersion": "[3.0.7]",
                               "supportedOS": [{"type": "ubuntu", "version": "[22.4,)"}, {"type": "fedora"}]})j",
                                 .type = DependencyType::required,
                                 .debName = "libssl3",
                                 .debVersion = "[3.0,)",
                                 .rpmName = "openssl_libs+x",
                                 .rpmVersion = "[3.0.7]",
                                 .systems = {"Ubuntu-" + RangeText("[22.4,)"), "Fedora-" + RangeText("")}},
                      NativeCase{.name = "OptionalIsStoredAsRecommended", .json = R"j({"type": "optional"})j"},
                      NativeCase{.name = "UnknownTypeKeepsRecommended", .json = R"j({"type": "mandatory"})j"},
                      NativeCase{.name = "OneSystemAsAnObject",
                                 .json = R"j({"supportedOS": {"type": "debian", "version": "[12.0]"}})j",
                                 .systems = {"Debian-" + RangeText("[12.0]")}},
                      NativeCase{.name = "SameSystemWithAnotherRangeIsKept",
                                 .json = R"j({"supportedOS": [{"type": "debian", "version": "[11.0]"},
                                               {"type": "Debian", "version": "[12.0]"}]})j",
                                 .systems = {"Debian-" + RangeText("[11.0]"), "Debian-" + RangeText("[12.0]")}},
                      NativeCase{.name = "MacRangesRenumbered",
                                 .json = R"j({"supportedOS": {"type": "macos", "version": "[10.16,)"}})j",
                                 .systems = {"macOS-" + RangeText("[11.0,)")}},
                      NativeCase{.name = "DebNameWithABlank",
                                 .json = R"j({"debName": "lib ssl"})j",
                                 .outcome = Thrown<LogicErrorException>("Incorrect DEB name format: lib ssl")},
                      NativeCase{.name = "DebNameWithAnUnderscore",
                                 .json = R"j({"debName": "lib_ssl"})j",
                                 .outcome = Thrown<LogicErrorException>("Incorrect DEB name format: lib_ssl")},
                      NativeCase{.name = "RpmNameWithASlash",
                                 .json = R"j({"rpmName": "openssl/libs"})j",
                                 .outcome = Thrown<LogicErrorException>("Incorrect RPM name format: openssl/libs")},
                      NativeCase{.name = "BadDebVersion",
                                 .json = R"j({"debVersion": "3.0"})j",
                                 .outcome = Thrown<LogicErrorException>("Incorrect version range format: 3.0")},
                      NativeCase{.name = "SystemWithoutType",
                                 .json = R"j({"supportedOS": [{"type": "ubuntu"}, {"version": "[1.0]"}]})j",
                                 .outcome = Thrown<ManifestSchemaException>(MissingField("type"))},
                      NativeCase{.name = "UnknownSystem",
                                 .json = R"j({"supportedOS": {"type": "beos"}})j",
                                 .outcome = Thrown<LogicErrorException>("Incorrect OS: beos")},
                      NativeCase{.name = "SystemAsAString",
                                 .json = R"j({"supportedOS": "ubuntu"})j",
                                 .outcome = Thrown<LogicErrorException>("JSON value 'supportedOS' is not object")},
                      NativeCase{.name = "RpmNameAsANumber",
                                 .json = R"j({"rpmName": 3})j",
                                 .outcome = Thrown<LogicErrorException>("JSON value 'rpmName' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

class NativeDependencySystemsTest : public MainLogTest {};

TEST_F(NativeDependencySystemsTest, ARepeatedSystemIsKeptOnceWithAWarning)
{
    // The third entry repeats the first in another spelling: Ubuntu matches ubuntu without regard
    // to case, and [22.4.0] is the same range as [22.4]. Three entries therefore leave two, and
    // macos in between shows that a repeat is found without being adjacent.
    const Json json(R"j({"supportedOS": [{"type": "ubuntu", "version": "[22.4]"}, {"type": "macos"},
                                        {"type": "Ubuntu", "version": "[22.4.0]"}]})j");
    const DataModel::NativeDependency dependency = ManifestLoader::JsonObjectToNativeDependency(json.Object());
    // An assertion, since the next two lines index the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(dependency.GetSupportedOperatingSystems().size(), 2);
    // The first occurrence keeps its place; the later one is dropped.
    EXPECT_EQ(dependency.GetSupportedOperatingSystems()[0].GetOperatingSystem(), OperatingSystem::ubuntu);
    EXPECT_EQ(dependency.GetSupportedOperatingSystems()[1].GetOperatingSystem(), OperatingSystem::macos);
    // The warning names the definition that was dropped.
    Core::Log::FlushLogMessages();
    // On a string list, contains matches whole entries, so the prefix, the wording and the range
    // have to agree exactly with the logged line.
    EXPECT_TRUE(Logged().contains("<NativeDependency::PushBackSupportedOperatingSystem>. NativeDependency already has "
                                  "OperatingSystemDefinition [Ubuntu-" +
                                  RangeText("[22.4.0]") + "] in supported list"))
        << Logged().join('\n').toStdString();
}

} // namespace
