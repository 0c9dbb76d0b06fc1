// The real back end loads its script engine, and with it Qt Qml, only when
// it evaluates a condition; the conditions it evaluates then come out as
// they do in process.
#include "tests/stowkeeper/backend_run_support.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString engineComponentId = "zolva.engine.tools";

struct EngineCase {
    const char* title;
    // The condition of the component's post-install action; empty for an
    // action without one.
    QString condition;
    bool marked;
    bool engineLoaded;
};

void PrintTo(const EngineCase& test, std::ostream* out)
{
    *out << test.title;
}

// The component installs its files; its action writes a marker when it runs.
TestPackageDescription Describe(const EngineCase& test)
{
    TestUnifiedPackage component = ZipComponent(engineComponentId, toolFiles);
    component.payloads << TestPayload::Script("mark.sh", ": > \"$1\"\n");
    TestCustomAction mark;
    mark.id = "mark";
    mark.fileName = "[Payload]/mark.sh";
    mark.executionType = "post-install";
    mark.parameters = {"[InstallDir]/marker"};
    mark.condition = test.condition;
    component.customActions = {mark};
    return ProductWith({component});
}

// A run of the real back end whose standard error lists every object the
// dynamic loader loads.
TestRunResult RunListingLoads(const BackEndRun& run, const QString& action)
{
    QProcess process;
    QProcessEnvironment environment = run.package.Environment();
    environment.insert("LD_DEBUG", "files");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(run.package.Root());
    process.start(run.package.StowkeeperProgram(), run.Arguments(action, engineComponentId));
    return FinishRun(process);
}

bool LoadsQtQml(const TestRunResult& run)
{
    return run.standardError.contains("libQt6Qml.so");
}

class BackEndScriptEngineTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(BackEndScriptEngineTest, TheEngineIsLoadedOnlyToEvaluateAndEvaluatesAsInProcess)
{
    const EngineCase& test = GetParam();
    BackEndRun run{Describe(test)};
    const TestRunResult install = RunListingLoads(run, "install");
    ASSERT_FALSE(install.crashed);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    EXPECT_EQ(QFileInfo::exists(run.installDir + "/marker"), test.marked);
    EXPECT_EQ(LoadsQtQml(install), test.engineLoaded);

    // The removal looks at the action's condition again, if it has one.
    const TestRunResult removal = RunListingLoads(run, "remove");
    ASSERT_EQ(removal.exitCode, 0) << removal.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(run.installDir + "/bin/tool"));
    EXPECT_EQ(LoadsQtQml(removal), test.engineLoaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackEndScriptEngineTest,
    ::testing::Values(EngineCase{"NoCondition", {}, true, false},
                      EngineCase{"ConditionThatHolds", "'[InstallDir]' != '' && Math.max(1, 2) == 2", true, true},
                      EngineCase{"ConditionThatDoesNot", "[InstallDir] == 'elsewhere'", false, true}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.title); });

} // namespace
