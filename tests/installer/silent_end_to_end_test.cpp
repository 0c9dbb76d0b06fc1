// Silent runs of the installer program with the real back end: a copy of the
// built installer installs a signed package whose payloads only the HTTP test
// server on 127.0.0.1 has, selects components from the command line, fails a
// download without leaving anything, and removes the product, after which its
// detached self-removing copy ends the way it should.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_end_to_end_test {
namespace {

using namespace OfflineProduct;

class SilentEndToEnd : public ::testing::Test {
protected:
    SilentEndToEnd()
    {
        ServePackageFolder(server, package);
        RemovePayloadsFromPackage(package);
    }

    SilentRunResult Install(const QStringList& extra = {}) const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, installDir) + extra);
    }

    // The ids of the registered components, sorted.
    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT c.id FROM component_owner o JOIN component c ON "
                                                    "c.record_id = o.component ORDER BY c.id");
    }

    static QStringList WithProduct(QStringList ids)
    {
        ids << productId;
        ids.sort();
        return ids;
    }

    QStringList PayloadRequests() const
    {
        QStringList targets;
        for (const HttpRequestRecord& request : server.Requests("GET")) {
            const QString target = QString::fromUtf8(request.target);
            if (!target.endsWith(".json") && !target.endsWith(".sig")) {
                targets << QFileInfo(target).fileName();
            }
        }
        targets.sort();
        return targets;
    }

    QString SessionFolder() const { return QDir(package.Home()).filePath(".local/share/zolva/sessions"); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
            "\nlog: " + run.mainLog)
        .toStdString();
}

TEST_F(SilentEndToEnd, AnInstallDownloadsThePayloadsAndRecordsTheProduct)
{
    const SilentRunResult run = Install();
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(0));
    EXPECT_TRUE(run.standardOutput.contains("The installation completed successfully.")) << Describe(run);

    // The optional component is left out unless asked for.
    const QStringList installed = {coreId, docsId, pluginsId};
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), InstalledNames(installed));
    for (const QString& id : installed) {
        const QMap<QString, QByteArray> files = InstalledFiles(id);
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
        }
    }
    EXPECT_EQ(PayloadRequests(), QStringList({"core.zip", "docs.tgz", "plugins.cup"}));
    EXPECT_EQ(Registered(), WithProduct(installed));

    const QStringList states = SqliteRows(RunDatabaseFile(package), "SELECT installer_cache_path FROM package");
    ASSERT_EQ(states.size(), 1);
    const QByteArray state = ReadFile(QDir(states.first()).filePath("state.json"));
    EXPECT_TRUE(state.contains("\"installState\": \"Installed\"")) << state.toStdString();
    EXPECT_TRUE(state.contains(installDir.toUtf8())) << state.toStdString();

    EXPECT_EQ(FilesBelow(SessionFolder()), QStringList()) << "every session of the run was completed";
    EXPECT_FALSE(run.selfRemovalStarted) << "an installed product keeps its installer";
    EXPECT_FALSE(ReadFile(run.mainLog).contains("Statistics wait timeout expired"))
        << "statistics are off: nothing to wait for";
}

struct SelectionCase {
    const char* name;
    QString components;
    int code;
    QStringList installed;
    // Printed by the run (on the standard error when it fails).
    QString output;
};

class SilentComponentSelection : public SilentEndToEnd, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SilentComponentSelection, InstallsExactlyTheListedComponents)
{
    const SilentRunResult run = Install({"--components", GetParam().components});
    ASSERT_EQ(run.exitCode, GetParam().code) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(GetParam().code));
    // A result on the standard output, a failure on the standard error.
    EXPECT_TRUE((GetParam().code == 0 ? run.standardOutput : run.standardError).contains(GetParam().output))
        << Describe(run);
    // Statistics are off: the run ends at its last step, with no wait for
    // a usage event that nobody sends.
    const QByteArray log = ReadFile(run.mainLog);
    EXPECT_TRUE(log.contains("No statistics are being sent")) << Describe(run);
    EXPECT_FALSE(log.contains("Statistics wait timeout expired")) << Describe(run);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), InstalledNames(GetParam().installed));
    EXPECT_EQ(Registered(), GetParam().installed.isEmpty() ? QStringList() : WithProduct(GetParam().installed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentComponentSelection,
    ::testing::Values(SelectionCase{"TwoOfFour", coreId + ":" + samplesId, 0, {coreId, samplesId}, "completed"},
                      // The plug-ins need the core, which comes with them.
                      SelectionCase{"WithWhatItNeeds", pluginsId, 0, {coreId, pluginsId}, "completed"},
                      SelectionCase{"UnknownId", coreId + ":zolva.studio.nothing", 3, {}, "zolva.studio.nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SilentEndToEnd, APayloadAnswering404EndsWithOneAndLeavesTheFolderAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(installDir));
    WriteFileAt(QDir(installDir).filePath("notes.txt"), "the user's own\n");
    const TreeSnapshot before = SnapshotTree(installDir);
    server.AddFault(("/package/" + package.PayloadUrlPath(docsId, "docs.tgz")).toUtf8(), HttpFault::WithStatus(404));

    const SilentRunResult run = Install();
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(1));
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), QStringList());
    // The user reads which server refused what, and where the log is.
    const QUrl url(server.Url(""));
    EXPECT_TRUE(run.standardError.contains(
        QString("The download from %1:%2 failed: the server answered with HTTP status 404").arg(url.host()).arg(url.port())))
        << Describe(run);
    EXPECT_TRUE(run.standardError.contains(QDir::toNativeSeparators(run.logFolder))) << Describe(run);
    EXPECT_FALSE(run.standardOutput.contains("404")) << "failures are told on the standard error";
}

// A download that takes its time is shown while it runs: the size of what
// is fetched, each file that arrived and each package operation, then the
// result. Written to a pipe, the lines are plain: no percentage redrawn.
TEST_F(SilentEndToEnd, ADownloadThatTakesItsTimeIsShownWhileItRuns)
{
    // The archive sends its first bytes, then nothing until the test lets it go on.
    server.AddFault(("/package/" + package.PayloadUrlPath(docsId, "docs.tgz")).toUtf8(),
                    HttpFault::Make(HttpFault::Kind::StallAfter, 100).ForMethod("GET"));
    QString logFolder;
    const std::unique_ptr<QProcess> process =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logFolder);
    QString seen;
    const auto printed = [&](const QString& text) {
        return WaitUntil([&] {
            seen += QString::fromUtf8(process->readAllStandardOutput());
            return seen.contains(text) || process->state() == QProcess::NotRunning;
        }) && seen.contains(text);
    };
    ASSERT_TRUE(printed("Downloading ")) << seen.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return server.StalledCount() == 1; }));
    EXPECT_NE(process->state(), QProcess::NotRunning) << "the line came while the download waited";
    EXPECT_FALSE(seen.contains("Downloaded docs.tgz")) << seen.toStdString();
    server.ReleaseStalls();

    const TestRunResult run = FinishRun(*process);
    const QString output = seen + run.standardOutput;
    ASSERT_EQ(run.exitCode, 0) << output.toStdString() << run.standardError.toStdString();
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    const auto first = [&lines](const QString& start) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(start)) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    for (const QString file : {"core.zip", "docs.tgz", "plugins.cup"}) {
        const qsizetype line = first("Downloaded " + file + " (");
        ASSERT_GE(line, 0) << file.toStdString() << "\n" << output.toStdString();
        EXPECT_TRUE(lines.at(line).endsWith(" bytes)") || lines.at(line).endsWith("B)")) << lines.at(line).toStdString();
    }
    // One line per operation, numbered and named (by the title, else the id).
    const QStringList operations = lines.filter(QRegularExpression("^Installing \\d+ of \\d+: "));
    ASSERT_GE(operations.size(), 3) << output.toStdString();
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const QRegularExpressionMatch match =
            QRegularExpression("^Installing (\\d+) of (\\d+): (\\S.*)$").match(operations.at(i));
        ASSERT_TRUE(match.hasMatch()) << operations.at(i).toStdString();
        EXPECT_EQ(match.captured(1).toInt(), i + 1) << operations.at(i).toStdString();
        EXPECT_EQ(match.captured(2).toInt(), operations.size()) << operations.at(i).toStdString();
    }
    EXPECT_LT(first("Downloading "), first("Downloaded docs.tgz ("));
    EXPECT_LT(first("Installing " + QString::number(operations.size()) + " of "),
              first("The installation completed successfully."));
    EXPECT_FALSE(output.contains('\r')) << "no line is redrawn on a pipe";
    EXPECT_FALSE(output.contains("Downloading: ")) << "no percentage on a pipe";
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
}

// On a terminal the download shows a percentage, redrawn in place (a
// carriage return, no new line) while the server sends the archive in small
// pieces; the closing lines start on a line of their own.
TEST_F(SilentEndToEnd, OnATerminalTheDownloadShowsAPercentage)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty()) {
        GTEST_SKIP() << "no script(1) to give the run a terminal";
    }
    server.AddFault(("/package/" + package.PayloadUrlPath(docsId, "docs.tgz")).toUtf8(),
                    HttpFault::Make(HttpFault::Kind::Drip, 16, 40).ForMethod("GET"));
    QString command = "exec";
    for (const QString& word : QStringList{package.InstallerProgram(), "--silent"} +
                                   runs.ActionArguments("install", productId, productVersion, installDir) +
                                   QStringList{"--log-dir", QDir(package.Root()).filePath("terminal-logs")}) {
        command += " '" + QString(word).replace("'", "'\\''") + "'";
    }
    QProcess process;
    process.setProcessEnvironment(runs.Environment());
    process.setWorkingDirectory(package.Root());
    process.start(script, {"-qfec", command, "/dev/null"});
    const TestRunResult run = FinishRun(process);
    const QString output = run.standardOutput;
    ASSERT_EQ(run.exitCode, 0) << output.toStdString();
    const QRegularExpression percentage("\\rDownloading: \\d{1,3}% \\(");
    EXPECT_TRUE(percentage.match(output).hasMatch()) << output.toStdString();
    // The line after the redrawn one is a line of its own.
    // (The terminal writes a line end as a carriage return and a line feed.)
    const QString shown = QString(output).remove("\033[K");
    EXPECT_TRUE(QRegularExpression("\\rDownloading: [^\\r\\n]*\\r?\\n").match(shown).hasMatch()) << output.toStdString();
    EXPECT_TRUE(output.contains("The installation completed successfully.")) << output.toStdString();
}

TEST_F(SilentEndToEnd, ARemoveEndsWithZeroAndTheSelfRemovingCopyFinishes)
{
    ASSERT_EQ(Install().exitCode, 0);
    const SilentRunResult run = runs.Run(runs.ActionArguments("remove", productId, productVersion));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(0));
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
    EXPECT_EQ(Registered(), QStringList());

    ASSERT_TRUE(run.selfRemovalStarted) << "nothing is left that needs the installer";
    EXPECT_EQ(run.selfRemovalClosingLine, InstallerClosingLine(0)) << run.selfRemovalLog.toStdString();
    EXPECT_FALSE(IsPresent(package.InstallerProgram()));

}

} // namespace
}  // namespace silent_end_to_end_test
} // namespace ZolvaInstaller::Testing
