#pragma once

#include "database/sqlite/sqlite_enums.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::Database {
class SqliteDatabase;
}

namespace ZolvaInstaller::StowkeeperCommon::DB {

// The user-visible text of every cache database failure a user must see.
extern const QString dbVisibleErrorMessage;
// The schema version this program writes and accepts.
extern const QString currentSchemaVersion;

// "Read" for Read, "ReadWrite" for any other value.
QString ModeToStr(Core::Database::OpenMode mode);

// The installation cache database of one instance: one SQLite file that
// records which products, components and packages are installed in which
// installation directory. The connection opens lazily on the first use; a
// ReadWrite object creates a missing file with the schema and checks the
// schema version of an existing one. One object is used by one thread at a
// time; SQLite's file locks arbitrate between objects and processes, and a
// statement that meets a lock waits up to the connection's busy timeout.
class CacheDatabase {
public:
    // Touches no file. Throws ArgumentException for an empty path.
    CacheDatabase(const QString& path, Core::Database::OpenMode mode);
    virtual ~CacheDatabase();

    CacheDatabase(const CacheDatabase&) = delete;
    CacheDatabase& operator=(const CacheDatabase&) = delete;

    // Opens the connection; skipped when a connection is held already.
    // Throws ArgumentException (path is no regular file),
    // InvalidOperationException (folder cannot be made), SqliteException
    // (file cannot be opened or the schema not written) and
    // DBFormatException (unknown schema version). A ReadWrite opening whose
    // schema check fails releases its connection again, so nothing is ever
    // written into a file of unknown schema.
    void Open();
    // Closes and releases the connection, if any; never throws.
    void Close();
    // Opens lazily; guarantees an open connection or throws.
    void CheckOpenConnection();

    QString GetDbLocation() const { return path; }
    void SetOnConflictAction(Core::Database::ConflictAction action) { conflictAction = action; }

private:
    // Writes the schema into a new file (ReadWrite, missing file only).
    void CreateDatabaseStructure();
    // Checks the version row.
    void VerifySchema();
    // The migration entry point for a version other than the current one.
    void UpgradeSchema(const QString& version);

    QString path;
    std::unique_ptr<Core::Database::SqliteDatabase> connection;
    Core::Database::OpenMode mode;
    Core::Database::ConflictAction conflictAction = Core::Database::ConflictAction::Abort;
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
