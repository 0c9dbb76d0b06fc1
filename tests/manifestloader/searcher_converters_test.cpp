/*
 * Feeds JSON texts to ManifestLoader::JsonObjectToSearcher and checks what comes back: a filled
 * Searcher, or an exception of a given type with a given text. Accepted texts go through
 * ToSearcher and are examined with the getters, while refused ones sit in a table that
 * ExpectConversions runs against the same converter. Two further groups look at what follows from
 * an accepted text: how languages are rewritten and logged, and which SearcherType the filled
 * criteria lead to. Version ranges are compared as text, with the expected text produced by
 * RangeText.
 */
#include "manifestloader/manifest_loader.h"

#include "core/version_range.h"
#include "datamodel/any_version_range.h"
#include "datamodel/searchers/searcher.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::Searcher;
using DataModel::SearcherType;

// Expected text of a range that no key has set. RangeText makes it from an empty range text, so an
// absent version key is held to give the same range as an empty one.
const QString anyVersion = RangeText("");

// Takes the converter as a member pointer, so these texts enter by the same door as the refusal
// table. Meant for definitions that should convert; a refusal is checked by type and message in
// that table instead.
Searcher ToSearcher(const QString& text)
{
    return Convert(&ManifestLoader::JsonObjectToSearcher, text);
}

// Fills all the fields from one definition. The values differ from key to key, so a key stored in
// another key's field makes at least one comparison fail; keep new values distinct for the same
// reason.
TEST(JsonObjectToSearcherTest, ReadsEveryKeyIntoItsField)
{
    // The last two keys have no effect. "environmentVar" looks like the getter GetEnvironmentVar,
    // but the field is filled from "environmentVariable", so ZOLVA_HOME is expected and not
    // IGNORED. Unknown keys such as these are passed over, not refused.
    const Searcher s = ToSearcher(R"j({
        "customFileName": "bin/probe", "customFunction": "Probe", "customOutputFormat": "json",
        "debName": "libzolva1.0+dfsg", "debVersion": "[1.0,2.0)", "defaultValue": "fallback",
        "environmentVariable": "ZOLVA_HOME", "fileName": "[InstallDir]/lib/a.so", "fileVersion": "[3.1]",
        "global": true,
        "msiProductCode": "{01234567-89ab-cdef-0123-456789ABCDEF}", "msiProductVersion": "(1.0,)",
        "msiUpgradeCode": "{11111111-2222-3333-4444-555555555555}", "msiInstallPath": "C:/Zolva",
        "registryData": "data", "registryKey": "HKLM/Zolva", "registryType": "REG_SZ", "registryValue": "Path",
        "rpmName": "zolva_tools+x", "rpmVersion": "[2.0,3.0]",
        "upLanguage": "de_DE", "upName": "zolva.compiler", "upVersion": "[4.0,5.0)",
        "upProductLanguage": "fr-FR", "upProductName": "Zolva Suite", "upProductVersion": "[2024.1]",
        "graphUpLanguage": "ja_JP", "graphUpName": "zolva.debugger", "graphUpVersion": "(,9.0]",
        "id": ["CompilerDir", "CompilerDir", "Compiler"],
        "msiComponentCodes": ["{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"],
        "customParameters": ["--root", "[InstallDir]"],
        "certificateFileNames": ["a.pem", "b.pem"],
        "environmentVar": "IGNORED", "kind": "file"})j");

    EXPECT_EQ(s.GetCustomFileName(), "bin/probe");
    EXPECT_EQ(s.GetCustomFunction(), "Probe");
    EXPECT_EQ(s.GetCustomOutputFormat(), "json");
    EXPECT_EQ(s.GetDebName(), "libzolva1.0+dfsg");
    EXPECT_EQ(s.GetDebVersion().ToString(), RangeText("[1.0,2.0)"));
    EXPECT_EQ(s.GetDefaultValue(), "fallback");
    EXPECT_EQ(s.GetEnvironmentVar(), "ZOLVA_HOME");
    EXPECT_EQ(s.GetFileName(), "[InstallDir]/lib/a.so");
    EXPECT_EQ(s.GetFileVersion().ToString(), RangeText("[3.1]"));
    EXPECT_TRUE(s.GetGlobal());
    // Hex digits keep their case: this code mixes abcdef with ABCDEF and comes back as written.
    EXPECT_EQ(s.GetMsiProductCode(), "{01234567-89ab-cdef-0123-456789ABCDEF}");
    EXPECT_EQ(s.GetMsiProductVersion().ToString(), RangeText("(1.0,)"));
    EXPECT_EQ(s.GetMsiUpgradeCode(), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(s.GetMsiInstallPath(), "C:/Zolva");
    EXPECT_EQ(s.GetRegistryData(), "data");
    EXPECT_EQ(s.GetRegistryKey(), "HKLM/Zolva");
    EXPECT_EQ(s.GetRegistryType(), "REG_SZ");
    EXPECT_EQ(s.GetRegistryValue(), "Path");
    EXPECT_EQ(s.GetRpmName(), "zolva_tools+x");
    EXPECT_EQ(s.GetRpmVersion().ToString(), RangeText("[2.0,3.0]"));
    // Languages are the texts here that do not come back as written. The underscore becomes a
    // hyphen and the letters become lower case, so "de_DE" reads as "de-de"; "fr-FR" below needs
    // only the second step.
    EXPECT_EQ(s.GetUpLanguage(), "de-de");
    EXPECT_EQ(s.GetUpName(), "zolva.compiler");
    EXPECT_EQ(s.GetUpVersion().ToString(), RangeText("[4.0,5.0)"));
    EXPECT_EQ(s.GetUpProductLanguage(), "fr-fr");
    EXPECT_EQ(s.GetUpProductName(), "Zolva Suite");
    EXPECT_EQ(s.GetUpProductVersion().ToString(), RangeText("[2024.1]"));
    EXPECT_EQ(s.GetGraphUpLanguage(), "ja-jp");
    EXPECT_EQ(s.GetGraphUpName(), "zolva.debugger");
    EXPECT_EQ(s.GetGraphUpVersion().ToString(), RangeText("(,9.0]"));
    // Lists keep their order and their repeats.
    EXPECT_EQ(s.GetIds(), QList<QString>({"CompilerDir", "CompilerDir", "Compiler"}));
    EXPECT_EQ(s.GetMsiComponentCodes(),
              QList<QString>({"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"}));
    EXPECT_EQ(s.GetCustomParameters(), QList<QString>({"--root", "[InstallDir]"}));
    EXPECT_EQ(s.GetCertificateFileNames(), QList<QString>({"a.pem", "b.pem"}));
}

// An id given as a plain string counts as a list of one. It names the searcher without being a
// criterion, so the detected type stays Unknown.
TEST(JsonObjectToSearcherTest, OnlyAnIdLeavesEveryCriterionAsConstructed)
{
    const Searcher s = ToSearcher(R"j({"id": "Alone"})j");
    EXPECT_EQ(s.GetIds(), QList<QString>({"Alone"}));
    EXPECT_EQ(s.DetectSearcherType(), SearcherType::Unknown);
    EXPECT_FALSE(s.GetGlobal());
    // The language belongs in this list because an absent key leaves it empty; a key that is
    // present with an empty text gives "en-us" instead, as the language test shows.
    for (const QString& text :
         {s.GetFileName(), s.GetCustomFileName(), s.GetDefaultValue(), s.GetEnvironmentVar(), s.GetUpName(),
          s.GetUpLanguage(), s.GetGraphUpName(), s.GetDebName(), s.GetRpmName(), s.GetMsiProductCode()}) {
        EXPECT_EQ(text, "");
    }
    for (const Core::VersionRange& range :
         {s.GetFileVersion(), s.GetUpVersion(), s.GetUpProductVersion(), s.GetGraphUpVersion(),
          s.GetMsiProductVersion(), s.GetDebVersion(), s.GetRpmVersion()}) {
        EXPECT_EQ(range.ToString(), anyVersion);
    }
    EXPECT_TRUE(s.GetMsiComponentCodes().isEmpty());
    EXPECT_TRUE(s.GetCustomParameters().isEmpty());
    EXPECT_TRUE(s.GetCertificateFileNames().isEmpty());

    // An empty list satisfies the required id key. Only a missing key is reported as a missing
    // field, so code that uses GetIds must cope with no ids at all.
    EXPECT_TRUE(ToSearcher(R"j({"id": []})j").GetIds().isEmpty());
}

TEST(JsonObjectToSearcherTest, RefusesBadDefinitions)
{
    const QString guid = "{01234567-89ab-cdef-0123-456789abcdef}";
    // Each case pairs a definition with the exact exception expected from it. The missing id is
    // the one ManifestSchemaException; a value of the wrong type or form gives a
    // LogicErrorException. A bad list element is reported with an empty name, because elements
    // have no key: ["V", 7] complains about ''. Among the ranges, "(1.0)" has a message of its
    // own, since round brackets exclude the only version it names, while "1.0" and "[1.0" fail on
    // their format.
    const ConversionCase cases[] = {
        {R"j({"fileName": "a.so"})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": 7})j", Thrown<LogicErrorException>("JSON value 'id' is not string")},
        {R"j({"id": ["V", 7]})j", Thrown<LogicErrorException>("JSON value '' is not string")},
        // The id is read after every single-value key: a bad criterion is
        // what a definition without id reports.
        {R"j({"msiProductCode": "01234567-89ab-cdef-0123-456789abcdef"})j",
         Thrown<LogicErrorException>("Incorrect MSI product code format: 01234567-89ab-cdef-0123-456789abcdef")},
        {R"j({"id": "V", "graphUpVersion": "[2.0,1.0]"})j",
         Thrown<LogicErrorException>("Invalid version range format, minimal version is greater than maximal "
                                     "version: [2.0,1.0]")},
        {R"j({"id": "V", "msiUpgradeCode": "{0123}"})j",
         Thrown<LogicErrorException>("Incorrect MSI upgrade code format: {0123}")},
        {R"j({"id": "V", "msiComponentCodes": "01234567-89ab-cdef-0123-456789abcdef"})j",
         Thrown<LogicErrorException>("Incorrect MSI component code format: 01234567-89ab-cdef-0123-456789abcdef")},
        {R"j({"id": "V", "upName": "zolva compiler"})j",
         Thrown<LogicErrorException>("Incorrect id format: zolva compiler")},
        {R"j({"id": "V", "graphUpName": "a/b"})j", Thrown<LogicErrorException>("Incorrect id format: a/b")},
        {R"j({"id": "V", "debName": "lib_zolva"})j",
         Thrown<LogicErrorException>("Incorrect DEB name format: lib_zolva")},
        {R"j({"id": "V", "rpmName": "zolva tools"})j",
         Thrown<LogicErrorException>("Incorrect RPM name format: zolva tools")},
        {R"j({"id": "V", "debVersion": "1.0"})j", Thrown<LogicErrorException>("Incorrect version range format: 1.0")},
        {R"j({"id": "V", "rpmVersion": "[1.0"})j", Thrown<LogicErrorException>("Incorrect version range format: [1.0")},
        {R"j({"id": "V", "fileVersion": "(1.0)"})j",
         Thrown<LogicErrorException>("Invalid version range format, version range specified incorrectly: (1.0)")},
        {R"j({"id": "V", "upVersion": "x"})j", Thrown<LogicErrorException>("Incorrect version range format: x")},
        {R"j({"id": "V", "upProductVersion": "[a]"})j",
         Thrown<LogicErrorException>("Incorrect version range format: [a]")},
        {R"j({"id": "V", "msiProductVersion": "]1.0]"})j",
         Thrown<LogicErrorException>("Incorrect version range format: ]1.0]")},
        {R"j({"id": "V", "fileName": 3})j", Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {R"j({"id": "V", "global": "true"})j", Thrown<LogicErrorException>("JSON value 'global' is not bool")},
        {R"j({"id": "V", "customParameters": [1]})j", Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToSearcher, cases);
    // The counterpart to the GUID refusals above: the same digits are accepted once they stand in
    // braces. One arg call replaces both %1 marks, so the product code and the component code are
    // tested together.
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToSearcher,
                         QString(R"j({"id": "V", "msiProductCode": "%1", "msiComponentCodes": ["%1"]})j").arg(guid)),
              Nothing());
}

// MainLogTest supplies Logged(), which the test needs because an unknown language leaves its trace
// in the log and not in an exception.
class SearcherLanguageTest : public MainLogTest {};

TEST_F(SearcherLanguageTest, LanguagesAreNormalisedAndAnUnknownOneIsLoggedNotRefused)
{
    // The json member stays a plain C string so that it can be streamed into the failure message.
    // Empty and unknown languages both fall back to "en-us", whereas a missing key leaves the
    // field empty.
    struct Case {
        const char* json;
        QString language;
    } const cases[] = {
        {R"j({"id": "V", "upLanguage": "en_US"})j", "en-us"},
        {R"j({"id": "V", "upLanguage": "EN-us"})j", "en-us"},
        {R"j({"id": "V", "upLanguage": ""})j", "en-us"},
        {R"j({"id": "V", "upLanguage": "klingon"})j", "en-us"},
        {R"j({"id": "V"})j", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToSearcher(c.json).GetUpLanguage(), c.language) << c.json;
    }
    // A bad language in one key does not keep another from being read: "klingon" is logged and
    // "de_AT" still arrives as "de-at".
    EXPECT_EQ(
        ToSearcher(R"j({"id": "V", "upProductLanguage": "klingon", "graphUpLanguage": "de_AT"})j").GetGraphUpLanguage(),
        "de-at");
    // The two entries come from the two "klingon" texts, one in the table and one just above. The
    // empty language also fell back to "en-us" but adds no entry, so it is not treated as a format
    // error.
    EXPECT_EQ(Logged().filter("Incorrect language format: ").size(), 2);
    EXPECT_TRUE(Logged().last().endsWith("Incorrect language format: klingon")) << Logged().last().toStdString();
}

struct KindCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    // Spliced in straight after the id, so a text that is not empty has to begin with a comma.
    const char* criteria;
    SearcherType kind;
};

class DetectSearcherTypeFromJsonTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DetectSearcherTypeFromJsonTest, FirstFilledCriterionInTheFixedOrderDecides)
{
    // With the criteria , "rpmName": "r" the text becomes {"id": "V", "rpmName": "r"}; with none
    // it is the bare id.
    const Searcher searcher = ToSearcher(QString(R"j({"id": "V"%1})j").arg(GetParam().criteria));
    EXPECT_EQ(searcher.DetectSearcherType(), GetParam().kind);
}

// Neighbouring cases overlap, which pins the whole order: File, Custom, Registry, Environment,
// Msi, Rpm, Deb, Up, GraphUp, FixedValue. A default value counts only when nothing earlier is
// filled, so beside an environment variable it does not change the type. Product names, product
// versions, install paths and languages only refine a search and leave the type Unknown on their
// own. A new type needs a case against the neighbour on either side.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DetectSearcherTypeFromJsonTest,
    ::testing::Values(
        KindCase{"Nothing", "", SearcherType::Unknown},
        KindCase{"FileBeforeCustom", R"(, "fileName": "a", "customFileName": "b", "registryKey": "k")",
                 SearcherType::File},
        KindCase{"CustomBeforeRegistry", R"(, "customFileName": "b", "registryKey": "k", "environmentVariable": "E")",
                 SearcherType::Custom},
        KindCase{"RegistryBeforeEnvironment", R"(, "registryKey": "k", "environmentVariable": "E")",
                 SearcherType::Registry},
        KindCase{"EnvironmentWithItsDefault", R"(, "environmentVariable": "E", "defaultValue": "d")",
                 SearcherType::Environment},
        KindCase{"EnvironmentBeforeMsi",
                 R"(, "environmentVariable": "E", "msiUpgradeCode": "{01234567-89ab-cdef-0123-456789abcdef}")",
                 SearcherType::Environment},
        KindCase{"MsiByComponentCodeAlone", R"(, "msiComponentCodes": "{01234567-89ab-cdef-0123-456789abcdef}")",
                 SearcherType::Msi},
        KindCase{"MsiByUpgradeCodeBeforeRpm",
                 R"(, "msiUpgradeCode": "{01234567-89ab-cdef-0123-456789abcdef}", "rpmName": "r")", SearcherType::Msi},
        KindCase{"MsiProductPathAloneIsNoCriterion", R"(, "msiInstallPath": "p", "msiProductVersion": "[1.0]")",
                 SearcherType::Unknown},
        KindCase{"RpmBeforeDeb", R"(, "rpmName": "r", "debName": "d")", SearcherType::Rpm},
        KindCase{"DebBeforeUp", R"(, "debName": "d", "upName": "u")", SearcherType::Deb},
        KindCase{"UpBeforeGraphUp", R"(, "upName": "u", "graphUpName": "g")", SearcherType::Up},
        KindCase{"GraphUpBeforeFixedValue", R"(, "graphUpName": "g", "defaultValue": "d")", SearcherType::GraphUp},
        KindCase{"DefaultValueAloneIsAFixedValue", R"(, "defaultValue": "d")", SearcherType::FixedValue},
        KindCase{"UpProductNameAloneIsNoCriterion", R"(, "upProductName": "Suite", "upLanguage": "de")",
                 SearcherType::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
