#pragma once

#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/wait_until.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// A test package whose installer is a copy of the build's bundle.
inline TestPackageDescription WithInstaller(TestPackageDescription description = InstallerPackageDescription())
{
    description.installer->bundle = InstallerBundleOfBuild();
    return description;
}

// The user name of a package's runs: until a run has chosen its mode its log
// lies in the default folder, named after the user in the shared temporary
// folder, and a name of the package's own keeps that apart.
// A package program's script that, while the file `hold` of `folder` exists,
// says so in `held` and waits for `go`: a run held at a known point, for a
// test to signal it there.
inline QByteArray HoldingScript(const QString& folder)
{
    const QByteArray at = folder.toUtf8() + "/";
    return "if [ -e '" + at + "hold' ]; then\n  echo held > '" + at + "held'\n  while [ ! -e '" + at +
           "go' ]; do sleep 0.05; done\nfi\nexit 0\n";
}

inline QString RunUserOf(const TestPackage& package)
{
    return "zolva-test-" + QFileInfo(package.Root()).fileName();
}

// Removes what runs of the package left in the shared temporary folder.
inline void RemoveDefaultLogFolder(const TestPackage& package)
{
    QDir("/tmp/" + RunUserOf(package)).removeRecursively();
}

// A run with the log folder of the package.
inline TestRunResult RunWithLogs(const TestPackage& package, const QStringList& arguments,
                                 QProcessEnvironment environment)
{
    QDir().mkpath(package.LogFolder());
    if (!environment.contains("USER") || !environment.value("USER").startsWith("zolva-test-")) {
        environment.insert("USER", RunUserOf(package));
    }
    return package.RunInstaller(arguments + QStringList{"--log-dir", package.LogFolder()}, environment);
}

inline TestRunResult RunWithLogs(const TestPackage& package, const QStringList& arguments)
{
    return RunWithLogs(package, arguments, package.InstallerEnvironment());
}

// The texts of the installer logs below the folders. A log can vanish
// between listing and reading (a run that ends, a detached removal copy
// among them, may clear a temporary folder while the test looks): such a
// log is left out, as if it had not been listed.
inline QStringList InstallerLogTexts(const QStringList& folders)
{
    QStringList texts;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {"installer*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile log(files.next());
            if (log.open(QIODevice::ReadOnly)) {
                texts << QString::fromUtf8(log.readAll());
            }
        }
    }
    return texts;
}

// Whether the process exists and has not ended (an ended one its parent has
// not collected yet counts as ended).
inline bool ProcessIsRunning(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    const QByteArray state = end > 0 ? text.mid(end + 2, 1) : QByteArray();
    return !state.isEmpty() && state != "Z" && state != "X";
}

// The texts of the back end's logs below the folder (every log but the
// installer's).
inline QString BackEndLogText(const QString& folder)
{
    QStringList texts;
    QDirIterator files(folder, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile log(path);
        if (!QFileInfo(path).fileName().startsWith("installer") && log.open(QIODevice::ReadOnly)) {
            texts << QString::fromUtf8(log.readAll());
        }
    }
    return texts.join('\n');
}

// A run that finds nothing of its installer installed starts, detached, a
// copy of the installer that removes it (with the back end and its empty
// database). Waits until every copy that the runs logged below the folders
// has ended, so that none removes what a later run needs or writes a log
// after the test has cleaned up. False when one has not ended in time.
inline bool AwaitSelfRemovals(const QStringList& folders)
{
    const auto count = [&folders](const auto& matches) {
        qsizetype found = 0;
        for (const QString& text : InstallerLogTexts(folders)) {
            found += matches(text);
        }
        return found;
    };
    const qsizetype started =
        count([](const QString& text) { return text.count("<SelfRemove> Started installer from path"); });
    return WaitUntil(
        [&] {
            return count([](const QString& text) {
                       return text.contains(QRegularExpression("<Installer> Command line: [^\\n]* --self-remove")) &&
                              text.contains(">>> THE INSTALLER FINISHED WITH CODE");
                   }) >= started;
        },
        120000);
}

// The same for the runs of the package with its log folder.
inline bool AwaitSelfRemovals(const TestPackage& package)
{
    return AwaitSelfRemovals({package.LogFolder(), "/tmp/" + RunUserOf(package)});
}

} // namespace ZolvaInstaller::Testing
