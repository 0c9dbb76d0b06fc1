// A run that fails after start-up tells the user on standard error why (the
// step that failed and its reason) and which log file has the rest.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString componentId = "zolva.report.tools";

TEST(FailedRunReportTest, AWrongPayloadNamesTheFailedStepItsReasonAndTheLog)
{
    const BackEndRun run(ProductWith({ZipComponent(componentId, toolFiles)}));
    // Same size, other bytes: only the checksum can tell.
    const QString payload = run.package.PayloadPath(componentId, componentId + ".zip");
    QByteArray bytes = ReadFile(payload);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    WriteFileAt(payload, bytes);

    const TestRunResult result = run.Run("install", componentId);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(WithoutLogFileLine(result.standardError),
              "Error: Sequence execution failed.\n"
              "Step ValidatePayload failed: Unified package payload didn't pass integrity checks.\n");
    const QString named = NamedLogFile(result.standardError);
    ASSERT_FALSE(named.isEmpty()) << result.standardError.toStdString();
    EXPECT_TRUE(BackEndLogFiles(run.package.LogFolder()).contains(QFileInfo(named).absoluteFilePath()));
    const QStringList texts = LogTexts(named);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.join('\n').contains("failed with error: Unified package payload didn't pass integrity checks."));
    EXPECT_EQ(texts.last(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<");
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
}

} // namespace
