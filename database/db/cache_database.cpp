#include "database/db/cache_database.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "core/version.h"
#include "core/version_range.h"
#include "database/db/db_format_exception.h"
#include "database/db/record_rows.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"
#include "database/sqlite/sqlite_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ZolvaInstaller::StowkeeperCommon::DB {

using Core::Log;
using Core::Database::OpenMode;
using Core::Database::SqliteDatabase;
using Core::Database::SqliteStatement;
using Core::Database::SqliteTransaction;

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

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes a file this process created, with the journal SQLite may have left
// beside it: a journal that outlives its database would be played back into
// the next file created under the same name.
void RemoveOwnFile(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = path + QString::fromLatin1(suffix);
        if (::unlink(Native(file).constData()) != 0 && errno != ENOENT) {
            Log::LogError(QString("The database file '%1' was not removed!").arg(file));
        }
    }
}

// A schema file is created under "<name>.<random>.creating" beside the
// database and held locked (flock) while it is written; one that nobody
// holds was left by a killed creation and is removed.
const QString creationSuffix = QStringLiteral(".creating");

void RemoveAbandonedCreations(const QString& path)
{
    const QFileInfo database(path);
    const QStringList names = QDir(database.absolutePath())
                                  .entryList({database.fileName() + ".*" + creationSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString abandoned = QDir(database.absolutePath()).filePath(name);
        const int descriptor = ::open(Native(abandoned).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) {
            continue;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            Log::LogInfo(
                QString("Removing '%1', left by a creation of the database that did not finish.").arg(abandoned));
            RemoveOwnFile(abandoned);
        }
        ::close(descriptor);
    }
}

// A new, locked file beside the database; its descriptor (or -1) and name.
int CreateLockedTemporary(const QString& path, QString& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = QString("%1.%2%3").arg(
            path, QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0')),
            creationSuffix);
        const int descriptor = ::open(Native(temporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            return descriptor;
        }
        ::close(descriptor);
    }
    errno = EEXIST;
    return -1;
}

// Gives the complete file its final name unless a file has that name
// already; true when the name was free.
bool LinkIntoPlace(const QString& temporary, const QString& path)
{
    if (::link(Native(temporary).constData(), Native(path).constData()) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // File systems without hard links may still rename without replacing.
    if (::renameat2(AT_FDCWD, Native(temporary).constData(), AT_FDCWD, Native(path).constData(), RENAME_NOREPLACE) ==
        0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw Core::IO::IOException(QString("Cannot give the new database its name '%1': %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// The record id of the component row with the next three values as id,
// version and language.
const QString componentById =
    QStringLiteral("(SELECT record_id FROM component WHERE id==? AND version==? AND language==?)");
const QString installDirById = QStringLiteral("(SELECT record_id FROM install_dir WHERE id==?)");
const QString packageById = QStringLiteral("(SELECT record_id FROM package WHERE id==? AND version==?)");

// Every component-state query: the component, its ownership rows with their
// package and directory, and the owning product when there is one.
QString MakeStateJoin()
{
    return QString("SELECT %1,%2,%3,%4 FROM component "
                   "INNER JOIN component_owner ON component.record_id = component_owner.component "
                   "INNER JOIN package ON package.record_id = component_owner.package "
                   "INNER JOIN install_dir ON install_dir.record_id = component_owner.install_dir "
                   "LEFT JOIN component AS parent ON parent.record_id = component_owner.product")
        .arg(Component().GetFieldsString("component"), Product().GetFieldsString("parent"),
             InstallDir().GetFieldsString("install_dir"), PackageRecord().GetFieldsString("package"));
}

// The same text for every query: made once.
const QString& StateJoin()
{
    static const QString text = MakeStateJoin();
    return text;
}

void CheckId(const QString& id)
{
    if (id.isEmpty()) {
        throw Core::ArgumentException("GetComponentsStateById: id is empty or null");
    }
}

// Whether the version text lies in the range; a range that matches any
// version asks nothing. Throws for a text that is not a version.
bool InRange(const QString& version, const Core::VersionRange& range)
{
    return range.IsMatchAnyVersion() || range.MatchRange(Core::Version(version));
}

void BindAll(SqliteStatement& statement, const QStringList& values)
{
    int index = 1;
    for (const QString& value : values) {
        statement.BindValue(index++, value);
    }
}

QStringList Key(const Component& component)
{
    return {component.GetId(), component.GetVersion(), component.GetLanguage()};
}

QStringList Key(const PackageRecord& package)
{
    return {package.GetId(), package.GetVersion()};
}

const QStringList countedTables{"component", "component_owner", "package", "install_dir", "option"};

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
    } else if (mode != OpenMode::Read) {
        // A creation killed by a run that found the database made by another
        // meanwhile leaves its file beside the one that exists.
        RemoveAbandonedCreations(path);
    }
    if (mode == OpenMode::Read) {
        RollBackCutShortTransaction();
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

void CacheDatabase::RollBackCutShortTransaction() const
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo(path).isFile() || !QFileInfo(journal).isFile() || QFileInfo(journal).size() == 0) {
        return;
    }
    // A journal that no connection holds was left by a writer that was cut
    // short: only a connection that may write plays it back, and until then
    // every read-only one fails. SQLite itself tells a hot journal from the
    // one of a transaction that is running, so the read below waits for a
    // running writer (busy timeout) and rolls back only what was abandoned.
    Log::LogInfo(QString("The cache database '%1' has a journal beside it; it is opened for writing first, so that a "
                         "transaction that was cut short is rolled back.")
                     .arg(path));
    try {
        SqliteDatabase writer(path, OpenMode::ReadWrite);
        writer.Open();
        writer.CreateStatement().GetAllRecords("SELECT count(*) FROM sqlite_master;");
    } catch (const Core::CoreException& e) {
        // Without the right to write, the read-only session that follows
        // reports the state of the file.
        Log::LogWarning(
            QString("Cannot open the cache database '%1' for writing to roll back its journal: %2").arg(path, e.GetReason()));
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
    // The schema is written to a file of this process's own and linked into
    // place only when complete, never over a file that is there: a kill
    // leaves no empty database behind, and of two processes that create it
    // at once the second opens the first one's file.
    RemoveAbandonedCreations(path);
    QString temporary;
    const int lock = CreateLockedTemporary(path, temporary);
    if (lock < 0) {
        Log::LogError(
            QString("Cannot create a file beside '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        ReportAndThrow(Core::IO::IOException(dbVisibleErrorMessage));
    }
    const auto cleanUp = qScopeGuard([&] {
        RemoveOwnFile(temporary);
        ::close(lock);
    });
    try {
        {
            SqliteDatabase schemaWriter(temporary, OpenMode::ReadWrite);
            schemaWriter.Open();
            // Nobody else opens this file before it has its name, and it gets
            // that only once it is complete and synced below: SQLite keeps no
            // journal file for it and does not sync it on its own (five syncs
            // of the file, its journal and the folder, where one will do).
            schemaWriter.CreateStatement().Execute("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;");
            schemaWriter.CreateStatement().Execute(QString::fromUtf8(schemaScript).arg(currentSchemaVersion));
        }
        if (::fsync(lock) != 0) {
            throw Core::IO::IOException(QString("Cannot write the new database '%1' to disk: %2")
                                            .arg(temporary, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (LinkIntoPlace(temporary, path)) {
            Log::LogInfo(QString("The database '%1' was created.").arg(path));
        } else {
            Log::LogInfo(QString("The database '%1' was created by another process meanwhile; it is used.").arg(path));
        }
    } catch (const Core::Database::SqliteException& e) {
        // The reason names the file and what SQLite met ("database or disk
        // is full"), so the run's error says why the database is missing.
        Log::LogUserInterfaceError(dbVisibleErrorMessage);
        throw Core::IO::IOException(QString("Cannot create the cache database '%1': %2").arg(path, e.GetReason()));
    } catch (...) {
        Log::LogUserInterfaceError(dbVisibleErrorMessage);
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

void CacheDatabase::Insert(const QString& table, const Record& record)
{
    CheckOpenConnection();
    SqliteStatement statement = connection->CreateStatement();
    statement.SetConflictAction(conflictAction);
    statement.InsertInto(table, record.GetData());
}

void CacheDatabase::PutInstallDir(const InstallDir& dir)
{
    Log::LogInfo("Put install dir data to DB.");
    Insert("install_dir", dir.ToStored());
}

void CacheDatabase::PutPackage(const PackageRecord& package)
{
    Log::LogInfo("Put package info to DB.");
    Insert("package", package);
}

void CacheDatabase::PutComponent(const Component& component)
{
    Log::LogInfo("Put component info to DB.");
    Insert("component", component);
}

void CacheDatabase::PutProduct(const Product& product, const InstallDir& dir, const PackageRecord& package)
{
    CheckOpenConnection();
    SqliteTransaction transaction(*connection);
    PutInstallDir(dir);
    PutPackage(package);
    PutComponent(product);
    // A product's own ownership row has no owning product, which the unique
    // index does not guard, so an identical row is looked for first.
    SqliteStatement owner = connection->CreateStatement();
    owner.Prepare(QString("INSERT INTO component_owner (component, install_dir, package) "
                          "SELECT c, d, p FROM (SELECT %1 AS c, %2 AS d, %3 AS p) "
                          "WHERE NOT EXISTS (SELECT 1 FROM component_owner WHERE component IS c AND product IS NULL "
                          "AND install_dir IS d AND package IS p);")
                      .arg(componentById, installDirById, packageById));
    BindAll(owner, Key(product) + QStringList{dir.GetStoredId()} + Key(package));
    owner.Execute();
    owner.Finalize();
    transaction.Commit();
}

void CacheDatabase::PutComponent(const Component& component, const Product& product, const InstallDir& dir,
                                 const PackageRecord& package)
{
    CheckOpenConnection();
    SqliteTransaction transaction(*connection);
    PutInstallDir(dir);
    PutPackage(package);
    PutComponent(product);
    PutComponent(component);

    // The registration this one replaces, if any.
    SqliteStatement replaced = connection->CreateStatement();
    replaced.Prepare(QString("SELECT install_dir, package FROM component_owner WHERE component = %1 AND product = %2;")
                         .arg(componentById, componentById));
    BindAll(replaced, Key(component) + Key(product));
    const auto replacedRows = replaced.GetAllRecords();
    replaced.Finalize();

    SqliteStatement owner = connection->CreateStatement();
    owner.Prepare(QString("REPLACE INTO component_owner (component, product, install_dir, package) "
                          "VALUES (%1, %2, %3, %4);")
                      .arg(componentById, componentById, installDirById, packageById));
    BindAll(owner, Key(component) + Key(product) + QStringList{dir.GetStoredId()} + Key(package));
    owner.Execute();
    owner.Finalize();

    // A replaced row fires no clean-up trigger: what only it named goes here.
    for (const auto& row : replacedRows) {
        for (const QString column : {"install_dir", "package"}) {
            const QVariant id = row.value(column);
            if (id.typeId() != QMetaType::Int && id.typeId() != QMetaType::LongLong) {
                continue; // a NULL package
            }
            SqliteStatement cleanup = connection->CreateStatement();
            cleanup.Prepare(
                QString(
                    "DELETE FROM %1 WHERE record_id = ? AND NOT EXISTS (SELECT 1 FROM component_owner WHERE %1 = ?);")
                    .arg(column));
            cleanup.Bind(id.toLongLong(), id.toLongLong());
            cleanup.Execute();
        }
    }
    transaction.Commit();
}

void CacheDatabase::RemoveComponent(const Component& component, const Product& product)
{
    CheckOpenConnection();
    SqliteTransaction transaction(*connection);
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare(QString("DELETE FROM component_owner WHERE component = %1 AND product = %2;")
                          .arg(componentById, componentById));
    BindAll(statement, Key(component) + Key(product));
    statement.Execute();
    statement.Finalize();
    // The clean-up trigger drops the product row only together with a
    // component that nobody owns any more; a product whose last component
    // is still owned by another product would stay behind for ever.
    SqliteStatement productCleanup = connection->CreateStatement();
    productCleanup.Prepare(QString("DELETE FROM component WHERE record_id = %1 AND NOT EXISTS (SELECT 1 FROM "
                                   "component_owner WHERE product = %1 OR component = %1);")
                               .arg(componentById));
    BindAll(productCleanup, Key(product) + Key(product) + Key(product));
    productCleanup.Execute();
    transaction.Commit();
}

void CacheDatabase::RemoveProduct(const Product& product)
{
    CheckOpenConnection();
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare(QString("DELETE FROM component_owner WHERE component = %1;").arg(componentById));
    BindAll(statement, Key(product));
    statement.Execute();
}

InstallDir CacheDatabase::GetInstallDir(const QString& id)
{
    Log::LogInfo(QString("Get install dir data from DB by ID - '%1'.").arg(id));
    CheckOpenConnection();
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare("SELECT record_id,id,path from install_dir WHERE id==?;");
    statement.Bind(id);
    const auto rows = statement.GetAllRecords();
    return rows.size() == 1 ? InstallDir(rows.first(), QString()) : InstallDir();
}

QList<InstallDir> CacheDatabase::GetInstallDirs()
{
    Log::LogInfo("Get all install dir records from DB");
    CheckOpenConnection();
    QList<InstallDir> dirs;
    for (const auto& row : connection->CreateStatement().GetAllRecords("SELECT record_id,id,path from install_dir;")) {
        dirs.append(InstallDir(row, QString()));
    }
    return dirs;
}

QList<PackageRecord> CacheDatabase::GetPackagesByInstallerId(const QString& installerId)
{
    Log::LogInfo(QString("Get packages data from DB by installer ID: '%1'.").arg(installerId));
    CheckOpenConnection();
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare(
        QString("SELECT %1 FROM package WHERE installer_id==?;").arg(PackageRecord().GetFieldsString(QString())));
    statement.Bind(installerId);
    QList<PackageRecord> packages;
    for (const auto& row : statement.GetAllRecords()) {
        packages.append(PackageRecord(row, QString()));
    }
    return packages;
}

int CacheDatabase::GetRecordsCount(const QString& table)
{
    Log::LogInfo(QString("Get records count from DB table '%1'.").arg(table));
    // A table name cannot be bound: only the schema's own names are written
    // into the statement.
    if (!countedTables.contains(table)) {
        throw Core::ArgumentException(QString("CacheDatabase: '%1' is not a table of the cache database.").arg(table));
    }
    CheckOpenConnection();
    const auto rows = connection->CreateStatement().GetAllRecords(QString("SELECT COUNT() FROM %1;").arg(table));
    return rows.size() == 1 ? rows.first().value("COUNT()").toInt() : 0;
}

ComponentStates CacheDatabase::QueryComponentStates(const QString& condition, const QStringList& values)
{
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare(StateJoin() + ' ' + condition + ';');
    BindAll(statement, values);
    return ReadRecordRows<Component, Product, InstallDir, PackageRecord>(
        statement, {QStringLiteral("component"), QStringLiteral("parent"), QStringLiteral("install_dir"),
                    QStringLiteral("package")});
}

ComponentStates CacheDatabase::GetComponentStates(const QString& id, const QString& version, const QString& language,
                                                  const QString& productId, const QString& productVersion,
                                                  const QString& productLanguage)
{
    CheckId(id);
    CheckOpenConnection();
    QString condition = "WHERE component.id==?";
    QStringList values{id};
    const std::pair<const char*, const QString&> filters[] = {
        {" AND component.version==?", version},
        {" AND component.language==?", language},
        {" AND parent.id==?", productId},
        {" AND parent.version==?", productVersion},
        {" AND parent.language==?", productLanguage},
    };
    for (const auto& [text, value] : filters) {
        if (!value.isEmpty()) {
            condition += QString::fromLatin1(text);
            values.append(value);
        }
    }
    return QueryComponentStates(condition, values);
}

ComponentStates CacheDatabase::GetComponentStates(const QString& id, const Core::VersionRange& versionRange,
                                                  const QString& language, const QString& productId,
                                                  const Core::VersionRange& productVersionRange,
                                                  const QString& productLanguage)
{
    ComponentStates states = GetComponentStates(id, QString(), language, productId, QString(), productLanguage);
    if (versionRange.IsMatchAnyVersion() && productVersionRange.IsMatchAnyVersion()) {
        return states;
    }
    // A row whose version cannot be checked is left out on its own; the
    // other rows still answer.
    const auto check = [](const QString& version, const Core::VersionRange& range, const char* warning) {
        try {
            return InRange(version, range);
        } catch (const Core::CoreException&) {
            Log::LogWarning(QString::fromLatin1(warning));
            return false;
        }
    };
    states.removeIf([&](const ComponentState& state) {
        const bool componentInRange = check(std::get<Component>(state).GetVersion(), versionRange,
                                            "An error occurred while checking the component version!");
        const bool productInRange = check(std::get<Product>(state).GetVersion(), productVersionRange,
                                          "An error occurred while checking the product version!");
        return !componentInRange || !productInRange;
    });
    return states;
}

ComponentStates CacheDatabase::GetComponentStateByObjectId(const QString& id, const QString& version,
                                                           const QString& language)
{
    CheckId(id);
    CheckOpenConnection();
    return QueryComponentStates("WHERE component.id==? AND component.version==? AND component.language=?",
                                {id, version, language});
}

ComponentStates CacheDatabase::GetComponentStateById(const QString& id)
{
    CheckId(id);
    CheckOpenConnection();
    return QueryComponentStates("WHERE component.id==?", {id});
}

ComponentStates CacheDatabase::GetAllComponentStates()
{
    CheckOpenConnection();
    return QueryComponentStates(QString(), {});
}

QList<Product> CacheDatabase::GetProductList(const InstallDir& dir)
{
    CheckOpenConnection();
    SqliteStatement statement = connection->CreateStatement();
    statement.Prepare(QString("SELECT %1,%2,%3 FROM component "
                              "INNER JOIN component_owner ON component.record_id = component_owner.component "
                              "INNER JOIN package ON package.record_id = component_owner.package "
                              "INNER JOIN install_dir ON install_dir.record_id = component_owner.install_dir "
                              "WHERE component_owner.install_dir==? and component.type='product';")
                          .arg(Product().GetFieldsString("component"), InstallDir().GetFieldsString("install_dir"),
                               PackageRecord().GetFieldsString("package")));
    statement.Bind(dir.GetRecordId());
    QList<Product> products;
    for (auto& [product] : ReadRecordRows<Product>(statement, {QStringLiteral("component")})) {
        products.append(std::move(product));
    }
    return products;
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB
