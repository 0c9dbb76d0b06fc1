#pragma once

#include "database/db/component_state.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_enums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace ZolvaInstaller::Core {
class VersionRange;
} // namespace ZolvaInstaller::Core

namespace ZolvaInstaller::StowkeeperCommon::DB {

// The user-visible text of every cache database failure a user must see.
// (Inline constants are ready before anything defined after them in any file
// that includes this header.)
inline const QString dbVisibleErrorMessage = Core::Database::SqliteDatabase::OpenFailureReason();
// The schema version this program writes and accepts.
inline const QString currentSchemaVersion = QStringLiteral("0.1");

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
    // The action of the single-row inserts when the row's unique key exists:
    // Abort (the default) throws, Ignore keeps the stored row.
    void SetOnConflictAction(Core::Database::ConflictAction action) { conflictAction = action; }

    // Single rows, under the conflict action. A folder without id is stored
    // under its cleaned path (InstallDir::GetStoredId), here and in the
    // registrations below.
    void PutInstallDir(const InstallDir& dir);
    void PutPackage(const PackageRecord& package);
    void PutComponent(const Component& component);
    // Registers a product in a directory from a package, all or nothing. A
    // registration identical to a stored one adds nothing.
    void PutProduct(const Product& product, const InstallDir& dir, const PackageRecord& package);
    // Registers a component under its owning product, all or nothing. A
    // registration under the same product replaces the earlier one; the
    // directory and package rows only the earlier one named are removed.
    void PutComponent(const Component& component, const Product& product, const InstallDir& dir,
                      const PackageRecord& package);
    // Removes the component's registration under the product; rows nothing
    // names any more go with it.
    void RemoveComponent(const Component& component, const Product& product);
    // Removes every registration of the product itself.
    void RemoveProduct(const Product& product);

    // The directory whose id column holds `id`; an empty record (record id 0)
    // when none.
    InstallDir GetInstallDir(const QString& id);
    QList<InstallDir> GetInstallDirs();
    QList<PackageRecord> GetPackagesByInstallerId(const QString& installerId);
    // Rows of one of the tables component, component_owner, package,
    // install_dir or option; ArgumentException for any other name.
    int GetRecordsCount(const QString& table);

    // The registrations of a component; empty filters ask nothing of their
    // column. Any product filter leaves out rows without owning product.
    // ArgumentException for an empty id.
    ComponentStates GetComponentStates(const QString& id, const QString& version, const QString& language,
                                       const QString& productId, const QString& productVersion,
                                       const QString& productLanguage);
    // The same with version ranges; a row whose version cannot be checked
    // against a restricted range is left out with a warning.
    ComponentStates GetComponentStates(const QString& id, const Core::VersionRange& versionRange,
                                       const QString& language, const QString& productId,
                                       const Core::VersionRange& productVersionRange, const QString& productLanguage);
    // Registrations of exactly this id, version and language (an empty
    // language asks for the empty language).
    ComponentStates GetComponentStateByObjectId(const QString& id, const QString& version, const QString& language);
    ComponentStates GetComponentStateById(const QString& id);
    // Every registration of the database.
    ComponentStates GetAllComponentStates();
    // The products registered in the directory, once per registration.
    QList<Product> GetProductList(const InstallDir& dir);

private:
    // A Read opening of a file with a journal beside it: a connection that
    // may write reads it once, which rolls back a transaction a killed
    // writer left (a hot journal), so the read-only session sees the rows
    // from before it. Failures are logged only.
    void RollBackCutShortTransaction() const;
    // Writes the schema into a new file (ReadWrite, missing file only).
    void CreateDatabaseStructure();
    // Checks the version row.
    void VerifySchema();
    // The migration entry point for a version other than the current one.
    void UpgradeSchema(const QString& version);

    // The state join with the condition, its values bound in order.
    ComponentStates QueryComponentStates(const QString& condition, const QStringList& values);
    // Inserts one record under the conflict action.
    void Insert(const QString& table, const Record& record);

    QString path;
    std::unique_ptr<Core::Database::SqliteDatabase> connection;
    Core::Database::OpenMode mode;
    Core::Database::ConflictAction conflictAction = Core::Database::ConflictAction::Abort;
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
