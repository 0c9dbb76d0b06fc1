#pragma once

#include "database/sqlite/column_map.h"
#include "database/sqlite/sqlite_enums.h"

#include <QList>
#include <QString>

#include <QtGlobal>

#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace ZolvaInstaller::Core::Database {

// One prepared statement on a connection it borrows. The statement owns what
// it prepares and finalizes it when destroyed; it is destroyed before its
// connection is closed. Values are only ever bound, never written into SQL
// text; SQLite keeps its own copy of every bound text.
class SqliteStatement {
public:
    // Throws ArgumentException for a null connection.
    explicit SqliteStatement(sqlite3* connection);
    ~SqliteStatement();

    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    // Compiles the first statement of the text (finalizing an earlier one).
    void Prepare(const QString& sql);
    // Releases the prepared statement; never throws.
    void Finalize();

    // Runs every statement of the text, without the prepared statement.
    void Execute(const QString& sql);
    // Runs the prepared statement, which must give no row, and resets it
    // (bindings stay), so it can run again.
    void Execute();
    // Advances by one row: true when a row is there, false at the end.
    bool Next();
    // The current row. Integers come as int when they fit, else as a 64-bit
    // integer; NULL comes as a null string; REAL and BLOB columns are left out.
    ColumnMap GetRecord();
    // Every remaining row, in SQLite's order.
    QList<ColumnMap> GetAllRecords();
    // What GetAllRecords logs before its first step; for readers that take
    // the rows column by column instead.
    void LogReading() const;
    // The current row's columns: their number, names and values (as in
    // GetRecord; an invalid value for a REAL or BLOB column).
    int ColumnCount() const;
    QString ColumnName(int column) const;
    QVariant ColumnValue(int column) const;
    // Whether ColumnValue(column) would give exactly `value` (the same type
    // and content), found without building the value.
    bool ColumnEquals(int column, const QVariant& value) const;
    QList<ColumnMap> GetAllRecords(const QString& sql);

    // Parameters count from 1. Text is bound up to its first U+0000; a null
    // string binds an empty text.
    void BindValue(int index, int value);
    void BindValue(int index, qint64 value);
    // Throws ArgumentException for a value above the largest 64-bit signed
    // integer, which SQLite cannot store as an integer.
    void BindValue(int index, quint64 value);
    void BindValue(int index, const QString& value);

    // Binds the values to parameters 1, 2, 3 ... in order.
    template <class... Values> void Bind(Values&&... values) { BindInternal(1, std::forward<Values>(values)...); }

    void SetConflictAction(ConflictAction action) { conflictAction = action; }
    ConflictAction GetConflictAction() const { return conflictAction; }

    // "INSERT OR <action> INTO table (columns) VALUES(?,...);" with every
    // column of the record but record_id, bound from the record. Values must
    // be strings or unsigned 64-bit integers, else CoreException.
    void InsertInto(const QString& table, const ColumnMap& record);

private:
    void BindInternal(int) {}

    template <class First, class... Rest> void BindInternal(int index, First&& first, Rest&&... rest)
    {
        using Type = std::remove_cvref_t<First>;
        if constexpr (std::is_integral_v<Type> && !std::is_same_v<Type, bool>) {
            if constexpr (std::is_signed_v<Type> && sizeof(Type) <= sizeof(int)) {
                BindValue(index, int(first));
            } else if constexpr (std::is_signed_v<Type>) {
                BindValue(index, qint64(first));
            } else {
                BindValue(index, quint64(first));
            }
        } else {
            BindValue(index, QString(std::forward<First>(first)));
        }
        BindInternal(index + 1, std::forward<Rest>(rest)...);
    }

    ConflictAction conflictAction = ConflictAction::Abort;
    sqlite3_stmt* statement = nullptr;
    sqlite3* connection;
};

} // namespace ZolvaInstaller::Core::Database
