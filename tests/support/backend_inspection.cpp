#include "tests/support/backend_inspection.h"

#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ZolvaInstaller::Testing {

namespace {

TestPackage::Role RunRole()
{
    return geteuid() == 0 ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser;
}

} // namespace

QString RunDatabaseFile(const TestPackage& package)
{
    return package.DatabaseFile(RunRole());
}

QString RunPackagesCacheFolder(const TestPackage& package)
{
    return package.UnifiedPackagesCacheFolder(RunRole());
}

QStringList SqliteRows(const QString& databaseFile, const QString& query)
{
    if (!QFileInfo::exists(databaseFile)) {
        return {};
    }
    QProcess sqlite;
    sqlite.start("sqlite3", {"-readonly", databaseFile, query});
    if (!sqlite.waitForFinished(60000) || sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0) {
        throw std::runtime_error(QString("sqlite3 '%1' on %2 failed: %3")
                                     .arg(query, databaseFile, QString::fromUtf8(sqlite.readAllStandardError()))
                                     .toStdString());
    }
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList BackEndLogFiles(const QString& logFolder)
{
    QList<QFileInfo> files;
    QDirIterator it(logFolder, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QFileInfo(it.next());
    }
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() == b.lastModified() ? a.filePath() < b.filePath() : a.lastModified() < b.lastModified();
    });
    QStringList paths;
    for (const QFileInfo& file : files) {
        paths << file.filePath();
    }
    return paths;
}

QString LastLoggedText(const QString& logFile)
{
    const QStringList texts = LogTexts(logFile);
    return texts.isEmpty() ? QString() : texts.last();
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace ZolvaInstaller::Testing
