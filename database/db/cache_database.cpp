#include "database/db/cache_database.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "database/db/db_format_exception.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::StowkeeperCommon::DB {

using Core::Log;
using Core::Database::OpenMode;
using Core::Database::SqliteDatabase;

const QString dbVisibleErrorMessage = SqliteDatabase::OpenFailureReason();
const QString currentSchemaVersion = QStringLiteral("0.1");

namespace {

// The whole schema in one transaction. Foreign keys document the links; the
// triggers remove rows that no ownership row names any more.
const char* const schemaScript = R"sql(BEGIN TRANSACTION;
CREATE TABLE IF NOT EXISTS component (
    record_id INTEGER PRIMARY KEY,
    id TEXT NOT NULL,
    version TEXT NOT NULL,
    language TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_component ON component (id, version, language);
CREATE TABLE IF NOT EXISTS install_dir (
    record_id INTEGER PRIMARY KEY,
    id TEXT NOT NULL,
    path TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_install_dir ON install_dir (id);
CREATE TABLE IF NOT EXISTS package (
    record_id INTEGER PRIMARY KEY,
    id TEXT NOT NULL,
    version TEXT NOT NULL,
    installer_id TEXT NOT NULL,
    installer_cache_path TEXT NOT NULL,
    download_cache_path TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_package ON package (id, version);
CREATE TABLE IF NOT EXISTS component_owner (
    component INTEGER NOT NULL REFERENCES component (record_id) ON DELETE RESTRICT,
    product INTEGER NULL REFERENCES component (record_id) ON DELETE RESTRICT,
    install_dir INTEGER NOT NULL REFERENCES install_dir (record_id) ON DELETE RESTRICT,
    package INTEGER NULL REFERENCES package (record_id) ON DELETE RESTRICT
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_component_owner ON component_owner (component, product);
CREATE TABLE IF NOT EXISTS option (
    record_id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    value TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_option ON option (name);
CREATE TRIGGER install_dir_cleanup AFTER DELETE ON component_owner FOR EACH ROW
WHEN (SELECT COUNT(*) FROM component_owner WHERE install_dir = OLD.install_dir) = 0
BEGIN
    DELETE FROM install_dir WHERE record_id = OLD.install_dir;
END;
CREATE TRIGGER package_cleanup AFTER DELETE ON component_owner FOR EACH ROW
WHEN (SELECT COUNT(*) FROM component_owner WHERE package = OLD.package) = 0
BEGIN
    DELETE FROM package WHERE record_id = OLD.package;
END;
CREATE TRIGGER component_cleanup AFTER DELETE ON component_owner FOR EACH ROW
WHEN (SELECT COUNT(*) FROM component_owner WHERE component = OLD.component OR product = OLD.component) = 0
BEGIN
    DELETE FROM component WHERE record_id = OLD.component;
    DELETE FROM component WHERE record_id = OLD.product
        AND (SELECT COUNT(*) FROM component_owner WHERE product = OLD.product OR component = OLD.product) = 0;
END;
INSERT INTO option (name, value) VALUES ('version', '%1');
COMMIT;
)sql";

void ReportAndThrow(auto exception)
{
    Log::LogUserInterfaceError(dbVisibleErrorMessage);
    throw exception;
}

// Removes a file left by a failed schema creation, with the journal SQLite
// may have left beside it: a journal that outlives its database would be
// played back into the next file created under the same name.
void RemoveDatabaseFile(const QString& path)
{
    if (QFile::remove(path)) {
        Log::LogInfo(QString("The database file '%1' was removed!").arg(path));
    } else {
        Log::LogError(QString("The database file '%1' was not removed!").arg(path));
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QString::fromLatin1(suffix);
        if (QFileInfo::exists(companion) && !QFile::remove(companion)) {
            Log::LogError(QString("The database file '%1' was not removed!").arg(companion));
        }
    }
}

} // namespace

QString ModeToStr(OpenMode mode)
{
    return mode == OpenMode::Read ? QStringLiteral("Read") : QStringLiteral("ReadWrite");
}

CacheDatabase::CacheDatabase(const QString& path, OpenMode mode) : path(path), mode(mode)
{
    if (path.isEmpty()) {
        ReportAndThrow(Core::ArgumentException(dbVisibleErrorMessage));
    }
    Log::LogInfo(
        QString("Cache database object is created for the file \"%1\" with mode %2.").arg(path, ModeToStr(mode)));
}

CacheDatabase::~CacheDatabase()
{
    Close();
}

void CacheDatabase::Open()
{
    Log::LogInfo(QString("Opening connection to %1.").arg(path));
    if (connection) {
        Log::LogWarning(QString("Connection to \"%1\" is already opened with mode %2. Open is skipped.")
                            .arg(path, ModeToStr(mode)));
        return;
    }
    const QFileInfo file(path);
    if (file.exists() && !file.isFile()) {
        ReportAndThrow(Core::ArgumentException(dbVisibleErrorMessage));
    }
    if (!file.exists() && mode != OpenMode::Read) {
        CreateDatabaseStructure();
    }
    connection = std::make_unique<SqliteDatabase>(path, mode);
    connection->Open();
    if (mode != OpenMode::Read) {
        try {
            VerifySchema();
        } catch (...) {
            // A file of unknown schema gets no connection that could write to it.
            Close();
            throw;
        }
    }
}

void CacheDatabase::CreateDatabaseStructure()
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) {
        Log::LogInfo(QString("The database path '%1' does not exist. The path will be created!").arg(folder));
        if (Core::IO::IsPathMaliciousRecursive(folder) || !QDir().mkpath(folder)) {
            ReportAndThrow(Core::InvalidOperationException(dbVisibleErrorMessage));
        }
    }
    try {
        SqliteDatabase schemaWriter(path, OpenMode::ReadWrite);
        schemaWriter.Open();
        schemaWriter.CreateStatement().Execute(QString::fromUtf8(schemaScript).arg(currentSchemaVersion));
    } catch (...) {
        Log::LogUserInterfaceError(dbVisibleErrorMessage);
        RemoveDatabaseFile(path);
        throw;
    }
}

void CacheDatabase::VerifySchema()
{
    Log::LogInfo("Verifying DB schema.");
    const auto rows = connection->CreateStatement().GetAllRecords("SELECT value FROM option WHERE name='version';");
    if (rows.isEmpty()) {
        throw DBFormatException("Version info is missing in options table.");
    }
    const QString version = rows.first().value(QStringLiteral("value")).toString();
    Log::LogInfo(QString("Extracted DB version: %1").arg(version));
    if (version == currentSchemaVersion) {
        Log::LogInfo("Current DB version matches actual version.");
    } else {
        UpgradeSchema(version);
    }
}

void CacheDatabase::UpgradeSchema(const QString& version)
{
    Log::LogInfo("Run DB schema upgrade.");
    throw DBFormatException(QString("Version found in DB ('%1') does not match any migration steps.").arg(version));
}

void CacheDatabase::CheckOpenConnection()
{
    if (!connection) {
        Open();
    }
    if (!connection->isConnectionOpen()) {
        throw Core::CoreException(
            QString("CacheDatabase: Cannot operate on cache database '%1', because the connection can not be opened.")
                .arg(path));
    }
}

void CacheDatabase::Close()
{
    if (!connection) {
        Log::LogInfo("CacheDatabase: Db connection is not initialized, nothing to close.");
        return;
    }
    if (connection->CloseConnection() != 0) {
        Log::LogWarning(QString("CacheDatabase: Failed closing connection to %1.").arg(path));
    }
    Log::LogInfo(QString("CacheDatabase: Connection to %1 is closed.").arg(path));
    connection.reset();
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB
