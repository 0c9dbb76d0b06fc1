#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a back-end run left on disk, read the way a person would check it:
// the cache database through the sqlite3 program, the log files as text.
namespace ZolvaInstaller::Testing {

class TestPackage;

// The database file that back-end runs of this process's user use: the
// per-machine one under root, else the per-user one.
QString RunDatabaseFile(const TestPackage& package);
// The same for the unified-packages cache folder.
QString RunPackagesCacheFolder(const TestPackage& package);

// The rows the query returns from the database file, one "|"-separated line
// each; an empty list for a missing file. Throws std::runtime_error when
// sqlite3 fails (a locked or corrupt file).
QStringList SqliteRows(const QString& databaseFile, const QString& query);

// The back-end log files below the folder (subfolders included), in the order they were last
// written.
QStringList BackEndLogFiles(const QString& logFolder);

// The last line of text of the log file (after its level field), which a
// finished back-end run makes its closing line.
QString LastLoggedText(const QString& logFile);

// A failed run ends its standard error with the line "The log file is
// '<path>'.". The log file it names (empty without that line), and the
// standard error without that line.
QString NamedLogFile(const QString& standardError);
QString WithoutLogFileLine(const QString& standardError);

// Relative paths of the regular files and links below the folder, sorted.
QStringList FilesBelow(const QString& folder);

// Copies each folder, with everything in it, into `saved`; false when a copy
// fails.
bool SaveFolders(const QStringList& folders, const QString& saved);
// Puts each folder back as its copy in `saved` has it: the folder is
// removed and the copy put in its place; false when that fails.
bool PutFoldersBack(const QStringList& folders, const QString& saved);

// The process ids of the copies of the package's back end that run now.
QList<qint64> RunningBackEnds(const TestPackage& package);

} // namespace ZolvaInstaller::Testing
