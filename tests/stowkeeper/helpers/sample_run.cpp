// The sample run of the back end: writes a small signed package with the
// test-package builder, then runs the real stowkeeper program on it three
// times, as the installer would start it: install into a temporary folder,
// repair after one installed file was deleted, remove. Each step prints what
// it did (installed files, database rows, the closing log line). Exits 0 when
// every step did what it should, 1 otherwise.
//
// The package's signatures are made with the test PKI, and the runs trust its
// root explicitly (the signature library's test preload, see
// TestPackage::Environment); nothing else is trusted beyond the built-in
// roots.
#include "tests/support/backend_inspection.h"
#include "tests/support/test_package.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>

using namespace ZolvaInstaller::Testing;

namespace {

const QString componentId = "zolva.sample.tools";

void Print(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

TestPackageDescription SampleDescription()
{
    TestPackageDescription description;
    description.id = "zolva.sample.package";
    TestUnifiedPackage product;
    product.id = "zolva.sample.product";
    product.version = "2024.1";
    product.type = "product";
    TestUnifiedPackage tools;
    tools.id = componentId;
    tools.version = "1.2";
    tools.type = "zip";
    tools.payloads = {TestPayload::Zip("tools.zip", {{"bin/hello", "#!/bin/sh\necho hello\n", true},
                                                     {"share/readme.txt", "A sample package.\n", false},
                                                     {"share/licence.txt", "Free to use.\n", false}})};
    description.packages = {product, tools};
    return description;
}

class SampleRun {
public:
    SampleRun() : package(SampleDescription()), installDir(QDir(package.Root()).filePath("install")) {}

    bool Run()
    {
        Print(QString("Sample package: %1").arg(package.PackageFolder()));
        Print(QString("Back end:       %1").arg(package.StowkeeperProgram()));
        Print(QString("Install folder: %1").arg(installDir));

        const bool ok = Cycle();
        Print(ok ? "\nThe sample run succeeded." : "\nThe sample run FAILED.");
        return ok;
    }

private:
    // Stops at the first step that did not do what it should.
    bool Cycle()
    {
        if (!Step("install", "Install")) {
            return false;
        }
        const QStringList installed = FilesBelow(installDir);
        if (!Check(installed.size() == 3, "three files installed") ||
            !Check(Rows("component_owner").size() == 1, "one registration")) {
            return false;
        }

        const QString deleted = QDir(installDir).filePath("share/readme.txt");
        QFile::remove(deleted);
        Print(QString("\nDeleted %1").arg(deleted));
        if (!Step("repair", "Repair") || !Check(FilesBelow(installDir) == installed, "the deleted file is back")) {
            return false;
        }

        return Step("remove", "Remove") && Check(FilesBelow(installDir).isEmpty(), "no installed file is left") &&
               Check(Rows("component_owner").isEmpty(), "no registration is left");
    }

    bool Step(const QString& action, const QString& title)
    {
        const QStringList arguments =
            package.CommandLine(action, componentId, action == "install" ? installDir : QString()).GetArguments(false);
        Print(QString("\n== %1: stowkeeper %2").arg(title, arguments.join(' ')));
        const TestRunResult run = package.Run(arguments);
        if (!run.standardOutput.isEmpty()) {
            Print(run.standardOutput.trimmed());
        }
        if (!run.standardError.isEmpty()) {
            Print("standard error: " + run.standardError.trimmed());
        }
        Print(QString("exit code %1").arg(run.exitCode));
        Print("Files in the install folder:");
        for (const QString& file : FilesBelow(installDir)) {
            Print("  " + file);
        }
        for (const char* table : {"component", "install_dir", "package", "component_owner"}) {
            Print(QString("Rows of %1:").arg(table));
            for (const QString& row : Rows(table)) {
                Print("  " + row);
            }
        }
        const QStringList logs = BackEndLogFiles(package.LogFolder());
        const QString closing = logs.isEmpty() ? QString() : LastLoggedText(logs.last());
        Print(QString("Log %1:\n  %2").arg(logs.value(logs.size() - 1), closing));
        return Check(!run.crashed && run.exitCode == 0 &&
                         closing == "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<",
                     title + " ended with code 0");
    }

    QStringList Rows(const QString& table) const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT * FROM " + table);
    }

    static bool Check(bool condition, const QString& what)
    {
        Print(QString("%1 %2").arg(condition ? "ok:    " : "FAILED:", what));
        return condition;
    }

    TestPackage package;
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
