// The sample run of the installer: lays out the signed offline package of
// the test-package builder (a product with four components) with a copy of
// the built installer and back end, serves its files from an HTTP server on
// 127.0.0.1, and runs the installer silently three times as a user would:
// install into a temporary folder, repair after one installed file was
// deleted, remove. Each step prints its command line, exit code, the
// installed files, the cache-database rows and the closing log lines. Exits
// 0 when every step did what it should, 1 otherwise.
//
// The package's signatures are made with the test PKI, and only these runs
// trust its root (the signature library's test preload, see
// TestPackage::Environment).
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <exception>

using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Testing::OfflineProduct;

namespace {

void Print(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

class SampleRun {
public:
    SampleRun()
        : package(Description(server.Url(""))), runs(package), installDir(QDir(package.Root()).filePath("install"))
    {
        ServePackageFolder(server, package);
    }

    bool Run()
    {
        Print(QString("Sample package: %1").arg(package.PackageFolder()));
        Print(QString("Installer:      %1").arg(package.InstallerProgram()));
        Print(QString("Served from:    %1").arg(server.Url("/package")));
        Print(QString("Install folder: %1").arg(installDir));

        const bool ok = Cycle();
        Print(ok ? "\nThe sample run succeeded." : "\nThe sample run FAILED.");
        return ok;
    }

private:
    // Stops at the first step that did not do what it should.
    bool Cycle()
    {
        // The optional component is left out unless asked for.
        const QStringList components = {coreId, docsId, pluginsId};
        const SilentRunResult install =
            Step("Install", runs.ActionArguments("install", productId, productVersion, installDir));
        if (!Check(install) || !Check(Installed() == InstalledNames(components), "the three default components' files") ||
            !Check(Rows("component_owner").size() == components.size() + 1, "the product and its components registered")) {
            return false;
        }

        const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
        const QByteArray content = ReadFile(deleted);
        QFile::remove(deleted);
        Print(QString("\nDeleted %1").arg(deleted));
        const SilentRunResult repair = Step("Repair", runs.ActionArguments("repair", productId, productVersion));
        if (!Check(repair) || !Check(QFileInfo(deleted).isFile() && ReadFile(deleted) == content, "the deleted file is back")) {
            return false;
        }

        const SilentRunResult remove = Step("Remove", runs.ActionArguments("remove", productId, productVersion));
        return Check(remove) && Check(Installed().isEmpty(), "no installed file is left") &&
               Check(Rows("component_owner").isEmpty(), "no registration is left") &&
               Check(remove.selfRemovalClosingLine == InstallerClosingLine(0),
                     "the installer's self-removal ended with code 0");
    }

    SilentRunResult Step(const QString& title, const QStringList& arguments)
    {
        Print(QString("\n== %1").arg(title));
        const SilentRunResult run = runs.Run(arguments);
        Print(run.command.join(' '));
        if (!run.standardOutput.trimmed().isEmpty()) {
            Print(run.standardOutput.trimmed());
        }
        if (!run.standardError.trimmed().isEmpty()) {
            Print("standard error: " + run.standardError.trimmed());
        }
        Print(QString("exit code %1").arg(run.exitCode));
        Print("Files in the install folder (without the user logs in logs/):");
        for (const QString& file : Installed()) {
            Print("  " + file);
        }
        for (const char* table : {"component", "install_dir", "package", "component_owner"}) {
            Print(QString("Rows of %1:").arg(table));
            for (const QString& row : Rows(table)) {
                Print("  " + row);
            }
        }
        Print("Closing log lines:");
        Print(QString("  %1\n    %2").arg(run.mainLog, run.closingLine));
        for (const QString& log : BackEndLogs(run)) {
            Print(QString("  %1\n    %2").arg(log, LastLoggedText(log)));
        }
        if (run.selfRemovalStarted) {
            Print(QString("  %1 (self-removal)\n    %2").arg(run.selfRemovalLog, run.selfRemovalClosingLine));
        }
        return run;
    }

    static QStringList BackEndLogs(const SilentRunResult& run)
    {
        return BackEndLogFiles(run.logFolder).filter(QRegularExpression("/stk\\.[^/]*$"));
    }

    // The run and every back-end run it started ended with code 0.
    static bool Check(const SilentRunResult& run)
    {
        bool backEndOk = !BackEndLogs(run).isEmpty();
        for (const QString& log : BackEndLogs(run)) {
            backEndOk = backEndOk && LastLoggedText(log) == "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";
        }
        return Check(!run.crashed && run.exitCode == 0 && run.closingLine == InstallerClosingLine(0),
                     "the installer ended with code 0") &&
               Check(backEndOk, "every back-end run ended with code 0");
    }

    static bool Check(bool condition, const QString& what)
    {
        Print(QString("%1 %2").arg(condition ? "ok:    " : "FAILED:", what));
        return condition;
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }
    QStringList Rows(const QString& table) const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT * FROM " + table);
    }

    HttpTestServer server;
    TestPackage package;
    SilentInstallerRuns runs;
    QString installDir;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    try {
        SampleRun sample;
        return sample.Run() ? 0 : 1;
    } catch (const std::exception& exception) {
        Print(QString("The sample run could not be prepared: %1").arg(exception.what()));
        return 1;
    }
}
