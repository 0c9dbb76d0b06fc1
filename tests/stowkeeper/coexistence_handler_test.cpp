// Upgrade rules are recognised but have no action here: one warning per rule.
#include "stowkeeper/installunits/coexistence_handler.h"

#include "datamodel/coexistence/coexistence.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallUnits::CoexistenceHandler;

namespace {

// Checks that the handler answers upgrade rules with log lines alone: one warning for each rule
// between a start and a completion message, and a true result. It also checks how a rule is
// sorted: an MSI upgrade, product or component code makes it an MsiUpgrade, anything else here an
// UnknownUpgrade. The tests start from RuleFor() and add at most one code or name.
const QString guid = "{12345678-1234-1234-1234-123456789ABC}";

// A rule with nothing but an id, which is sorted as UnknownUpgrade until a test adds an MSI code.
DataModel::Upgrade RuleFor(const QString& id)
{
    DataModel::Upgrade upgrade;
    upgrade.SetId(id);
    return upgrade;
}

class CoexistenceHandlerTest : public LogLinesTest {};

TEST_F(CoexistenceHandlerTest, WarnsOnceForEveryRuleAndSucceeds)
{
    DataModel::Coexistence coexistence(true);
    DataModel::Upgrade msi = RuleFor("zolva.old");
    // This rule is sorted as an MsiUpgrade, yet Execute logs the same "Unknown upgrade type" for
    // it as for the other two.
    msi.SetMsiUpgradeCode(guid);
    coexistence.PushBackUpgrade(msi);
    coexistence.PushBackUpgrade(RuleFor("zolva.older"));
    coexistence.PushBackUpgrade(RuleFor("zolva.older")); // equal rules are each reported

    const qsizetype mark = Mark();
    EXPECT_TRUE(CoexistenceHandler::Execute(coexistence, nullptr));
    // Comparing the full list fixes order and number: three rules give 1 + 3 + 1 = 5 lines.
    EXPECT_EQ(LinesSince(mark), (QStringList{"MESSAGE <CoexistenceHandler> Coexistence processing is started",
                                             "WARNING <CoexistenceHandler> Unknown upgrade type",
                                             "WARNING <CoexistenceHandler> Unknown upgrade type",
                                             "WARNING <CoexistenceHandler> Unknown upgrade type",
                                             "MESSAGE <CoexistenceHandler> Coexistence processing is completed"}));
}

TEST_F(CoexistenceHandlerTest, WithoutRulesOnlyStartsAndCompletes)
{
    const qsizetype mark = Mark();
    EXPECT_TRUE(CoexistenceHandler::Execute(DataModel::Coexistence(false), nullptr));
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList());
    // The two lines are the start and the completion message.
    EXPECT_EQ(LinesSince(mark).size(), 2);
}

TEST(CoexistenceUpgradeTypeTest, AnyMsiCodeMakesAnMsiRule)
{
    DataModel::Upgrade byUpgradeCode = RuleFor("a");
    byUpgradeCode.SetMsiUpgradeCode(guid);
    DataModel::Upgrade byProductCode = RuleFor("b");
    byProductCode.SetMsiProductCode(guid);
    DataModel::Upgrade byComponentCode = RuleFor("c");
    // Component codes form a list, and a single entry is enough.
    byComponentCode.PushBackMsiComponentCode(guid);
    DataModel::Upgrade byPackageName = RuleFor("d");
    // A package name is no MSI code, so the rule stays unknown just like one with an id alone.
    byPackageName.SetRpmName("zolva-tools");

    EXPECT_EQ(CoexistenceHandler::RecognizeUpgradeType(byUpgradeCode), CoexistenceHandler::MsiUpgrade);
    EXPECT_EQ(CoexistenceHandler::RecognizeUpgradeType(byProductCode), CoexistenceHandler::MsiUpgrade);
    EXPECT_EQ(CoexistenceHandler::RecognizeUpgradeType(byComponentCode), CoexistenceHandler::MsiUpgrade);
    EXPECT_EQ(CoexistenceHandler::RecognizeUpgradeType(byPackageName), CoexistenceHandler::UnknownUpgrade);
    EXPECT_EQ(CoexistenceHandler::RecognizeUpgradeType(RuleFor("e")), CoexistenceHandler::UnknownUpgrade);
}

} // namespace
