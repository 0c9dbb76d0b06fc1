/*
 * Exercises the static functions of ManifestFieldBinding, which look up a key in a parsed JSON
 * object, convert its value and hand the result to a setter or adder given as a member pointer.
 * The last argument of the setter and list binders is the list of required keys. A typical test
 * parses a literal with Json, runs the binder inside Attempt, compares the Outcome with Nothing or
 * Thrown, and then reads the model object back to see what was stored before a failure.
 * ToDefinition and ToCondition are converters that call SetValue themselves, so errors from nested
 * objects travel the same way as errors from the outer one.
 */
#include "manifestloader/manifest_loader.h"

#include "core/json/json_value_base.h"
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/exit_codes.h"
#include "datamodel/dependencies/dependency.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/package_state.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/payload/msi_transform.h"
#include "datamodel/payload/payload.h"
#include "datamodel/platforms/supported_operating_system.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "tests/manifestloader/loader_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using Binding = ManifestFieldBinding;

// One JSON value read by each of the four typed getters; "-" where the
// getter refuses it.
struct GetterCase {
    // Raw JSON text placed after the key k, so a JSON string must carry its own quotes: "3" in
    // quotes is a string row, a bare 3 is a number row.
    const char* json;
    // Expected results are kept as text so that one comparison serves four result types. This
    // reserves "-" as the refusal mark, so no row can expect a string getter to return a lone
    // dash.
    const char* string;
    const char* boolean;
    const char* int32;
    const char* int64;
};

// Runs each JSON value through four getters, and each getter through SetValue into a real model
// field. No getter converts between types: the quoted "3" is refused by both integer getters, and
// the bare 3 by the string getter.
TEST(SetValueTest, TypedGettersAcceptExactlyTheirJsonType)
{
    // The numeric rows sit on the range limits. 2147483648 is one more than the largest 32-bit
    // integer, so GetInt refuses it while GetInt64 reads it; 9223372036854775808 is one more than
    // the largest 64-bit integer, so both refuse. 3.0 and 1e3 are refused too, although their
    // values are whole: the written form of the number matters.
    const GetterCase cases[] = {
        {R"("text")", "text", "-", "-", "-"},
        {R"("3")", "3", "-", "-", "-"},
        {R"("")", "", "-", "-", "-"},
        {"true", "-", "true", "-", "-"},
        {"false", "-", "false", "-", "-"},
        {"3", "-", "-", "3", "3"},
        {"-2147483648", "-", "-", "-2147483648", "-2147483648"},
        {"2147483648", "-", "-", "-", "2147483648"},
        {"3000000000", "-", "-", "-", "3000000000"},
        {"9223372036854775807", "-", "-", "-", "9223372036854775807"},
        {"9223372036854775808", "-", "-", "-", "-"},
        {"3.0", "-", "-", "-", "-"},
        {"1e3", "-", "-", "-", "-"},
        {"null", "-", "-", "-", "-"},
        {"[]", "-", "-", "-", "-"},
        {"{}", "-", "-", "-", "-"},
    };
    for (const GetterCase& c : cases) {
        const Json json(QString(R"({"k": %1})").arg(c.json));
        // The read runs inside Attempt, so a refusal becomes an Outcome to compare instead of
        // ending the loop. The kind is the type word the getter puts in its error text, which
        // means a reworded message breaks these rows.
        const auto check = [&](const char* expected, const char* kind, const std::function<QString()>& read) {
            QString value;
            const Outcome outcome = Attempt([&] { value = read(); });
            if (QString(expected) == "-") {
                EXPECT_EQ(outcome, Thrown<LogicErrorException>(QString("JSON value 'k' is not %1").arg(kind)))
                    << c.json;
            } else {
                EXPECT_EQ(outcome, Nothing()) << c.json << " as " << kind;
                // Compared only on the accepting branch, because after a refusal the assignment
                // never ran and value is still a null QString.
                EXPECT_EQ(value, expected) << c.json << " as " << kind;
            }
        };
        check(c.string, "string", [&] {
            DataModel::Payload payload;
            Binding::SetValue("k", &payload, json.Object(), &DataModel::Payload::SetUrl, &JsonValueBase::GetString, {});
            return payload.GetUrl();
        });
        check(c.boolean, "bool", [&] {
            // A new model object for every read, so a value stored by an earlier row cannot pass
            // for the result of this one.
            DataModel::Payload payload;
            Binding::SetValue("k", &payload, json.Object(), &DataModel::Payload::SetCache, &JsonValueBase::GetBool, {});
            return QString(payload.GetCache() ? "true" : "false");
        });
        check(c.int32, "int", [&] {
            // GetInt needs a setter for a 32-bit field, hence MsiTransform here, while the 64-bit
            // getter below goes through the payload size.
            DataModel::MsiTransform transform;
            Binding::SetValue("k", &transform, json.Object(), &DataModel::MsiTransform::SetProductLanguage,
                              &JsonValueBase::GetInt, {});
            return QString::number(transform.GetProductLanguage());
        });
        check(c.int64, "int64", [&] {
            DataModel::Payload payload;
            Binding::SetValue("k", &payload, json.Object(), &DataModel::Payload::SetSize, &JsonValueBase::GetInt64, {});
            return QString::number(payload.GetSize());
        });
    }
}

// Converter for the object list binder: turns one array element into a definition. The key type is
// required, so an empty element throws the missing field error, and a text such as beos makes the
// call throw "Incorrect OS: beos". In both cases nothing is returned, so the binder has nothing to
// add.
DataModel::OperatingSystemDefinition ToDefinition(const JsonObject& json)
{
    DataModel::OperatingSystemDefinition definition;
    Binding::SetValue("type", &definition, json, &DataModel::OperatingSystemDefinition::SetOperatingSystem,
                      &JsonValueBase::GetString, {"type"});
    return definition;
}

// Converter for the object form of SetValue. The setter is named through Condition while the
// object is an ExecutionCondition, so the binder must accept a member pointer of a base class. An
// absent expression throws from here, whatever the outer call lists as required.
DataModel::ExecutionCondition ToCondition(const JsonObject& json)
{
    DataModel::ExecutionCondition condition;
    Binding::SetValue("expression", &condition, json, &DataModel::Condition::SetExpression, &JsonValueBase::GetString,
                      {"expression"});
    return condition;
}

// A key that is absent is an error only when the list names it, exactly;
// the texts name the class that declares the setter (SetValue) or the
// owner's static type (the list binders).
struct AbsentCase {
    // Becomes the last part of the test name, so it has to be unique among the cases and made of
    // letters, digits and underscores, as googletest demands.
    const char* name;
    const char* json;
    // Builds its own model object and calls one binder. It takes the parsed object as an argument
    // because the JSON differs per case, and it may hold extra expectations on the stored value.
    std::function<void(const JsonObject&)> bind;
    // Exception type and text together, so a case also fails when the right key is reported with
    // the wrong error.
    Outcome expected;
};

class AbsentKeyTest : public ::testing::TestWithParam<AbsentCase> {};

// The bind lambda runs inside Attempt, which turns an exception into the Outcome compared here; a
// lambda that returns normally corresponds to Nothing.
TEST_P(AbsentKeyTest, IsAnErrorOnlyWhenRequired)
{
    const Json json(GetParam().json);
    EXPECT_EQ(Attempt([&] { GetParam().bind(json.Object()); }), GetParam().expected);
}

// The cases cover the getter, object, table and string conversion forms of SetValue and both list
// binders. Getter, object and list forms report an absent required key with MissingField, whereas
// the table and string conversion forms report it with NotFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsentKeyTest,
    ::testing::Values(
        AbsentCase{"OptionalKeepsTheDefault", "{}",
                   [](const JsonObject& json) {
                       DataModel::Payload payload;
                       // The list names fileName, which is absent as well, yet no error is
                       // expected: a call checks the list only for its own key, here size, and
                       // does not verify the other names in it.
                       Binding::SetValue("size", &payload, json, &DataModel::Payload::SetSize, &JsonValueBase::GetInt64,
                                         {"fileName"});
                       EXPECT_EQ(payload.GetSize(), 0);
                   },
                   Nothing()},
        AbsentCase{"RequiredGetter", "{}",
                   [](const JsonObject& json) {
                       DataModel::Payload payload;
                       Binding::SetValue("fileName", &payload, json, &DataModel::Payload::SetFileName,
                                         &JsonValueBase::GetString, {"fileName"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("fileName"))},
        AbsentCase{"KeysAreMatchedExactly", R"({"FileName": "a.zip"})",
                   [](const JsonObject& json) {
                       // The JSON does contain FileName, but the lookup is case-sensitive, so
                       // fileName counts as absent and, being required, is an error.
                       DataModel::Payload payload;
                       Binding::SetValue("fileName", &payload, json, &DataModel::Payload::SetFileName,
                                         &JsonValueBase::GetString, {"fileName"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("fileName"))},
        AbsentCase{"RequiredNamesAreMatchedExactly", "{}",
                   [](const JsonObject& json) {
                       DataModel::Payload payload;
                       // Neither spelling in the list equals fileName, so the key is treated as
                       // optional and its absence is accepted. A list entry with a typing slip
                       // therefore switches the check off silently.
                       Binding::SetValue("fileName", &payload, json, &DataModel::Payload::SetFileName,
                                         &JsonValueBase::GetString, {"FileName", "filename"});
                   },
                   Nothing()},
        AbsentCase{"SetterOfABaseClass", "{}",
                   [](const JsonObject& json) {
                       // In C++ the address of an inherited member function has the type of the
                       // class that declares it, even when written through the derived class. The
                       // binder therefore has to deduce the owner type and the setter's class
                       // separately for such calls to compile.
                       DataModel::StowkeeperManifest manifest;
                       Binding::SetValue("installationDirectorySize", &manifest, json,
                                         &DataModel::StowkeeperManifest::SetInstallationDirectorySize,
                                         &JsonValueBase::GetInt64, {"installationDirectorySize"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("installationDirectorySize"))},
        AbsentCase{"HeaderSetterOfAPackageState", "{}",
                   [](const JsonObject& json) {
                       DataModel::PackageState state;
                       Binding::SetValue("id", &state, json, &DataModel::PackageState::SetId, &JsonValueBase::GetString,
                                         {"id"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("id"))},
        AbsentCase{"RequiredObject", "{}",
                   [](const JsonObject& json) {
                       DataModel::CustomAction action;
                       // The converter is not reached: the error names executionCondition, the
                       // outer key, and not the expression that ToCondition requires.
                       Binding::SetValue("executionCondition", &action, json,
                                         &DataModel::CustomAction::SetExecutionCondition, ToCondition,
                                         {"executionCondition"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("executionCondition"))},
        AbsentCase{"RequiredTable", "{}",
                   [](const JsonObject& json) {
                       DataModel::CustomAction action;
                       // Absence is reported as NotFound here. A text that is present but missing
                       // from the table gives NotAllowed instead, as the table test further down
                       // shows.
                       Binding::SetValue("executionType", &action, json, &DataModel::CustomAction::SetExecutionType,
                                         ManifestLoader::executionType, {"executionType"});
                   },
                   Thrown<ManifestSchemaException>(NotFound("executionType"))},
        AbsentCase{"RequiredStringConversion", "{}",
                   [](const JsonObject& json) {
                       DataModel::PackageState state;
                       Binding::SetValue("type", &state, json, &DataModel::PackageState::SetType,
                                         &DataModel::ManifestTypeMapper::FromString, {"type"});
                   },
                   Thrown<ManifestSchemaException>(NotFound("type"))},
        AbsentCase{"RequiredObjectList", "{}",
                   [](const JsonObject& json) {
                       DataModel::SupportedOperatingSystem supported;
                       // A missing list is an error when required, but an empty array is not: the
                       // list tests below pass {"s": []} with s required and expect nothing
                       // thrown.
                       Binding::PushBackAllObj("supported", json, &supported,
                                               &DataModel::SupportedOperatingSystem::PushBackSupportedOperatingSystem,
                                               ToDefinition, {"supported"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("supported"))},
        AbsentCase{"ListOfABaseAdderNamesTheOwner", "{}",
                   [](const JsonObject& json) {
                       DataModel::CustomAction action;
                       Binding::PushBackAllSimpleObj("certificateFileNames", json, &action,
                                                     &DataModel::CustomAction::PushBackCertificateFileName,
                                                     &JsonValueBase::GetString, {"certificateFileNames"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("certificateFileNames"))},
        AbsentCase{"ListOwnerAsItsBase", "{}",
                   [](const JsonObject& json) {
                       DataModel::CustomAction action;
                       // The cast makes the deduced owner type Certificate although the object is
                       // a CustomAction. The expected error is the same as in the case before it.
                       Binding::PushBackAllSimpleObj("certificateFileNames", json,
                                                     static_cast<DataModel::Certificate*>(&action),
                                                     &DataModel::Certificate::PushBackCertificateFileName,
                                                     &JsonValueBase::GetString, {"certificateFileNames"});
                   },
                   Thrown<ManifestSchemaException>(MissingField("certificateFileNames"))}),
    [](const auto& info) { return std::string(info.param.name); });

// The table form reads a string, lower-cases it and looks it up. Beta and PRERELEASE are found
// that way, but "beta " with a trailing blank is not, since the text is not trimmed. An unknown
// text under an optional key is dropped without an error, while null or a number still throws
// because the string getter runs first.
TEST(SetValueTest, TableFormLowerCasesAndDropsUnknownOptionalTexts)
{
    const struct {
        const char* json;
        DataModel::ReleaseType release;
        Outcome expected;
    } cases[] = {
        {R"({"release": "beta"})", DataModel::ReleaseType::beta, Nothing()},
        {R"({"release": "Beta"})", DataModel::ReleaseType::beta, Nothing()},
        {R"({"release": "PRERELEASE"})", DataModel::ReleaseType::prerelease, Nothing()},
        {R"({"release": "beta "})", DataModel::ReleaseType::gold, Nothing()},
        {R"({"release": "golden"})", DataModel::ReleaseType::gold, Nothing()},
        {R"({"release": ""})", DataModel::ReleaseType::gold, Nothing()},
        {R"({"release": null})", DataModel::ReleaseType::gold,
         Thrown<LogicErrorException>("JSON value 'release' is not string")},
        {R"({"release": 2})", DataModel::ReleaseType::gold,
         Thrown<LogicErrorException>("JSON value 'release' is not string")},
    };
    for (const auto& c : cases) {
        const Json json(c.json);
        // Created anew for each row, so gold in the expected column means the release a fresh
        // manifest starts with, and thus that nothing was stored. No row uses the text gold, since
        // its result would look the same as a dropped value.
        DataModel::PackageManifest manifest;
        EXPECT_EQ(Attempt([&] {
                      Binding::SetValue("release", &manifest, json.Object(),
                                        &DataModel::PackageManifest::SetProductRelease, ManifestLoader::releaseType,
                                        {});
                  }),
                  c.expected)
            << c.json;
        // Checked after throwing rows too, to show that a refused value leaves the field alone.
        EXPECT_EQ(manifest.GetProductRelease(), c.release) << c.json;
    }

    // Under a required key an unknown text is refused as such.
    const Json unknown(R"({"executionType": "after-install"})");
    DataModel::CustomAction action;
    EXPECT_EQ(Attempt([&] {
                  Binding::SetValue("executionType", &action, unknown.Object(),
                                    &DataModel::CustomAction::SetExecutionType, ManifestLoader::executionType,
                                    {"executionType"});
              }),
              Thrown<ManifestSchemaException>(NotAllowed("executionType")));
}

// Unlike the table form, this one passes the text to FromString as written. So zip converts but
// Zip throws, and the exception from the conversion function reaches the caller even though the
// key is optional.
TEST(SetValueTest, StringConversionFormTakesTheTextUnchanged)
{
    const Json json(R"({"lower": "zip", "upper": "Zip", "null": null})");
    // One object is shared by the three calls on purpose: the first sets zip, and the last check
    // proves that neither failing call overwrote it.
    DataModel::PackageState state;
    Binding::SetValue("lower", &state, json.Object(), &DataModel::PackageState::SetType,
                      &DataModel::ManifestTypeMapper::FromString, {});
    EXPECT_EQ(state.GetType(), DataModel::ManifestType::zip);
    EXPECT_EQ(
        Attempt([&] {
            Binding::SetValue("upper", &state, json.Object(), &DataModel::PackageState::SetType,
                              &DataModel::ManifestTypeMapper::FromString, {});
        }),
        Thrown<Core::CoreException>("'Zip' is unknown manifest type name. Conversion to manifest type is failed."));
    // A null value counts as present, so an optional key does not excuse it. The string getter
    // refuses it before FromString is called.
    EXPECT_EQ(Attempt([&] {
                  Binding::SetValue("null", &state, json.Object(), &DataModel::PackageState::SetType,
                                    &DataModel::ManifestTypeMapper::FromString, {});
              }),
              Thrown<LogicErrorException>("JSON value 'null' is not string"));
    EXPECT_EQ(state.GetType(), DataModel::ManifestType::zip);
}

// The value must be an object; unlike the list binders, this form does not accept an array, even
// one holding a single suitable object. The outer key is optional in each row, yet {} inside it
// still fails, because ToCondition requires expression.
TEST(SetValueTest, ObjectFormConvertsTheNestedObject)
{
    const struct {
        const char* json;
        QString expression;
        Outcome expected;
    } cases[] = {
        {R"({"executionCondition": {"expression": "[A] == 1"}})", "[A] == 1", Nothing()},
        {R"({"executionCondition": {}})", "", Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"({"executionCondition": {"expression": true}})", "",
         Thrown<LogicErrorException>("JSON value 'expression' is not string")},
        {R"({"executionCondition": null})", "",
         Thrown<LogicErrorException>("JSON value 'executionCondition' is not object")},
        {R"({"executionCondition": [{"expression": "x"}]})", "",
         Thrown<LogicErrorException>("JSON value 'executionCondition' is not object")},
    };
    for (const auto& c : cases) {
        const Json json(c.json);
        DataModel::CustomAction action;
        EXPECT_EQ(Attempt([&] {
                      Binding::SetValue("executionCondition", &action, json.Object(),
                                        &DataModel::CustomAction::SetExecutionCondition, ToCondition, {});
                  }),
                  c.expected)
            << c.json;
        // The setter runs only after the conversion has succeeded, so each failing row leaves the
        // empty expression of a new action.
        EXPECT_EQ(action.GetExecutionCondition().GetExpression(), c.expression) << c.json;
    }
}

// Reduces the definitions to their display names, keeping order, so a mismatch prints readable
// lists. The names differ in case from the JSON texts: ubuntu is read and Ubuntu comes back, macos
// becomes macOS.
QStringList Systems(const QList<DataModel::OperatingSystemDefinition>& definitions)
{
    QStringList names;
    for (const auto& definition : definitions) {
        names.append(definition.GetOperatingSystemString());
    }
    return names;
}

// A lone object is handled like an array of one. Elements are converted and added one at a time,
// so with a bad second element the first stays in the list and the third is not reached. Array
// elements have no key, which is why their type errors quote an empty name, while a wrong value
// directly under the key is reported as 's'.
TEST(PushBackAllObjTest, ArraysAndSingleObjectsAddEveryElementInOrder)
{
    const struct {
        const char* json;
        QStringList added;
        Outcome expected;
    } cases[] = {
        {R"({"s": [{"type": "ubuntu"}, {"type": "macos"}, {"type": "debian"}]})",
         {"Ubuntu", "macOS", "Debian"},
         Nothing()},
        {R"({"s": {"type": "fedora"}})", {"Fedora"}, Nothing()},
        {R"({"s": []})", {}, Nothing()},
        {R"({"s": "ubuntu"})", {}, Thrown<LogicErrorException>("JSON value 's' is not object")},
        {R"({"s": null})", {}, Thrown<LogicErrorException>("JSON value 's' is not object")},
        {R"({"s": [{"type": "ubuntu"}, 5, {"type": "macos"}]})",
         {"Ubuntu"},
         Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"({"s": [{"type": "ubuntu"}, {"type": "beos"}, {"type": "macos"}]})",
         {"Ubuntu"},
         Thrown<LogicErrorException>("Incorrect OS: beos")},
        {R"({"s": [{"type": "ubuntu"}, {}, {"type": "macos"}]})",
         {"Ubuntu"},
         Thrown<ManifestSchemaException>(MissingField("type"))},
    };
    for (const auto& c : cases) {
        const Json json(c.json);
        DataModel::SupportedOperatingSystem supported;
        EXPECT_EQ(Attempt([&] {
                      Binding::PushBackAllObj("s", json.Object(), &supported,
                                              &DataModel::SupportedOperatingSystem::PushBackSupportedOperatingSystem,
                                              ToDefinition, {"s"});
                  }),
                  c.expected)
            << c.json;
        // Also compared after a failure: the binder does not roll back, and callers that catch the
        // exception hold a partly filled object.
        EXPECT_EQ(Systems(supported.GetSupportedOperatingSystems()), c.added) << c.json;
    }
}

// The binder calls the given member once per element and does not care whether it appends or
// replaces. With a setter, warning is stored first and then overwritten by critical, so the last
// element wins and no error is raised.
TEST(PushBackAllObjTest, APlainSetterAsAdderKeepsTheLastElement)
{
    const Json json(R"({"supportedOS": [{"type": "warning"}, {"type": "critical"}]})");
    DataModel::PreRequisites prerequisites;
    Binding::PushBackAllObj(
        "supportedOS", json.Object(), &prerequisites, &DataModel::PreRequisites::SetSupportedOperatingSystem,
        [](const JsonObject& element) {
            // The converter may build its object with further binders; here a nested SetValue
            // translates the type text through a lookup table.
            DataModel::SupportedOperatingSystem supported;
            Binding::SetValue("type", &supported, element, &DataModel::SupportedOperatingSystem::SetType,
                              ManifestLoader::preRequisiteType, {});
            return supported;
        },
        {});
    EXPECT_EQ(prerequisites.GetSupportedOperatingSystem().GetType(), DataModel::PreRequisiteType::critical);
}

// The binder itself keeps duplicates, as the repeated -a shows, and it does not flatten: in
// [["-a"]] the inner array is an element that is not a string. A single value outside an array is
// added as one element.
TEST(PushBackAllSimpleObjTest, ArraysAndSingleValuesAddEveryValueInOrder)
{
    const struct {
        const char* json;
        QStringList added;
        Outcome expected;
    } cases[] = {
        {R"({"p": ["-a", "-b", "-a"]})", {"-a", "-b", "-a"}, Nothing()},
        {R"({"p": "--quiet"})", {"--quiet"}, Nothing()},
        {R"({"p": []})", {}, Nothing()},
        {R"({"p": ["-a", 5, "-b"]})", {"-a"}, Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"p": 5})", {}, Thrown<LogicErrorException>("JSON value 'p' is not string")},
        {R"({"p": null})", {}, Thrown<LogicErrorException>("JSON value 'p' is not string")},
        {R"({"p": [["-a"]]})", {}, Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    for (const auto& c : cases) {
        const Json json(c.json);
        DataModel::CustomAction action;
        EXPECT_EQ(Attempt([&] {
                      Binding::PushBackAllSimpleObj("p", json.Object(), &action,
                                                    &DataModel::CustomAction::PushBackParameter,
                                                    &JsonValueBase::GetString, {"p"});
                  }),
                  c.expected)
            << c.json;
        EXPECT_EQ(action.GetParameters(), c.added) << c.json;
    }

    // Integers, through an adder that refuses duplicates itself.
    const Json codes(R"({"successExitCodes": [0, 3010, 3010, 1641]})");
    // Four values go in and three come out, with the first 3010 keeping its place. The call is not
    // wrapped in Attempt, so the adder has to skip the repeat quietly; an exception would fail the
    // test.
    DataModel::ExitCodes exitCodes;
    Binding::PushBackAllSimpleObj("successExitCodes", codes.Object(), &exitCodes,
                                  &DataModel::ExitCodes::PushBackSuccessExitCode, &JsonValueBase::GetInt, {});
    EXPECT_EQ(exitCodes.GetSuccessExitCodes(), QList<qint32>({0, 3010, 1641}));
}

TEST(SetValueTest, SetterFailuresPassThroughAndEarlierValuesStay)
{
    // The raw string needs the json delimiter because the version range ends in a parenthesis
    // followed by a quote, which would close a plain raw literal too early.
    const Json json(R"json({"expression": "[X]", "id": "no spaces allowed", "version": "[1.0,2.0)"})json");
    DataModel::Dependency dependency;
    // The three calls share one Attempt, so the exception from SetId skips the version call. The
    // expression set before it is kept.
    const Outcome outcome = Attempt([&] {
        Binding::SetValue("expression", &dependency, json.Object(), &DataModel::Dependency::SetExpression,
                          &JsonValueBase::GetString, {});
        Binding::SetValue("id", &dependency, json.Object(), &DataModel::Dependency::SetId, &JsonValueBase::GetString,
                          {});
        Binding::SetValue("version", &dependency, json.Object(), &DataModel::Dependency::SetVersion,
                          &JsonValueBase::GetString, {});
    });
    EXPECT_EQ(outcome, Thrown<LogicErrorException>("Incorrect id format: no spaces allowed"));
    EXPECT_EQ(dependency.GetExpression(), "[X]");
    // The range in the JSON was never applied: the dependency still matches any version, as it
    // would not if the third call had run.
    EXPECT_TRUE(dependency.GetVersion().IsMatchAnyVersion());
}

// Small objects are searched member by member, large ones through an index
// while a binder converts them: both find the same member.
class ObjectSizeTest : public ::testing::TestWithParam<int> {
protected:
    // The members, with `fillers` unrelated members before and after them.
    QString Object(const QString& members) const
    {
        // Both %1 markers in a filler are replaced by the same index. With two fillers the result
        // is {"filler0": 0, "filler1": 1, then the given members, then "last": 0}. The closing
        // part brings its own comma, so the members must be non-empty and must not end in one.
        QString fillers;
        for (int i = 0; i < GetParam(); ++i) {
            fillers += QString(R"("filler%1": %1, )").arg(i);
        }
        return "{" + fillers + members + ", \"last\": 0}";
    }

    // Binds through ConvertElement, as a nested converter is called.
    template <class Bind> void Convert(const QString& members, Bind bind) const
    {
        const Json json(QString(R"({"nested": %1})").arg(Object(members)));
        // Going through ConvertElement matters, since the large-object index exists while a binder
        // is converting. Calling bind directly on the parsed object would not take that path.
        Binding::ConvertElement(json.Object().At("nested"), [&](const JsonObject& object) {
            bind(object);
            // ConvertElement expects a converter that yields a value; this one is a dummy and the
            // result is ignored.
            return 0;
        });
    }
};

TEST_P(ObjectSizeTest, FirstOfRepeatedKeysAndExactNamesAreFound)
{
    Convert(QString::fromUtf8(R"("url": "first", "url": "second", "size\u0000x": 7, "size": 8, "gr\u00f6\u00dfe": 9,)"
                              R"( "nul": null)"),
            [](const JsonObject& object) {
                DataModel::Payload payload;
                Binding::SetValue("url", &payload, object, &DataModel::Payload::SetUrl, &JsonValueBase::GetString, {});
                EXPECT_EQ(payload.GetUrl(), "first");
                Binding::SetValue("size", &payload, object, &DataModel::Payload::SetSize, &JsonValueBase::GetInt64, {});
                EXPECT_EQ(payload.GetSize(), 8);
                DataModel::MsiTransform transform;
                // Here the literal is not raw, so the compiler turns the escapes into characters,
                // and fromUtf8 builds the same key that the parser decoded from the JSON.
                Binding::SetValue(QString::fromUtf8("gr\u00f6\u00dfe"), &transform, object,
                                  &DataModel::MsiTransform::SetProductLanguage, &JsonValueBase::GetInt, {});
                EXPECT_EQ(transform.GetProductLanguage(), 9);
                EXPECT_EQ(Attempt([&] {
                              Binding::SetValue("Url", &payload, object, &DataModel::Payload::SetUrl,
                                                &JsonValueBase::GetString, {"Url"});
                          }),
                          Thrown<ManifestSchemaException>(MissingField("Url")));
                // A key holding null is found, so the error concerns its type and not a missing
                // field, in contrast to Url just above.
                EXPECT_EQ(Attempt([&] {
                              Binding::SetValue("nul", &payload, object, &DataModel::Payload::SetUrl,
                                                &JsonValueBase::GetString, {"nul"});
                          }),
                          Thrown<LogicErrorException>("JSON value 'nul' is not string"));

                // Counts callback runs over both ReadIfPresent calls. The present size adds one;
                // Size differs in case, returns false and must not run its callback, so the total
                // stays at 1.
                int reads = 0;
                EXPECT_TRUE(Binding::ReadIfPresent("size", object, [&](const JsonValueBase& value) {
                    EXPECT_EQ(value.GetInt64(), 8);
                    ++reads;
                }));
                EXPECT_FALSE(Binding::ReadIfPresent("Size", object, [&](const JsonValueBase&) { ++reads; }));
                EXPECT_EQ(reads, 1);
                // ReadIfPresent does not swallow what its callback throws: the getter's refusal
                // reaches the caller, still naming the key.
                EXPECT_EQ(Attempt([&] {
                              Binding::ReadIfPresent("url", object,
                                                     [](const JsonValueBase& value) { value.GetBool(); });
                          }),
                          Thrown<LogicErrorException>("JSON value 'url' is not bool"));
            });
}

// With no fillers the object has seven members, counting the repeated url and last; the other
// sizes give 47 and 5007. The same expectations hold for each, so a difference between searching
// and indexing shows up as a failure in one size only.
INSTANTIATE_TEST_SUITE_P(Sizes, ObjectSizeTest, ::testing::Values(0, 40, 5000),
                         [](const auto& info) { return "Fillers" + std::to_string(info.param); });

} // namespace
