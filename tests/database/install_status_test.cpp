// The install status of a package: what the database says, confirmed or
// overruled by the detect condition, and never installed for msi and rpm.
#include "database/condition_handler.h"
#include "database/db/cache_database.h"
#include "database/package_status.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/database/database_test_support.h"
#include "tests/support/recording_searcher.h"

#include <tuple>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;
using DataModel::ManifestType;

namespace {

// How a case's condition turns out once evaluated. Only True and False change the expected status;
// Empty and Failing leave the database's answer standing.
enum class Detect { Empty, Failing, True, False };

struct DetectCase {
    Detect detect;
    const char* name;
    QString expression;
};

// The expressions are judged against zolva.flag, which SetUp sets to "yes": the third compares
// equal, the fourth does not. The second has unclosed parentheses, so it cannot be evaluated at
// all.
const DetectCase detectCases[] = {
    {Detect::Empty, "NoCondition", ""},
    {Detect::Failing, "FailingCondition", "[zolva.flag] == ((("},
    {Detect::True, "TrueCondition", "[zolva.flag] == 'yes'"},
    {Detect::False, "FalseCondition", "[zolva.flag] == 'no'"},
};

// The enum value goes into the manifest, the text into the registered component and into the test
// name, so the two halves of a pair must agree.
const std::pair<ManifestType, const char*> kinds[] = {
    {ManifestType::zip, "zip"}, {ManifestType::tgz, "tgz"}, {ManifestType::cup, "cup"},
    {ManifestType::exe, "exe"}, {ManifestType::msi, "msi"}, {ManifestType::rpm, "rpm"},
};

// The parameter is the detect case, the package kind and whether the component is registered
// beforehand.
class InstallStatusTest
    : public MainLogTest,
      public ::testing::WithParamInterface<std::tuple<DetectCase, std::pair<ManifestType, const char*>, bool>> {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        variables.SetVariable("zolva.flag", QString("yes"));
    }

    TempTree files;
    MetaVariables::MetaVariablesManager variables;
};

// The back end's sequence: the database step, then the detect condition and
// the kind rule.
TEST_P(InstallStatusTest, BackEndAnswer)
{
    const auto& [detect, kind, registered] = GetParam();
    CacheDatabase database(files.Join("stowkeeper.db"), OpenMode::ReadWrite);
    if (registered) {
        // Id and version repeat those given to the manifest below, so that the lookup can find
        // this registration.
        database.PutComponent(MakeComponent("zolva.tool", "1.0", "", kind.second), MakeProduct("zolva.suite", "1.0"),
                              MakeDir("dir", "/opt/zolva"), MakePackage("zolva.tool.pkg", "1.0"));
    }
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.tool");
    manifest.SetVersion("1.0");
    manifest.SetType(kind.first);
    DataModel::DetectionCondition condition;
    condition.SetExpression(detect.expression);
    manifest.SetDetectionCondition(condition);

    PackageStatus status;
    // Fills the status that the next call then confirms or overrules, so the two calls cannot be
    // swapped.
    GetPackageInstallStatusFromCacheDatabase(database, manifest, status);
    UpdatePackageInstallStatus(manifest, variables, status);

    // The rules apply in rising priority: registration, then a condition that gave a result, then
    // the kind. An unregistered zip with a true condition ends up installed, while a registered
    // rpm with the same condition does not.
    bool expected = registered;
    if (detect.detect == Detect::True) {
        expected = true;
    } else if (detect.detect == Detect::False) {
        expected = false;
    }
    if (kind.first == ManifestType::msi || kind.first == ManifestType::rpm) {
        expected = false;
    }
    EXPECT_EQ(status.isInstalled, expected);
    // The condition never touches the registrations.
    EXPECT_EQ(status.states.size(), registered ? 1 : 0);

    // Each message is compared with a bool, so it must appear in its own case and be absent in the
    // other three.
    const QStringList lines = Logged();
    EXPECT_EQ(lines.contains("<GetPackageInstallStatusFromDetectCondition> There is no condition to evaluate for the "
                             "package zolva.tool"),
              detect.detect == Detect::Empty);
    EXPECT_EQ(lines.contains("<GetPackageInstallStatusFromDetectCondition> Evaluation of condition for the package "
                             "zolva.tool failed"),
              detect.detect == Detect::Failing);
}

// 4 conditions, 6 kinds and 2 registration states give 48 tests.
INSTANTIATE_TEST_SUITE_P(DatabaseAndCondition, InstallStatusTest,
                         ::testing::Combine(::testing::ValuesIn(detectCases), ::testing::ValuesIn(kinds),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // Builds names such as TrueCondition_msi_Registered. GoogleTest
                             // accepts only unique names of letters, digits and underscores here,
                             // which limits the texts in both tables.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).second +
                                    (std::get<2>(info.param) ? "_Registered" : "_NotRegistered");
                         });

class ConditionHandlerTest : public MainLogTest {
protected:
    MetaVariables::MetaVariablesManager variables;
};

TEST_F(ConditionHandlerTest, EvaluatesEachTimeWithTheCurrentValues)
{
    DataModel::DetectionCondition condition;
    condition.SetExpression("[zolva.count] > 2");
    // Built once, before zolva.count has a value, and reused for all steps, so a result kept from
    // an earlier step would show up as a mismatch.
    DetectConditionHandler handler(condition, variables);
    // Against "> 2", 3 holds, 1 does not and 5 holds again. The last value stays set for the check
    // after the loop.
    const struct {
        QVariant value;
        ConditionResult result;
    } steps[] = {{3, ConditionResult::True}, {1, ConditionResult::False}, {5, ConditionResult::True}};
    for (const auto& step : steps) {
        variables.SetVariable("zolva.count", step.value);
        EXPECT_EQ(handler.Evaluate(), step.result) << step.value.toInt();
    }
    // The expression was copied: changing the condition later changes nothing.
    condition.SetExpression("false");
    // zolva.count is still 5, so the copied expression gives True, whereas the new text "false"
    // would not.
    EXPECT_EQ(handler.Evaluate(), ConditionResult::True);
}

TEST_F(ConditionHandlerTest, EmptyConditionAsksNoVariable)
{
    auto searcher = std::make_shared<RecordingSearcher>(&variables, QList<QString>{"zolva.flag"},
                                                        Always({{"zolva.flag", QString("yes")}}));
    variables.AddSearcher(searcher);
    DataModel::ExecutionCondition empty;
    // An empty condition yields None, which is distinct from False.
    EXPECT_EQ(ConditionHandler(empty, variables).Evaluate(), ConditionResult::None);
    EXPECT_EQ(searcher->Runs(), 0);

    DataModel::ExecutionCondition asking;
    asking.SetExpression("[zolva.flag] == 'yes'");
    EXPECT_EQ(ConditionHandler(asking, variables).Evaluate(), ConditionResult::True);
    // The single run comes from this second condition, which shows that the searcher is reachable
    // and that the zero above is meaningful.
    EXPECT_EQ(searcher->Runs(), 1);
}

} // namespace
