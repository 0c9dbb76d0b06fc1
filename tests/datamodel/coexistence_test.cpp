/*
 * Checks the rules that say how a package treats other installed versions: a Coexistence object
 * holds a list of Upgrade rules and a side-by-side flag. The tests cover the defaults of a rule,
 * its version ranges, and its handling of repeated and malformed values. Repeats are dropped with
 * a warning that is read from the captured log, whereas malformed text throws and leaves the field
 * as it was.
 */
#include "datamodel/coexistence/coexistence.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// The braces are part of the accepted format, and the capital hex digits matter because a test
// compares this text with its lower-case form.
const QString guid = "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}";

class UpgradeTest : public LoggedTest {};

TEST_F(UpgradeTest, DefaultRuleRemovesAnyVersionAndPreventsDowngrade)
{
    const Upgrade upgrade;
    EXPECT_EQ(upgrade.GetAction(), CoexistenceAction::remove);
    EXPECT_TRUE(upgrade.IsPreventDowngrade());
    EXPECT_FALSE(upgrade.IsUpgradeMode());
    EXPECT_TRUE(upgrade.GetId().isEmpty());
    EXPECT_TRUE(upgrade.GetLanguage().isEmpty());
    // The braced list needs one common element type, so the four getters must return the same
    // range type.
    for (const auto& range :
         {upgrade.GetVersion(), upgrade.GetMsiProductVersion(), upgrade.GetRpmVersion(), upgrade.GetDebVersion()}) {
        EXPECT_TRUE(range.IsMatchAnyVersion());
    }
}

// A null range is the opposite of the default one: it matches no version, not even a
// default-constructed one. Setting a range ends the null state, and the square bracket in "[1.0,)"
// includes 1.0 itself.
TEST_F(UpgradeTest, NullRangeMatchesNothingUntilARangeIsSet)
{
    Upgrade upgrade;
    upgrade.SetVersionToNull();
    EXPECT_TRUE(upgrade.GetVersion().IsNull());
    EXPECT_FALSE(upgrade.GetVersion().MatchRange(Core::Version("1.0")));
    EXPECT_FALSE(upgrade.GetVersion().MatchRange(Core::Version()));
    upgrade.SetVersion("[1.0,)");
    EXPECT_FALSE(upgrade.GetVersion().IsNull());
    EXPECT_TRUE(upgrade.GetVersion().MatchRange(Core::Version("1.0")));
}

TEST_F(UpgradeTest, ComponentCodesAndRemovePropertiesKeepTheFirstEntry)
{
    Upgrade upgrade;
    // The id is set because the component code warning quotes it.
    upgrade.SetId("old.product");
    upgrade.PushBackMsiComponentCode(guid);
    upgrade.PushBackMsiComponentCode(guid.toLower()); // other letter case: another code
    upgrade.PushBackMsiComponentCode(guid);
    upgrade.PushBackMsiRemoveProperty("b", "1");
    upgrade.PushBackMsiRemoveProperty("a", "2");
    upgrade.PushBackMsiRemoveProperty("B", "3");
    upgrade.PushBackMsiRemoveProperty("b", "4");

    EXPECT_EQ(upgrade.GetMsiComponentCodes(), QStringList({guid, guid.toLower()}));
    const QMap<QString, QString> properties = upgrade.GetMsiRemoveProperty();
    // QMap sorts its keys by character code, so the capital "B" comes before "a". "B" and "b" are
    // separate keys, and "b" keeps its first value "1" although "4" was pushed later.
    EXPECT_EQ(properties.keys(), QStringList({"B", "a", "b"}));
    EXPECT_EQ(properties.value("b"), "1");
    EXPECT_EQ(Warnings(),
              QStringList({"<Upgrade::PushBackMsiComponentCode> Upgrade [old.product] already has msiComponentCode [" +
                               guid + "]",
                           "<Upgrade::PushBackMsiRemoveProperty>. msiRemoveProperties already has value [1] for key "
                           "[b]"}));
}

TEST_F(UpgradeTest, ValidatedFieldsRefuseBadTextWithoutSideEffects)
{
    Upgrade upgrade;
    // Taking 36 characters from position 1 strips both braces, which is enough to have the code
    // refused.
    EXPECT_TRUE(ThrowsLogicError([&] { upgrade.PushBackMsiComponentCode(guid.mid(1, 36)); },
                                 "Incorrect MSI component code format: " + guid.mid(1, 36)));
    EXPECT_TRUE(upgrade.GetMsiComponentCodes().isEmpty());
    EXPECT_TRUE(Warnings().isEmpty());

    // The name rules differ by package format: the underscore in "lib_foo" is refused for DEB but
    // accepted for RPM.
    EXPECT_TRUE(ThrowsLogicError([&] { upgrade.SetDebName("lib_foo"); }, "Incorrect DEB name format: lib_foo"));
    upgrade.SetRpmName("lib_foo");
    EXPECT_EQ(upgrade.GetRpmName(), "lib_foo");
    EXPECT_TRUE(upgrade.GetDebName().isEmpty());
    EXPECT_TRUE(ThrowsLogicError([&] { upgrade.SetId("a/b"); }, "Incorrect id format: a/b"));
    EXPECT_TRUE(ThrowsLogicError([&] { upgrade.SetMsiProductCode("x"); }, "Incorrect MSI product code format: x"));
    EXPECT_TRUE(ThrowsLogicError([&] { upgrade.SetMsiUpgradeCode("x"); }, "Incorrect MSI upgrade code format: x"));
    // The bounds are reversed, 2.0 before 1.0. The range must still be the default that matches
    // any version afterwards.
    EXPECT_ANY_THROW(upgrade.SetRpmVersion("[2.0,1.0]"));
    EXPECT_TRUE(upgrade.GetRpmVersion().IsMatchAnyVersion());
}

// Values come back as they were set, except the language, which is normalised to lower case with a
// hyphen: "de_DE" becomes "de-de".
TEST_F(UpgradeTest, StoresWhatTheEngineReads)
{
    Upgrade upgrade;
    upgrade.SetId("old.product");
    upgrade.SetLanguage("de_DE");
    upgrade.SetAction(CoexistenceAction::optionalRemove);
    upgrade.SetPreventDowngrade(false);
    upgrade.SetUpgradeMode(true);
    upgrade.SetMsiProductCode(guid);
    upgrade.SetMsiUpgradeCode(guid);
    upgrade.SetMsiProductVersion("[1.0,)");
    upgrade.SetDebName("libfoo");
    upgrade.SetDebVersion("[2.0]");
    EXPECT_EQ(upgrade.GetLanguage(), "de-de");
    EXPECT_EQ(upgrade.GetAction(), CoexistenceAction::optionalRemove);
    EXPECT_FALSE(upgrade.IsPreventDowngrade());
    EXPECT_TRUE(upgrade.IsUpgradeMode());
    EXPECT_EQ(upgrade.GetMsiProductCode(), guid);
    EXPECT_EQ(upgrade.GetMsiUpgradeCode(), guid);
    EXPECT_EQ(upgrade.GetMsiProductVersion().ToString(), "[1.0,)");
    EXPECT_EQ(upgrade.GetDebVersion().ToString(), "[2.0]");
}

// Unlike component codes, rules are not checked for repeats, so pushing the same rule twice gives
// two entries.
TEST(CoexistenceTest, RulesAreAllKept)
{
    Coexistence coexistence(false);
    EXPECT_FALSE(coexistence.IsSXSMode());
    EXPECT_TRUE(coexistence.GetUpgrades().isEmpty());
    Upgrade rule;
    rule.SetId("old");
    coexistence.PushBackUpgrade(rule);
    coexistence.PushBackUpgrade(rule);
    coexistence.SetSXSMode(true);
    EXPECT_EQ(coexistence.GetUpgrades().size(), 2);
    EXPECT_TRUE(coexistence.IsSXSMode());
}

} // namespace
