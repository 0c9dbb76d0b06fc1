// Manifests whose searchers or conditions go wrong, run through the real
// back end: the run ends on its own with a clear log line and exit code 0 or
// 1, never by a signal and never after a long wait.
#include "tests/stowkeeper/backend_run_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString faultyComponentId = "zolva.faulty.tools";
// Far above what a run of this package takes, far below a hang.
constexpr int kRunLimitMs = 10000;

struct FaultyCase {
    const char* title;
    // JSON text of the component's "searchers", empty for none.
    QString searchers;
    // The condition of the component's post-install action.
    QString condition;
    // A line the run's log holds.
    QString logged;
};

void PrintTo(const FaultyCase& test, std::ostream* out)
{
    *out << test.title;
}

// The component installs its files; its action writes a marker when its
// condition holds.
TestPackageDescription Describe(const FaultyCase& test)
{
    TestUnifiedPackage component = ZipComponent(faultyComponentId, toolFiles);
    if (!test.searchers.isEmpty()) {
        component.extraMembers = {{"searchers", test.searchers}};
    }
    component.detectCondition = test.condition;
    component.payloads << TestPayload::Script("mark.sh", ": > \"$1\"\n");
    TestCustomAction mark;
    mark.id = "mark.when.condition.holds";
    mark.fileName = "[Payload]/mark.sh";
    mark.executionType = "post-install";
    mark.parameters = {"[InstallDir]/marker"};
    mark.condition = test.condition;
    component.customActions = {mark};
    return ProductWith({component});
}

QString LogText(const BackEndRun& run)
{
    QString text;
    for (const QString& log : BackEndLogFiles(run.package.LogFolder())) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(file.readAll());
        }
    }
    return text;
}

class FaultyConditionsTest : public ::testing::TestWithParam<FaultyCase> {};

TEST_P(FaultyConditionsTest, InstallEndsCleanlyAndTheConditionIsFalse)
{
    const FaultyCase& test = GetParam();
    BackEndRun run{Describe(test)};
    const TestRunResult install = run.package.Run(run.Arguments("install", faultyComponentId), kRunLimitMs);

    ASSERT_FALSE(install.crashed) << "a signal or a hang; standard error: " << install.standardError.toStdString();
    EXPECT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles)) << "the action's condition must not hold";
    EXPECT_TRUE(LogText(run).contains(test.logged)) << test.logged.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyConditionsTest,
    ::testing::Values(FaultyCase{"SearcherNamingItself", R"([{"id":["X"],"fileName":"[X]/bin"}])", R"([X] != "")",
                                 "<MetaVariablesManager> Looping detected!"},
                      FaultyCase{"SearchersNamingEachOther",
                                 R"([{"id":["X"],"fileName":"[Y]/bin"},{"id":["Y"],"fileName":"[X]/bin"}])",
                                 R"([X] != "")", "<MetaVariablesManager> Looping detected!"},
                      FaultyCase{"ObjectWithEndlessGetter", {}, "({get x(){while(true){}}})",
                                 "Reason: <Expression>: error :refused at character 2: '{'"},
                      FaultyCase{"HugeNativeWork", {}, "'x'.repeat(2**30).length > 0",
                                 "Reason: <Expression>: error :refused at character 5: 'repeat'"}),
    [](const ::testing::TestParamInfo<FaultyCase>& info) { return std::string(info.param.title); });

} // namespace
