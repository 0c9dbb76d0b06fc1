// A run that fails after start-up tells the user on standard error why (the
// step that failed and its reason) and which log file has the rest.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString componentId = "zolva.report.tools";

QString Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(FailedRunReportTest, AWrongPayloadNamesTheFailedStepItsReasonAndTheLog)
{
    const BackEndRun run(ProductWith({ZipComponent(componentId, toolFiles)}));
    // Same size, other bytes: only the checksum can tell.
    const QString payload = run.package.PayloadPath(componentId, componentId + ".zip");
    QByteArray bytes = ReadFile(payload);
    // Taken before the buffer is altered: this is the checksum the package was built with, while
    // the later call on the same buffer gives that of the damaged file.
    const QString expected = Sha256Hex(bytes);
    // XOR with a constant other than zero changes the byte whatever its value (0x00 becomes 0x5a,
    // 0x5a becomes 0x00), so the two checksums differ while the length stays the same.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    WriteFileAt(payload, bytes);

    const TestRunResult result = run.Run("install", componentId);
    EXPECT_EQ(result.exitCode, 1);
    // The three values go into one arg() call, which fills the places in a single pass: a percent
    // sign in the payload path is not taken for a place of its own.
    const QString reason = QString("The payload file '%1' is damaged or was changed: its SHA-256 checksum is %2, the "
                                   "package expects %3.")
                               .arg(payload, Sha256Hex(bytes), expected);
    EXPECT_EQ(WithoutLogFileLine(result.standardError),
              "Error: Sequence execution failed.\nStep ValidatePayload failed: " + reason + "\n");
    const QString named = NamedLogFile(result.standardError);
    ASSERT_FALSE(named.isEmpty()) << result.standardError.toStdString();
    EXPECT_TRUE(BackEndLogFiles(run.package.LogFolder()).contains(QFileInfo(named).absoluteFilePath()));
    const QStringList texts = LogTexts(named);
    ASSERT_FALSE(texts.isEmpty());
    // The log must give the same reason, word for word, as standard error does.
    EXPECT_TRUE(texts.join('\n').contains("failed with error: " + reason));
    EXPECT_EQ(texts.last(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<");
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
}

} // namespace

// Another process holds the cache database for the whole run: the run fails
// and says that the database is in use, not only what SQLite answered.
TEST(FailedRunReportTest, ADatabaseHeldByAnotherProcessIsReportedAsInUse)
{
    const BackEndRun run(ProductWith({ZipComponent(componentId, toolFiles)}));
    // The removal below needs a registered package, and the holder a database to lock.
    const TestRunResult install = run.Run("install", componentId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();

    QProcess holder;
    holder.start("sqlite3", {RunDatabaseFile(run.package)});
    ASSERT_TRUE(holder.waitForStarted());
    // The shell works through its input in order, so the word comes back only after BEGIN
    // EXCLUSIVE has been dealt with. Its input stays open, which keeps the shell and its
    // transaction alive.
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    QByteArray answer;
    // The answer may arrive in pieces, so it is collected; a minute without output ends the wait,
    // and the check below then fails.
    while (!answer.contains("locked") && holder.waitForReadyRead(60000)) {
        answer += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(answer.contains("locked")) << "the holder did not get the database";

    const TestRunResult remove = run.Run("remove", componentId);
    // Only after the run has returned: released earlier, the lock could be gone before the removal
    // meets it.
    holder.write("ROLLBACK;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());

    EXPECT_EQ(remove.exitCode, 1);
    // The line breaks at both ends require the message to be a line of its own, whatever else is
    // reported around it.
    EXPECT_TRUE(remove.standardError.contains(
        "\nThe cache database is in use by another run (another installer or back end); try again when it has "
        "ended.\n"))
        << remove.standardError.toStdString();
    EXPECT_FALSE(NamedLogFile(remove.standardError).isEmpty()) << remove.standardError.toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles)) << "nothing was removed";
}
