// The sample run of the installer: lays out the signed offline package of
// the test-package builder (a product with four components) with a copy of
// the built installer and back end, serves its files from an HTTP server on
// 127.0.0.1, and runs the installer silently three times as a user would:
// install into a temporary folder, repair after one installed file was
// deleted, remove. Then, with "--screenshots <folder>", the graphical mode
// in a layout of its own: the walker of the walk tests installs through the
// pages, offscreen with the software renderer, adds one component and
// removes another from the installed products, repairs the product after
// one of its files was deleted and removes it, each walk's screenshots in a
// subfolder of the
// given folder. Each step prints its command line, exit code, the installed
// files, the cache-database rows and the closing log lines (a walk also the
// pages it reached and whether each screenshot matches its reference, which
// is told, not required). Exits 0 when every step did what it should, 1
// otherwise.
//
// The package's signatures are made with the test PKI, and only these runs
// trust its root (the signature library's test preload, see
// TestPackage::Environment).
#include "tests/installer/gui_walk/screenshot_comparison.h"
#include "tests/installer/gui_walk/walk_layout.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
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

// Each step's title and exit code, for the summary at the end.
QStringList summary;

void Summarize(const QString& title, int exitCode)
{
    summary << QString("  %1 exit code %2").arg(title + ":", -20).arg(exitCode);
}

bool Check(bool condition, const QString& what)
{
    Print(QString("%1 %2").arg(condition ? "ok:    " : "FAILED:", what));
    return condition;
}

// The installed files without the user logs the runs keep in the folder.
QStringList InstalledBelow(const QString& folder)
{
    return FilesBelow(folder).filter(QRegularExpression("^(?!logs/)"));
}

void PrintRun(const QStringList& command, const TestRunResult& run)
{
    Print(command.join(' '));
    if (!run.standardOutput.trimmed().isEmpty()) {
        Print(run.standardOutput.trimmed());
    }
    if (!run.standardError.trimmed().isEmpty()) {
        Print("standard error: " + run.standardError.trimmed());
    }
    Print(QString("exit code %1").arg(run.exitCode));
}

// The installed files and the rows of the cache database.
void PrintMachine(const QString& installDir, const QString& database)
{
    Print("Files in the install folder (without the user logs in logs/):");
    for (const QString& file : InstalledBelow(installDir)) {
        Print("  " + file);
    }
    for (const char* table : {"component", "install_dir", "package", "component_owner"}) {
        Print(QString("Rows of %1:").arg(table));
        for (const QString& row : SqliteRows(database, QString("SELECT * FROM ") + table)) {
            Print("  " + row);
        }
    }
}

const QString backEndClosingLine = "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";

QStringList BackEndLogsIn(const QString& folder)
{
    return BackEndLogFiles(folder).filter(QRegularExpression("/stk\\.[^/]*$"));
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
        if (!CheckRun(install) || !Check(Installed() == InstalledNames(components), "the three default components' files") ||
            !Check(Rows("component_owner").size() == components.size() + 1, "the product and its components registered")) {
            return false;
        }

        const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
        const QByteArray content = ReadFile(deleted);
        QFile::remove(deleted);
        Print(QString("\nDeleted %1").arg(deleted));
        const SilentRunResult repair = Step("Repair", runs.ActionArguments("repair", productId, productVersion));
        if (!CheckRun(repair) || !Check(QFileInfo(deleted).isFile() && ReadFile(deleted) == content, "the deleted file is back")) {
            return false;
        }

        const SilentRunResult remove = Step("Remove", runs.ActionArguments("remove", productId, productVersion));
        return CheckRun(remove) && Check(Installed().isEmpty(), "no installed file is left") &&
               Check(!QFileInfo::exists(installDir),
                     "no folder the install made is left, the install folder included") &&
               Check(Rows("component_owner").isEmpty(), "no registration is left") &&
               Check(remove.selfRemovalClosingLine == InstallerClosingLine(0),
                     "the installer's self-removal ended with code 0");
    }

    SilentRunResult Step(const QString& title, const QStringList& arguments)
    {
        Print(QString("\n== %1").arg(title));
        const SilentRunResult run = runs.Run(arguments);
        Summarize(title, run.exitCode);
        PrintRun(run.command, run);
        PrintMachine(installDir, RunDatabaseFile(package));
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

    static QStringList BackEndLogs(const SilentRunResult& run) { return BackEndLogsIn(run.logFolder); }

    // The run and every back-end run it started ended with code 0.
    static bool CheckRun(const SilentRunResult& run)
    {
        bool backEndOk = !BackEndLogs(run).isEmpty();
        for (const QString& log : BackEndLogs(run)) {
            backEndOk = backEndOk && LastLoggedText(log) == backEndClosingLine;
        }
        return Check(!run.crashed && run.exitCode == 0 && run.closingLine == InstallerClosingLine(0),
                     "the installer ended with code 0") &&
               Check(backEndOk, "every back-end run ended with code 0");
    }

    QStringList Installed() const { return InstalledBelow(installDir); }
    QStringList Rows(const QString& table) const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT * FROM " + table);
    }

    HttpTestServer server;
    TestPackage package;
    SilentInstallerRuns runs;
    QString installDir;
};

// The graphical mode in a walk layout of its own: an installation through
// the pages, then from the installed products a modification, a repair and
// the removal.
class SampleWalk {
public:
    explicit SampleWalk(const QString& screenshots) : screenshots(screenshots) {}

    bool Run()
    {
        Print("\n\nThe graphical mode, headless (offscreen, software renderer)");
        Print(QString("Sample package: %1").arg(layout.package.PackageFolder()));
        Print(QString("Walker:         %1").arg(layout.walkerProgram));
        Print(QString("Install folder: %1").arg(layout.installDir));

        const bool ok = Walks();
        Print(QString("\nScreenshots: %1").arg(screenshots));
        Print(ok ? "\nThe sample walk succeeded." : "\nThe sample walk FAILED.");
        return ok;
    }

private:
    bool Walks()
    {
        const QStringList components = {coreId, docsId, pluginsId};
        const WalkRun install = Step("Graphical install", "install", layout.InstallArguments());
        if (!CheckWalk(install, "install") ||
            !Check(Installed() == InstalledNames(components), "the three default components' files") ||
            !Check(Rows().size() == components.size() + 1, "the product and its components registered")) {
            return false;
        }
        const WalkRun modify = Step("Graphical modify: add the samples, remove the documentation", "modify", {},
                                    {{"ZOLVA_GUI_WALK_ADD", samplesId}, {"ZOLVA_GUI_WALK_DROP", docsId}});
        const QStringList modified = {coreId, pluginsId, samplesId};
        if (!CheckWalk(modify, "modify") ||
            !Check(Installed() == InstalledNames(modified), "the files of the core, the plug-ins and the samples")) {
            return false;
        }
        const QString deleted = QDir(layout.installDir).filePath(InstalledFiles(coreId).firstKey());
        QFile::remove(deleted);
        Print(QString("\nDeleted before the repair: %1").arg(deleted));
        const WalkRun repair = Step("Graphical repair", "repair", {});
        if (!CheckWalk(repair, "repair") || !Check(QFileInfo(deleted).isFile(), "the deleted file is back") ||
            !Check(Installed() == InstalledNames(modified), "the same files as before the deletion")) {
            return false;
        }
        const WalkRun remove = Step("Graphical remove", "remove", {});
        return CheckWalk(remove, "remove") && Check(Installed().isEmpty(), "no installed file is left") &&
               Check(!QFileInfo::exists(layout.installDir),
                     "no folder the install made is left, the install folder included") &&
               Check(Rows().isEmpty(), "no registration is left");
    }

    WalkRun Step(const QString& title, const QString& name, const QStringList& arguments,
                 const QMap<QString, QString>& variables = {})
    {
        Print(QString("\n== %1").arg(title));
        const WalkRun walk = layout.Walk(name, arguments, QDir(screenshots).filePath(name), {}, variables);
        Summarize(title, walk.run.exitCode);
        PrintRun(walk.command, walk.run);
        Print("Pages reached (screenshots):");
        const QString references = WalkReferenceFolder(name);
        for (const QString& shot : ShotsIn(walk.shots)) {
            const QString reference = QDir(references).filePath(shot);
            QString verdict = "no reference";
            if (QFileInfo(reference).isFile()) {
                const ScreenshotVerdict compared = CompareScreenshot(QDir(walk.shots).filePath(shot), reference);
                verdict = compared.matches ? "matches its reference" : "differs from its reference: " + compared.reason;
            }
            Print(QString("  %1  (%2)").arg(shot, verdict));
        }
        PrintMachine(layout.installDir, RunDatabaseFile(layout.package));
        Print("Closing log lines:");
        for (const QString& log : BackEndLogFiles(walk.logs)) {
            Print(QString("  %1\n    %2").arg(log, LastLoggedText(log)));
        }
        return walk;
    }

    // The walker reached every page of the walk and ended with code 0, as
    // did every installer and back-end run below its log folder.
    static bool CheckWalk(const WalkRun& walk, const QString& name)
    {
        const QStringList logs = BackEndLogFiles(walk.logs);
        // The main logs ("installer.<time>.log"), not those of the actions.
        const QStringList installerLogs = logs.filter(QRegularExpression("/installer\\.[0-9]{4}\\.[^/]*\\.log$"));
        const QStringList backEndLogs = BackEndLogsIn(walk.logs);
        const auto allEndWith = [](const QStringList& files, const QString& line) {
            return !files.isEmpty() && std::all_of(files.begin(), files.end(), [&](const QString& file) {
                return LastLoggedText(file) == line;
            });
        };
        const QStringList expectedShots = ShotsIn(WalkReferenceFolder(name));
        return Check(walk.run.exitCode != walkFailureCode, "the walker did its walk") &&
               Check(!expectedShots.isEmpty() && ShotsIn(walk.shots) == expectedShots,
                     QString("the walk reached its %1 pages").arg(expectedShots.size())) &&
               Check(!walk.run.crashed && walk.run.exitCode == 0 && allEndWith(installerLogs, InstallerClosingLine(0)),
                     "the installer ended with code 0") &&
               Check(allEndWith(backEndLogs, backEndClosingLine), "every back-end run ended with code 0") &&
               Check(walk.selfRemovalsEnded, "every self-removing installer copy has ended");
    }

    QStringList Installed() const { return InstalledBelow(layout.installDir); }
    QStringList Rows() const { return SqliteRows(RunDatabaseFile(layout.package), "SELECT * FROM component_owner"); }

    WalkLayout layout;
    QString screenshots;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qsizetype screenshots = arguments.indexOf("--screenshots");
    if (screenshots >= 0 && screenshots + 1 >= arguments.size()) {
        Print("usage: installer_sample_run [--screenshots <folder>]");
        return 1;
    }
    try {
        bool ok = SampleRun().Run();
        if (ok && screenshots >= 0) {
            ok = SampleWalk(QFileInfo(arguments.at(screenshots + 1)).absoluteFilePath()).Run();
        }
        Print("\nSteps:\n" + summary.join('\n'));
        Print(ok ? "Every step did what it should." : "A step did not do what it should (see FAILED above).");
        return ok ? 0 : 1;
    } catch (const std::exception& exception) {
        Print(QString("The sample run could not be prepared: %1").arg(exception.what()));
        return 1;
    }
}
