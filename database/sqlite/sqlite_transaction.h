#pragma once

namespace ZolvaInstaller::Core::Database {

class SqliteDatabase;

// A transaction bound to a scope: begun by the constructor, rolled back by
// the destructor unless Commit succeeded first.
class SqliteTransaction {
public:
    // Begins the transaction; its exception passes out.
    explicit SqliteTransaction(SqliteDatabase& database);
    // Rolls back a transaction that is still open; never throws.
    ~SqliteTransaction();

    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Commits; when that throws the transaction stays open, so the
    // destructor rolls it back.
    void Commit();

private:
    SqliteDatabase& database;
    int state = 0; // 1 while the transaction this object began is open
};

} // namespace ZolvaInstaller::Core::Database
