/*
 * Covers the reading of a coexistence block, which is a mode flag with a list of upgrade rules,
 * and of a single rule by itself. Good input goes through Convert and is compared getter by
 * getter, refusals sit in tables of text and outcome run by ExpectConversions, and repeated
 * entries are checked through the log. The range a rule matches when it gives no version depends
 * on its other keys, which the parameterised suite spells out. Ranges are compared as text, so the
 * expected ones are rendered by the same library code.
 */
#include "manifestloader/manifest_loader.h"

#include "core/version_range.h"
#include "datamodel/any_version_range.h"
#include "datamodel/coexistence/coexistence.h"
#include "datamodel/coexistence/upgrade.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::CoexistenceAction;
using DataModel::Upgrade;

// What an absent version turns into: any version when the rule has an id or a language, the null
// range when it has neither. Both are kept as text for comparison with ToString().
const QString anyVersion = RangeText("");
const QString noVersion = Core::VersionRange::GetNull().ToString();

Upgrade ToUpgrade(const QString& text)
{
    return Convert(&ManifestLoader::JsonObjectToUpgrade, text);
}

// The rules keep their array order and are not merged: "zolva.b" appears twice in the text and
// twice in the result, unlike repeated component codes inside one rule.
TEST(JsonObjectToCoexistenceTest, ReadsTheModeAndTheRulesInOrder)
{
    const DataModel::Coexistence empty = Convert(&ManifestLoader::JsonObjectToCoexistence, "{}");
    EXPECT_FALSE(empty.IsSXSMode());
    EXPECT_TRUE(empty.GetUpgrades().isEmpty());

    const DataModel::Coexistence two = Convert(&ManifestLoader::JsonObjectToCoexistence, R"j({
        "sxsMode": true,
        "upgrades": [{"id": "zolva.b", "action": "remove"}, {"id": "zolva.a", "action": "optional-remove"},
                     {"id": "zolva.b", "action": "remove"}]})j");
    EXPECT_TRUE(two.IsSXSMode());
    // The count is asserted first because the checks below index up to 2.
    ASSERT_EQ(two.GetUpgrades().size(), 3);
    EXPECT_EQ(two.GetUpgrades()[0].GetId(), "zolva.b");
    EXPECT_EQ(two.GetUpgrades()[1].GetId(), "zolva.a");
    EXPECT_EQ(two.GetUpgrades()[1].GetAction(), CoexistenceAction::optionalRemove);
    EXPECT_EQ(two.GetUpgrades()[2].GetId(), "zolva.b");

    // A single object in place of the array is read as a list of one rule. The packages of the
    // bootstrapper and channel manifests do not allow this.
    const DataModel::Coexistence one =
        Convert(&ManifestLoader::JsonObjectToCoexistence, R"j({"upgrades": {"id": "zolva.c", "action": "remove"}})j");
    ASSERT_EQ(one.GetUpgrades().size(), 1);
    EXPECT_EQ(one.GetUpgrades()[0].GetId(), "zolva.c");
}

TEST(JsonObjectToCoexistenceTest, ABadRuleRefusesTheBlock)
{
    // In the second row the first rule is valid and the second lacks its action; the exception
    // leaves no partial block behind to use.
    const ConversionCase cases[] = {
        {R"j({"sxsMode": 1})j", Thrown<LogicErrorException>("JSON value 'sxsMode' is not bool")},
        {R"j({"upgrades": [{"action": "remove"}, {"id": "zolva.a"}]})j",
         Thrown<ManifestSchemaException>(NotFound("action"))},
        {R"j({"upgrades": ["zolva.a"]})j", Thrown<LogicErrorException>("JSON value '' is not object")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToCoexistence, cases);
}

// One rule and what it must turn into. The defaults are the values expected when the keys are
// absent, so a row states only what it changes; version has no such default and is given in each
// row.
struct RuleCase {
    // Becomes part of the test name, so it has to be unique in the suite and made of letters,
    // digits or underscores.
    const char* name;
    const char* json;
    QString version;
    CoexistenceAction action = CoexistenceAction::remove;
    // A rule prevents downgrades unless it says otherwise.
    bool preventDowngrade = true;
    bool upgradeMode = false;
};

class UpgradeRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UpgradeRuleTest, VersionActionAndFlags)
{
    const RuleCase& c = GetParam();
    const Upgrade upgrade = ToUpgrade(c.json);
    EXPECT_EQ(upgrade.GetVersion().ToString(), c.version);
    EXPECT_EQ(upgrade.GetAction(), c.action);
    EXPECT_EQ(upgrade.IsPreventDowngrade(), c.preventDowngrade);
    EXPECT_EQ(upgrade.IsUpgradeMode(), c.upgradeMode);
}

// The raw strings use the delimiter j because a half-open range such as "[1.0,2.0)" contains a
// parenthesis followed by a quote, which would end a plain raw string. In OtherCriteriaDoNotCount
// the rule names an MSI product code and an RPM package but no id, language or version, so it
// still gets the null range.
INSTANTIATE_TEST_SUITE_P(
    Rules, UpgradeRuleTest,
    ::testing::Values(
        // A rule that names nothing to match matches no version.
        RuleCase{"OnlyActionMatchesNoVersion", R"j({"action": "remove"})j", noVersion},
        RuleCase{"AnIdMatchesAnyVersion", R"j({"id": "zolva.a", "action": "remove"})j", anyVersion},
        RuleCase{"ALanguageMatchesAnyVersion", R"j({"language": "de_DE", "action": "remove"})j", anyVersion},
        RuleCase{"TheVersionIsParsed", R"j({"version": "[1.0,2.0)", "action": "remove"})j", RangeText("[1.0,2.0)")},
        RuleCase{"OtherCriteriaDoNotCount",
                 R"j({"action": "remove", "msiProductCode": "{01234567-89ab-cdef-0123-456789abcdef}",
                     "rpmName": "zolva"})j",
                 noVersion},
        RuleCase{"MixedCaseAction", R"j({"id": "a", "action": "Optional-Remove"})j", anyVersion,
                 CoexistenceAction::optionalRemove},
        RuleCase{"Flags", R"j({"id": "a", "action": "REMOVE", "preventDowngrade": false, "upgradeMode": true})j",
                 anyVersion, CoexistenceAction::remove, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonObjectToUpgradeTest, ReadsEveryKey)
{
    // Sets each key away from its default, so a key that is not read shows up as a difference. The
    // last member is unknown and must be ignored, even though its value is an object.
    const Upgrade u = ToUpgrade(R"j({
        "id": "zolva.old", "language": "en_US", "version": "(,3.0)", "action": "optional-remove",
        "preventDowngrade": false, "upgradeMode": true,
        "msiProductCode": "{01234567-89ab-cdef-0123-456789abcdef}",
        "msiUpgradeCode": "{FEDCBA98-7654-3210-FEDC-BA9876543210}", "msiProductVersion": "[1.0,)",
        "rpmName": "zolva_old", "rpmVersion": "[1.0]", "debName": "zolva-old", "debVersion": "[2.0,2.5]",
        "msiComponentCodes": ["{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}"],
        "msiRemoveProperties": {"ZREMOVE": "1", "ALL": "yes"}, "unknown": {"x": 1}})j");
    EXPECT_EQ(u.GetId(), "zolva.old");
    // The language is normalised, "en_US" becoming "en-us", while the MSI codes below keep the
    // letter case they were written in.
    EXPECT_EQ(u.GetLanguage(), "en-us");
    EXPECT_EQ(u.GetVersion().ToString(), RangeText("(,3.0)"));
    EXPECT_EQ(u.GetAction(), CoexistenceAction::optionalRemove);
    EXPECT_FALSE(u.IsPreventDowngrade());
    EXPECT_TRUE(u.IsUpgradeMode());
    EXPECT_EQ(u.GetMsiProductCode(), "{01234567-89ab-cdef-0123-456789abcdef}");
    EXPECT_EQ(u.GetMsiUpgradeCode(), "{FEDCBA98-7654-3210-FEDC-BA9876543210}");
    EXPECT_EQ(u.GetMsiProductVersion().ToString(), RangeText("[1.0,)"));
    EXPECT_EQ(u.GetRpmName(), "zolva_old");
    EXPECT_EQ(u.GetRpmVersion().ToString(), RangeText("[1.0]"));
    EXPECT_EQ(u.GetDebName(), "zolva-old");
    EXPECT_EQ(u.GetDebVersion().ToString(), RangeText("[2.0,2.5]"));
    EXPECT_EQ(u.GetMsiComponentCodes(),
              QList<QString>({"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}"}));
    // The extra parentheses are needed: the commas in the template arguments and braces would
    // otherwise split the macro's arguments. QMap orders by key, so the order in the text does not
    // matter.
    EXPECT_EQ(u.GetMsiRemoveProperty(), (QMap<QString, QString>{{"ALL", "yes"}, {"ZREMOVE", "1"}}));

    // Has no id, language or version, and gives the component code as a plain string, which is
    // read as a list of one.
    const Upgrade bare = ToUpgrade(R"j({"action": "remove", "msiComponentCodes":
                                        "{00000000-0000-0000-0000-000000000003}"})j");
    EXPECT_EQ(bare.GetId(), "");
    EXPECT_EQ(bare.GetLanguage(), "");
    EXPECT_EQ(bare.GetMsiComponentCodes(), QList<QString>({"{00000000-0000-0000-0000-000000000003}"}));
    // When absent, these three ranges mean any version. They do not follow the rule for the main
    // version, which would be the null range if only an action were given.
    EXPECT_EQ(bare.GetMsiProductVersion().ToString(), anyVersion);
    EXPECT_EQ(bare.GetRpmVersion().ToString(), anyVersion);
    EXPECT_EQ(bare.GetDebVersion().ToString(), anyVersion);
    EXPECT_TRUE(bare.GetMsiRemoveProperty().isEmpty());
}

TEST(JsonObjectToUpgradeTest, RefusesBadRules)
{
    // The name and code formats differ by field. MSI codes need both the braces and the hyphens,
    // and the underscore refused here in debName "zolva_old" is accepted in an rpmName. A range
    // whose ends are swapped, such as "[2.0,1.0]", has its own message, apart from the one for bad
    // syntax.
    const ConversionCase cases[] = {
        {R"j({"id": "zolva.a"})j", Thrown<ManifestSchemaException>(NotFound("action"))},
        {R"j({"id": "zolva.a", "action": "install"})j", Thrown<ManifestSchemaException>(NotAllowed("action"))},
        {R"j({"id": "zolva.a", "action": 1})j", Thrown<LogicErrorException>("JSON value 'action' is not string")},
        // id, language and version come before the action.
        {R"j({"id": "zolva a"})j", Thrown<LogicErrorException>("Incorrect id format: zolva a")},
        {R"j({"version": "1.0"})j", Thrown<LogicErrorException>("Incorrect version range format: 1.0")},
        {R"j({"action": "remove", "msiProductCode": "01234567-89ab-cdef-0123-456789abcdef"})j",
         Thrown<LogicErrorException>("Incorrect MSI product code format: 01234567-89ab-cdef-0123-456789abcdef")},
        {R"j({"action": "remove", "msiUpgradeCode": "{0123456789ab-cdef-0123-456789abcdef}"})j",
         Thrown<LogicErrorException>("Incorrect MSI upgrade code format: {0123456789ab-cdef-0123-456789abcdef}")},
        {R"j({"action": "remove", "msiComponentCodes": ["{00000000-0000-0000-0000-000000000001}", "{x}"]})j",
         Thrown<LogicErrorException>("Incorrect MSI component code format: {x}")},
        {R"j({"action": "remove", "msiProductVersion": "[2.0,1.0]"})j",
         Thrown<LogicErrorException>(
             "Invalid version range format, minimal version is greater than maximal version: [2.0,1.0]")},
        {R"j({"action": "remove", "debName": "zolva_old"})j",
         Thrown<LogicErrorException>("Incorrect DEB name format: zolva_old")},
        {R"j({"action": "remove", "rpmName": "zolva/old"})j",
         Thrown<LogicErrorException>("Incorrect RPM name format: zolva/old")},
        {R"j({"action": "remove", "rpmVersion": "[1.0"})j",
         Thrown<LogicErrorException>("Incorrect version range format: [1.0")},
        {R"j({"action": "remove", "debVersion": "x"})j",
         Thrown<LogicErrorException>("Incorrect version range format: x")},
        {R"j({"action": "remove", "preventDowngrade": "false"})j",
         Thrown<LogicErrorException>("JSON value 'preventDowngrade' is not bool")},
        {R"j({"action": "remove", "msiRemoveProperties": ["ALL"]})j",
         Thrown<LogicErrorException>("JSON value 'msiRemoveProperties' is not object")},
        {R"j({"action": "remove", "msiRemoveProperties": {"ALL": 1}})j",
         Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToUpgrade, cases);
}

class UpgradeWarningTest : public MainLogTest {};

// Repeats do not refuse the rule. The first entry stays, the later one is dropped, and each drop
// is logged once.
TEST_F(UpgradeWarningTest, RepeatedCodesAndPropertiesKeepTheFirstWithAWarning)
{
    // The key ALL stands twice in one object, so the result "first" shows that the earlier member
    // wins and the later one does not overwrite it.
    const Upgrade u = ToUpgrade(R"j({"id": "zolva.old", "action": "remove",
        "msiComponentCodes": ["{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000001}"],
        "msiRemoveProperties": {"ALL": "first", "ALL": "second"}})j");
    EXPECT_EQ(u.GetMsiComponentCodes(), QList<QString>({"{00000000-0000-0000-0000-000000000001}"}));
    EXPECT_EQ(u.GetMsiRemoveProperty(), (QMap<QString, QString>{{"ALL", "first"}}));
    // Counts the messages of Upgrade as a whole, so that together with the two checks below no
    // further warning can slip in.
    EXPECT_EQ(Logged().filter("<Upgrade::").size(), 2);
    EXPECT_EQ(Logged()
                  .filter("<Upgrade::PushBackMsiComponentCode> Upgrade [zolva.old] already has msiComponentCode "
                          "[{00000000-0000-0000-0000-000000000001}]")
                  .size(),
              1);
    EXPECT_EQ(Logged()
                  .filter("<Upgrade::PushBackMsiRemoveProperty>. msiRemoveProperties already has value [first] for key "
                          "[ALL]")
                  .size(),
              1);
}

} // namespace
