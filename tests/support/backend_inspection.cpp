/*
 * Reads back what a back-end run left behind: database rows, log files, folder contents and
 * running processes. The database and cache paths depend on the effective user, which RunRole maps
 * to a package role. Rows come from the external sqlite3 program, and folders are copied and
 * restored with cp, so both tools must be installed. SaveFolders and PutFoldersBack belong
 * together and find a copy by the folder's last name.
 */
#include "tests/support/backend_inspection.h"

#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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
    // waitForFinished also returns false when the program could not be started, so a missing
    // sqlite3 throws just like a failed query or a run longer than 60 seconds.
    if (!sqlite.waitForFinished(60000) || sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0) {
        throw std::runtime_error(QString("sqlite3 '%1' on %2 failed: %3")
                                     .arg(query, databaseFile, QString::fromUtf8(sqlite.readAllStandardError()))
                                     .toStdString());
    }
    // Empty lines are dropped, so a row whose single column is empty or NULL does not appear. A
    // value with a line break in it becomes several entries.
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList BackEndLogFiles(const QString& logFolder)
{
    QList<QFileInfo> files;
    QDirIterator it(logFolder, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QFileInfo(it.next());
    }
    // Files with equal times are ordered by path, which keeps the result the same from run to run.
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

namespace {

// The pattern is tied to the end of the text, so the same sentence earlier in the output does not
// count. The match includes the line break before the sentence.
const QRegularExpression& LogFileLine()
{
    static const QRegularExpression line(QStringLiteral("(?:^|\\n)The log file is '([^\\n]*)'\\.\\n$"));
    return line;
}

} // namespace

QString NamedLogFile(const QString& standardError)
{
    return LogFileLine().match(standardError).captured(1);
}

// For "a\nThe log file is '/x'.\n" the match starts at index 1, on the line break; one is added
// and left(2) gives "a\n". When the sentence is the whole text, the result is empty.
QString WithoutLogFileLine(const QString& standardError)
{
    const QRegularExpressionMatch match = LogFileLine().match(standardError);
    if (!match.hasMatch()) {
        return standardError;
    }
    // Keep the line end of the line before.
    const qsizetype start = match.capturedStart(0) + (standardError.at(match.capturedStart(0)) == '\n' ? 1 : 0);
    return standardError.left(start);
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // QDir::System brings in links with a missing target, and QDir::Hidden the names that start
    // with a dot.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QList<qint64> RunningBackEnds(const TestPackage& package)
{
    // Once the self-removal took the bundle, a back end still running shows
    // its program as deleted; a kernel thread shows no program at all.
    const QFileInfo file(package.StowkeeperProgram());
    // The links in /proc show resolved paths, so a path with links in it must be made canonical to
    // compare equal. That works just while the file exists.
    const QString program = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    QList<qint64> ids;
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = process.toLongLong(&number);
        // The link cannot be read for some processes, such as those of other users; the target is
        // then empty and the process is skipped.
        const QString running = number ? QFileInfo("/proc/" + process + "/exe").symLinkTarget() : QString();
        if (!running.isEmpty() && (running == program || running == program + " (deleted)")) {
            ids << id;
        }
    }
    return ids;
}

bool SaveFolders(const QStringList& folders, const QString& saved)
{
    QDir().mkpath(saved);
    // Copies lie side by side under their last names, so two folders with the same last name would
    // mix. The first failed copy ends the work.
    return std::all_of(folders.cbegin(), folders.cend(), [&saved](const QString& folder) {
        return QProcess::execute("cp", {"-a", folder, saved}) == 0;
    });
}

bool PutFoldersBack(const QStringList& folders, const QString& saved)
{
    return std::all_of(folders.cbegin(), folders.cend(), [&saved](const QString& folder) {
        if (QFileInfo::exists(folder)) {
            // Without write permission on a folder its entries could not be removed, so the owner
            // gets full access first.
            QProcess::execute("chmod", {"-R", "u+rwx", folder});
            QDir(folder).removeRecursively();
        }
        const QString copy = QDir(saved).filePath(QFileInfo(folder).fileName());
        // A folder without a copy stays removed and counts as restored. Otherwise the copy goes
        // into the parent folder, where it takes the old name again.
        return !QFileInfo::exists(copy) ||
               QProcess::execute("cp", {"-a", copy, QFileInfo(folder).absolutePath()}) == 0;
    });
}

} // namespace ZolvaInstaller::Testing
