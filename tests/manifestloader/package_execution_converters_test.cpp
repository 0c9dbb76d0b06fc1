/*
 * Tests the ManifestLoader converters for the parts of a package that describe how it is run and
 * registered: MSI data, conditions, program parameters, exit codes, provided components and the
 * ARP record. Each converter takes one JSON object and returns a plain value. Good input is
 * checked through the getters, including defaults, while refused input sits in tables of JSON text
 * and expected exception. Across the tables a missing required key raises ManifestSchemaException,
 * and a value of the wrong JSON type raises LogicErrorException with the key's name. The exit code
 * tests also read the log, because repeats there are dropped with a warning.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/actions/condition.h"
#include "datamodel/actions/execute_parameters.h"
#include "datamodel/actions/exit_codes.h"
#include "datamodel/manifest.h"
#include "datamodel/package/arp.h"
#include "datamodel/payload/msi_info.h"
#include "datamodel/payload/msi_transform.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace package_execution_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CoreException;
using Core::LogicErrorException;
using DataModel::ExecuteParameters;
using DataModel::ExitCodes;
using DataModel::Manifest;
using DataModel::MsiInfo;
using DataModel::MsiTransform;

// Upper and lower case are mixed in both codes on purpose of the checks below, which expect them
// back exactly as written.
const char* const productCode = "{12345678-ABCD-ef01-2345-6789abcdef01}";
const char* const upgradeCode = "{87654321-abcd-EF01-2345-6789ABCDEF01}";

// Turns a list of numbers into text such as "0,5", so one comparison covers values, order and
// length.
template <class T> QString Joined(const QList<T>& values)
{
    QStringList texts;
    for (const T& value : values) {
        texts.append(QString::number(value));
    }
    return texts.join(',');
}

TEST(MsiTransformConverterTest, ReadsBothRequiredKeys)
{
    // The keys stand in the opposite order to the one in which they are checked, which must not
    // matter. The temporary Json lives until the end of the statement, long enough for the
    // converter to read its object.
    const MsiTransform transform =
        ManifestLoader::JsonObjectToMsiTransform(Json(R"({"productLanguage": 1031, "fileName": "de.mst"})").Object());
    EXPECT_EQ(transform.GetFileName(), "de.mst");
    EXPECT_EQ(transform.GetProductLanguage(), 1031);
    // Any int is accepted, with no test for a real language: zero, a negative number and the
    // largest 32-bit value all come back unchanged.
    for (const int language : {0, -7, 2147483647}) {
        const Json json(QString(R"({"fileName": "x.mst", "productLanguage": %1})").arg(language));
        EXPECT_EQ(ManifestLoader::JsonObjectToMsiTransform(json.Object()).GetProductLanguage(), language);
    }
}

TEST(MsiTransformConverterTest, RefusesMissingAndMistypedKeys)
{
    // With both keys missing the error names fileName, so that key is checked first. 1033.0 is
    // refused although its value is whole, because it is written as a fraction, and 3000000000
    // because it exceeds the largest int, 2147483647.
    const ConversionCase cases[] = {
        {R"({})", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"({"fileName": "x.mst"})", Thrown<ManifestSchemaException>(MissingField("productLanguage"))},
        {R"({"productLanguage": 1033})", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"({"fileName": "x", "productLanguage": "1033"})",
         Thrown<LogicErrorException>("JSON value 'productLanguage' is not int")},
        {R"({"fileName": "x", "productLanguage": 1033.0})",
         Thrown<LogicErrorException>("JSON value 'productLanguage' is not int")},
        {R"({"fileName": "x", "productLanguage": 3000000000})",
         Thrown<LogicErrorException>("JSON value 'productLanguage' is not int")},
        {R"({"fileName": 1, "productLanguage": 1033})",
         Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToMsiTransform, cases);
}

TEST(ExecutionConditionConverterTest, StoresTheExpressionAsWritten)
{
    // The converter only stores the text. An empty expression and one with an open parenthesis
    // pass here, so a bad condition is not reported at load time. The unknown key "other" is
    // ignored.
    for (const char* expression : {"", "[Arch] == 'x64' && !Installed", "not even ( valid"}) {
        const Json json(QString(R"({"expression": "%1", "other": 1})").arg(expression));
        EXPECT_EQ(ManifestLoader::JsonObjectToExecutionCondition(json.Object()).GetExpression(), expression);
    }
}

TEST(ExecutionConditionConverterTest, RefusesAMissingOrMistypedExpression)
{
    // Key names are case-sensitive, so "Expression" counts as missing. A null is present but not a
    // string and therefore gets the type error instead of the schema one.
    const ConversionCase cases[] = {
        {R"({})", Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"({"Expression": "true"})", Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"({"expression": 1})", Thrown<LogicErrorException>("JSON value 'expression' is not string")},
        {R"({"expression": null})", Thrown<LogicErrorException>("JSON value 'expression' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToExecutionCondition, cases);
}

TEST(MsiInfoConverterTest, ReadsCodesVersionLanguageAndTransformsInOrder)
{
    // The two-argument arg() fills %1 and %2 in one pass, so the text of one code is never
    // searched for the other's place marker.
    const MsiInfo info = ManifestLoader::JsonObjectToMsiInfo(Json(QString(R"({
        "productCode": "%1", "upgradeCode": "%2", "productVersion": "2.1.3", "productLanguage": 1049,
        "msiTransforms": [{"fileName": "ru.mst", "productLanguage": 1049},
                          {"fileName": "ru.mst", "productLanguage": 1049},
                          {"fileName": "de.mst", "productLanguage": 1031}]
    })")
                                                                      .arg(productCode, upgradeCode))
                                                                 .Object());
    EXPECT_EQ(info.GetProductCode(), productCode);
    EXPECT_EQ(info.GetUpgradeCode(), upgradeCode);
    EXPECT_EQ(info.GetProductVersion(), Core::Version("2.1.3"));
    EXPECT_EQ(info.GetProductLanguage(), 1049);
    const QList<MsiTransform> transforms = info.GetMsiTransforms();
    ASSERT_EQ(transforms.size(), 3); // repeats are kept
    EXPECT_EQ(transforms[0].GetFileName(), "ru.mst");
    EXPECT_EQ(transforms[1].GetFileName(), "ru.mst");
    EXPECT_EQ(transforms[2].GetFileName(), "de.mst");
    EXPECT_EQ(transforms[2].GetProductLanguage(), 1031);
}

TEST(MsiInfoConverterTest, DefaultsAndASingleTransformObject)
{
    // Without the optional keys the language is 1033 and the version is a default-constructed one.
    // A lone transform object counts as a list of one.
    const MsiInfo info = ManifestLoader::JsonObjectToMsiInfo(Json(QString(R"({"productCode": "%1", "upgradeCode": "%2",
                         "msiTransforms": {"fileName": "fr.mst", "productLanguage": 1036}})")
                                                                      .arg(productCode, upgradeCode))
                                                                 .Object());
    EXPECT_EQ(info.GetProductLanguage(), 1033);
    EXPECT_EQ(info.GetProductVersion(), Core::Version());
    ASSERT_EQ(info.GetMsiTransforms().size(), 1);
    EXPECT_EQ(info.GetMsiTransforms()[0].GetFileName(), "fr.mst");
}

TEST(MsiInfoConverterTest, RefusesMissingCodesBadCodesAndBadTransforms)
{
    // Just the two required members, without the outer braces, so that with() can append further
    // members. What it appends must start with a comma.
    const QByteArray good =
        QString(R"("productCode": "%1", "upgradeCode": "%2")").arg(productCode, upgradeCode).toUtf8();
    const auto with = [&](const char* more) { return "{" + good + more + "}"; };
    // The rows below take raw pointers from constData(), so each text is a named array that lives
    // until ExpectConversions has returned.
    const QByteArray noUpgrade = QString(R"({"productCode": "%1"})").arg(productCode).toUtf8();
    const QByteArray noProduct = QString(R"({"upgradeCode": "%1"})").arg(upgradeCode).toUtf8();
    // The same digits as productCode but without braces, which are part of the required format.
    const QByteArray unbraced =
        QString(R"({"productCode": "12345678-ABCD-ef01-2345-6789abcdef01", "upgradeCode": "%1"})")
            .arg(upgradeCode)
            .toUtf8();
    const QByteArray badUpgrade =
        QString(R"({"productCode": "%1", "upgradeCode": "{1234}"})").arg(productCode).toUtf8();
    const QByteArray badVersion = with(R"(, "productVersion": "one")");
    const QByteArray badLanguage = with(R"(, "productLanguage": "1033")");
    const QByteArray badTransform = with(R"(, "msiTransforms": [{"fileName": "a.mst"}])");
    const QByteArray stringTransform = with(R"(, "msiTransforms": "a.mst")");
    // A bad transform inside the list raises the transform converter's own error, for its missing
    // productLanguage. A plain string is neither an array nor an object and is refused under the
    // key's name.
    const ConversionCase cases[] = {
        {noUpgrade.constData(), Thrown<ManifestSchemaException>(MissingField("upgradeCode"))},
        {noProduct.constData(), Thrown<ManifestSchemaException>(MissingField("productCode"))},
        {unbraced.constData(),
         Thrown<LogicErrorException>("Incorrect MSI product code format: 12345678-ABCD-ef01-2345-6789abcdef01")},
        {badUpgrade.constData(), Thrown<LogicErrorException>("Incorrect MSI upgrade code format: {1234}")},
        {badLanguage.constData(), Thrown<LogicErrorException>("JSON value 'productLanguage' is not int")},
        {badTransform.constData(), Thrown<ManifestSchemaException>(MissingField("productLanguage"))},
        {stringTransform.constData(), Thrown<LogicErrorException>("JSON value 'msiTransforms' is not object")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToMsiInfo, cases);
    // The version parser's own text passes through.
    const Outcome version = Converting(&ManifestLoader::JsonObjectToMsiInfo, badVersion);
    // Only the exception type is compared, so a change to the wording in the version parser does
    // not break this test.
    EXPECT_EQ(version.type, typeid(LogicErrorException).name());
}

TEST(ExecuteParametersConverterTest, ReadsTheProgramItsParametersAndCertificates)
{
    // Only the program is required. The bracketed variable in its name is kept as text and not
    // replaced during loading.
    const ExecuteParameters bare =
        ManifestLoader::JsonObjectToExecuteParameters(Json(R"({"fileName": "[PackageDir]/setup"})").Object());
    EXPECT_EQ(bare.GetFileName(), "[PackageDir]/setup");
    EXPECT_TRUE(bare.GetParameters().isEmpty());
    EXPECT_TRUE(bare.GetCertificateFileNames().isEmpty());

    // Both lists accept a lone string in place of an array.
    const ExecuteParameters one =
        ManifestLoader::JsonObjectToExecuteParameters(Json(R"({"fileName": "/usr/bin/env", "parameters": "-q",
                                                              "certificateFileNames": "a.pem"})")
                                                          .Object());
    EXPECT_EQ(one.GetFileName(), "/usr/bin/env"); // a program to run, not a name below a folder
    EXPECT_EQ(one.GetParameters(), QList<QString>({"-q"}));
    EXPECT_EQ(one.GetCertificateFileNames(), QList<QString>({"a.pem"}));

    // Order, repeats and empty entries are all kept, since a program's arguments depend on their
    // position. Certificate names keep their repeats as well.
    const ExecuteParameters many = ManifestLoader::JsonObjectToExecuteParameters(
        Json(R"({"fileName": "run", "parameters": ["b", "a", "b", ""], "certificateFileNames": ["x", "x"]})").Object());
    EXPECT_EQ(many.GetParameters(), QList<QString>({"b", "a", "b", ""}));
    EXPECT_EQ(many.GetCertificateFileNames(), QList<QString>({"x", "x"}));
}

TEST(ExecuteParametersConverterTest, RefusesAMissingProgramAndMistypedLists)
{
    // An array element has no key, so its error shows an empty name: ["a", 1] gives '' while the
    // lone value 1 gives 'parameters'.
    const ConversionCase cases[] = {
        {R"({"parameters": ["a"]})", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"({"fileName": ["a"]})", Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {R"({"fileName": "a", "parameters": ["a", 1]})", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"fileName": "a", "parameters": 1})", Thrown<LogicErrorException>("JSON value 'parameters' is not string")},
        {R"({"fileName": "a", "certificateFileNames": {}})",
         Thrown<LogicErrorException>("JSON value 'certificateFileNames' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToExecuteParameters, cases);
}

// Uses the log fixture because a repeated code shows up only as a warning and a shorter list.
class ExitCodesConverterTest : public MainLogTest {};

TEST_F(ExitCodesConverterTest, ListsDropRepeatsWithAWarning)
{
    // The second 0 and the second 3010 are dropped. 5 stands in both lists, which is no repeat, as
    // each list is compared only with itself.
    const ExitCodes codes = ManifestLoader::JsonObjectToExitCodes(
        Json(R"({"success": [0, 5, 0], "rebootRequired": [5, 3010, 3010]})").Object());
    EXPECT_EQ(Joined(codes.GetSuccessExitCodes()), "0,5");
    EXPECT_EQ(Joined(codes.GetRebootRequiredExitCodes()), "5,3010");
    EXPECT_TRUE(codes.IsItSuccessExitCode(5));
    EXPECT_TRUE(codes.IsItRebootRequiredExitCode(5)); // the lists are independent
    // Compares the whole log, so there must be exactly two warnings, with the success list handled
    // before the reboot list.
    EXPECT_EQ(Logged(), QStringList({
                            "<ExitCodes::PushBackSuccessExitCode> SuccessExitCode [0] already exists in success vector",
                            "<ExitCodes::PushBackRebootRequiredExitCode> RebootRequired [3010] already exists in "
                            "rebootRequired vector",
                        }));
}

TEST_F(ExitCodesConverterTest, SuccessDefaultsToZeroUntilAListIsGiven)
{
    // Without a success code in the JSON, 0 counts as success, and an empty array changes nothing.
    // The first code given replaces that default: with "success": 1 the code 0 is a failure. Codes
    // for a reboot leave the default alone, as the last row shows.
    const struct {
        const char* json;
        bool zeroSucceeds;
        bool oneSucceeds;
    } cases[] = {
        {R"({})", true, false},
        {R"({"success": []})", true, false},
        {R"({"success": 1})", false, true},
        {R"({"success": [1, 2]})", false, true},
        {R"({"rebootRequired": 0})", true, false},
    };
    for (const auto& c : cases) {
        const ExitCodes codes = ManifestLoader::JsonObjectToExitCodes(Json(c.json).Object());
        EXPECT_EQ(codes.IsItSuccessExitCode(0), c.zeroSucceeds) << c.json;
        EXPECT_EQ(codes.IsItSuccessExitCode(1), c.oneSucceeds) << c.json;
    }
    // None of these cases repeats a code, so not even replacing the default may log a warning.
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(ExitCodesConverterTest, RefusesCodesThatAreNotIntegers)
{
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0 and pass as an
    // ordinary exit code, so it has to be refused instead.
    const ConversionCase cases[] = {
        {R"({"success": "0"})", Thrown<LogicErrorException>("JSON value 'success' is not int")},
        {R"({"success": [0, 1.5]})", Thrown<LogicErrorException>("JSON value '' is not int")},
        {R"({"rebootRequired": [3010, "x"]})", Thrown<LogicErrorException>("JSON value '' is not int")},
        {R"({"rebootRequired": 4294967296})", Thrown<LogicErrorException>("JSON value 'rebootRequired' is not int")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToExitCodes, cases);
}

TEST(ProvideConverterTest, ReadsAHeaderWhoseTypeIsOptional)
{
    // Unlike in a manifest reference, a missing type is no error here: it becomes component. Id
    // and version stay required.
    const Manifest bare = ManifestLoader::JsonObjectToProvide(Json(R"({"id": "lib.core", "version": "1.2"})").Object());
    EXPECT_EQ(bare.GetId(), "lib.core");
    EXPECT_EQ(bare.GetVersion(), Core::Version("1.2"));
    EXPECT_EQ(bare.GetType(), DataModel::ManifestType::component);
    EXPECT_EQ(bare.GetLanguage(), "");

    const Manifest full = ManifestLoader::JsonObjectToProvide(
        Json(R"({"id": "p", "version": "3.0.0.1", "language": "en_US", "type": "product"})").Object());
    // An underscore in the language turns into a hyphen and the letters into lower case.
    EXPECT_EQ(full.GetLanguage(), "en-us");
    EXPECT_EQ(full.GetType(), DataModel::ManifestType::product);
}

TEST(ProvideConverterTest, RefusesMissingKeysBadIdsAndTypesInAnotherCase)
{
    // The blank makes "a b" a bad id. An unknown type name raises CoreException, while a type that
    // is not a string raises LogicErrorException.
    const ConversionCase cases[] = {
        {R"({"version": "1"})", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"({"id": "p"})", Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"({"id": "a b", "version": "1"})", Thrown<LogicErrorException>("Incorrect id format: a b")},
        {R"({"id": "p", "version": "1", "type": "Product"})",
         Thrown<CoreException>("'Product' is unknown manifest type name. Conversion to manifest type is failed.")},
        {R"({"id": "p", "version": "1", "type": 1})", Thrown<LogicErrorException>("JSON value 'type' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToProvide, cases);
}

TEST(ArpConverterTest, ReadsTheRecordAndKeepsTheDefaultPublisher)
{
    // A record without a publisher gets the built-in one, whereas the help link and the icon's
    // file name stay empty.
    const DataModel::ARP bare = Convert(&ManifestLoader::JsonObjectToArp, R"({"id": "zolva.tools"})");
    EXPECT_EQ(bare.GetId(), "zolva.tools");
    EXPECT_EQ(bare.GetPublisher(), "Zolva Corporation");
    EXPECT_EQ(bare.GetHelpLink(), "");
    EXPECT_EQ(bare.GetIcon().GetFileName(), "");

    // Braces are allowed in an id. The MIME type is given in upper case and must come back in
    // lower case.
    const DataModel::ARP full = Convert(&ManifestLoader::JsonObjectToArp, R"({
        "id": "{zolva-tools}", "publisher": "Someone Else", "helpLink": "https://help.invalid",
        "urlInfoAbout": "https://about.invalid", "urlUpdateInfo": "https://update.invalid",
        "icon": {"fileName": "icon.png", "mimeType": "IMAGE/PNG", "scaleFactor": 200}
    })");
    EXPECT_EQ(full.GetId(), "{zolva-tools}");
    EXPECT_EQ(full.GetPublisher(), "Someone Else");
    EXPECT_EQ(full.GetHelpLink(), "https://help.invalid");
    EXPECT_EQ(full.GetUrlInfoAbout(), "https://about.invalid");
    EXPECT_EQ(full.GetUrlUpdateInfo(), "https://update.invalid");
    EXPECT_EQ(full.GetIcon().GetFileName(), "icon.png");
    EXPECT_EQ(full.GetIcon().GetMimeType(), "image/png");
    EXPECT_EQ(full.GetIcon().GetScaleFactor(), 200);

    // The first row expects success: no key is required, not even the id. In the last row the icon
    // has no file name either, and the error is still about its MIME type, which is checked
    // against known types and not only for its form.
    const ConversionCase cases[] = {
        {R"({})", Nothing()},
        {R"({"id": "zolva tools"})", Thrown<LogicErrorException>("Incorrect id format: zolva tools")},
        {R"({"publisher": 1})", Thrown<LogicErrorException>("JSON value 'publisher' is not string")},
        {R"({"icon": "icon.png"})", Thrown<LogicErrorException>("JSON value 'icon' is not object")},
        {R"({"icon": {"mimeType": "image/nothing-such"}})",
         Thrown<LogicErrorException>("Incorrect MIME type: image/nothing-such")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToArp, cases);
}

} // namespace

} // namespace package_execution_converters_test
