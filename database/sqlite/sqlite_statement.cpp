/*
 * Wraps the SQLite C calls for one statement at a time on a borrowed connection. Prepare fills the
 * shared statement pointer, BindValue sets its parameters, and then either Execute runs it once or
 * Next steps through rows that GetRecord and the column methods read. InsertInto chains the same
 * steps, building its SQL from a record. A null pointer means "not prepared", which Execute, Next,
 * GetRecord and binding answer with an exception. When a SQLite call fails, the methods build the
 * exception from the connection before they log, because SQLite's error state describes only the
 * latest call on that connection.
 */
#include "database/sqlite/sqlite_statement.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/log/log_filter.h"
#include "database/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <QAnyStringView>
#include <QUtf8StringView>

#include <limits>

namespace ZolvaInstaller::Core::Database {

namespace {

QString ConflictWord(ConflictAction action)
{
    switch (action) {
    case ConflictAction::Replace:
        return QStringLiteral("REPLACE");
    case ConflictAction::Ignore:
        return QStringLiteral("IGNORE");
    default:
        return QStringLiteral("ABORT");
    }
}

// The SQL with the bound values written in, for the log.
QString ExpandedSql(sqlite3_stmt* statement)
{
    char* expanded = sqlite3_expanded_sql(statement);
    if (!expanded) {
        return QString();
    }
    // The text is copied into the QString first, because the buffer belongs to SQLite's allocator
    // and must go back through sqlite3_free.
    const QString text = QString::fromUtf8(expanded);
    sqlite3_free(expanded);
    return text;
}

} // namespace

// The connection is checked once here, so the other methods pass it on without testing it again.
SqliteStatement::SqliteStatement(sqlite3* connection) : connection(connection)
{
    if (!connection) {
        throw ArgumentException("Null sqlite db pointer passed to SqliteStatement constructor.");
    }
}

SqliteStatement::~SqliteStatement()
{
    Finalize();
}

// Taking the pointer out of the source leaves exactly one owner, so the statement is not finalized
// twice. The source keeps its connection and can prepare again.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : conflictAction(other.conflictAction), statement(std::exchange(other.statement, nullptr)),
      connection(other.connection)
{
}

void SqliteStatement::Prepare(const QString& sql)
{
    // sqlite3_prepare_v2 overwrites the pointer, so an earlier statement has to be released first
    // or it would leak.
    if (statement) {
        Log::LogDebug("Finalizing previous statement.");
        Finalize();
    }
    LogIfLogged(Log::debug, [&] { return QString("Preparing statement: %1").arg(sql); });
    const QByteArray text = sql.toUtf8();
    // The length -1 reads up to the terminator, and the null tail pointer means text after the
    // first statement is ignored. For empty or comment-only text SQLite reports success with a
    // null statement, so a following Execute or Next throws as if nothing were prepared.
    const int result = sqlite3_prepare_v2(connection, text.constData(), -1, &statement, nullptr);
    if (result != SQLITE_OK) {
        SqliteException failure("Error preparing SQL statement.", connection);
        Log::LogError(QString("Failed to prepare SQL statement, error code %1, statement pointer %2")
                          .arg(result)
                          .arg(quintptr(statement)));
        statement = nullptr;
        throw failure;
    }
}

void SqliteStatement::Finalize()
{
    if (!statement) {
        Log::LogDebug("Statement is not initialized, nothing to finalize.");
        return;
    }
    Log::LogDebug("Finalizing the statement.");
    // sqlite3_finalize releases the statement even when it returns an error, since that code
    // repeats the failure of the last evaluation. The pointer is therefore cleared whatever the
    // result, and the error is only logged, which lets the destructor call this.
    const int result = sqlite3_finalize(statement);
    statement = nullptr;
    if (result != SQLITE_OK) {
        Log::LogError(QString("Failed to finalize SQL statement, error code: %1").arg(result));
    }
}

void SqliteStatement::Execute(const QString& sql)
{
    Log::LogInfo(QString("Executing statement: %1").arg(sql));
    const QByteArray text = sql.toUtf8();
    // With no callback, rows are discarded. Execution stops at the first statement that fails; the
    // effects of earlier ones remain unless an enclosing transaction is rolled back.
    const int result = sqlite3_exec(connection, text.constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        SqliteException failure("Sqlite SQL execution failed.", connection);
        Log::LogError(QString("Failed to execute SQL statement, error code: %1").arg(result));
        throw failure;
    }
}

void SqliteStatement::Execute()
{
    if (!statement) {
        throw InvalidOperationException("Cannot execute statement, because it is not initialized (not prepared).");
    }
    LogIfLogged(Log::info, [&] {
        return QString("Executing prepared statement. Statement after bindings are done: %1").arg(ExpandedSql(statement));
    });
    const int result = sqlite3_step(statement);
    // A returned row (SQLITE_ROW) also counts as failure here, so queries have to go through Next.
    if (result != SQLITE_DONE) {
        SqliteException failure("Sqlite step execution failed.", connection);
        Log::LogError(QString("Failed to execute SQL statement prepared, error code: %1").arg(result));
        throw failure;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // reset is what allows binding and running it again.
    sqlite3_reset(statement);
}

bool SqliteStatement::Next()
{
    if (!statement) {
        throw InvalidOperationException("Step will not be executed: statement is not initialized (not prepared).");
    }
    Log::LogDebug("Executing step.");
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    SqliteException failure("Sqlite step failed.", connection);
    Log::LogError(QString("Failed to evaluate SQL statement, error code: %1").arg(result));
    throw failure;
}

int SqliteStatement::ColumnCount() const
{
    // Without a statement the count is 0, so a loop over the columns does nothing.
    return statement ? sqlite3_column_count(statement) : 0;
}

QString SqliteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(statement, column));
}

namespace {

// A column of the current row as SQLite holds it. One look-up of the column
// (one pass through the connection's lock) gives its type and its value;
// the statement is used by one thread at a time, so reading the value
// outside that lock is safe.
struct StoredValue {
    int type;
    sqlite3_value* value;
};

// The returned value belongs to the statement and is valid only until the next step, reset or
// finalize. The type is read before any conversion, because SQLite leaves the type undefined after
// one.
StoredValue Stored(sqlite3_stmt* statement, int column)
{
    sqlite3_value* value = sqlite3_column_value(statement, column);
    return {sqlite3_value_type(value), value};
}

bool FitsInt(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

// The distinction between results matters to GetRecord: NULL becomes a valid QVariant holding a
// null string and is kept, while the invalid QVariant of the default case is dropped.
QVariant SqliteStatement::ColumnValue(int column) const
{
    const StoredValue stored = Stored(statement, column);
    switch (stored.type) {
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_value_int64(stored.value);
        // For example, 2147483647 comes back as an int and 2147483648 as a qlonglong.
        return FitsInt(value) ? QVariant(int(value)) : QVariant(qlonglong(value));
    }
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, so that the count is for the UTF-8 form.
        // Passing the count keeps characters after an embedded U+0000.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(stored.value));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(stored.value)));
    }
    case SQLITE_NULL:
        return QVariant(QString());
    default: // REAL and BLOB columns are not part of any record
        return QVariant();
    }
}

// Mirrors ColumnValue case by case, so a change to the types there must be repeated here. Types
// must match exactly: a stored 5 equals an int 5 but not a qlonglong 5.
bool SqliteStatement::ColumnEquals(int column, const QVariant& value) const
{
    const StoredValue stored = Stored(statement, column);
    switch (stored.type) {
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_value_int64(stored.value);
        if (FitsInt(number)) {
            return value.typeId() == QMetaType::Int && *static_cast<const int*>(value.constData()) == int(number);
        }
        return value.typeId() == QMetaType::LongLong &&
               *static_cast<const qlonglong*>(value.constData()) == qlonglong(number);
    }
    case SQLITE_TEXT: {
        if (value.typeId() != QMetaType::QString) {
            return false;
        }
        const auto* held = static_cast<const QString*>(value.constData());
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(stored.value));
        // A text column never reads as a null string.
        return text && !held->isNull() &&
               QAnyStringView::equal(QUtf8StringView(text, sqlite3_value_bytes(stored.value)), *held);
    }
    case SQLITE_NULL:
        return value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->isNull();
    default:
        return !value.isValid();
    }
}

// Reads the row that Next last reached and does not step itself, so Next must have returned true
// before.
ColumnMap SqliteStatement::GetRecord()
{
    if (!statement) {
        throw InvalidOperationException("Get record skipping: statement is not initialized (not prepared).");
    }
    const int count = sqlite3_column_count(statement);
    LogIfLogged(Log::debug, [&] { return QString("Query result columns count: %1.").arg(count); });
    ColumnMap record;
    for (int column = 0; column < count; ++column) {
        QVariant value = ColumnValue(column);
        if (value.isValid()) {
            // Columns are keyed by name, so of two result columns with the same name the later one
            // replaces the earlier; aliases in the SQL keep both.
            record[ColumnName(column)] = std::move(value);
        }
    }
    DumpRecord(record);
    return record;
}

void SqliteStatement::LogReading() const
{
    LogIfLogged(Log::info, [&] {
        return QString("Executing prepared statement. Statement after bindings are done: %1").arg(ExpandedSql(statement));
    });
    Log::LogInfo("Getting all records.");
}

QList<ColumnMap> SqliteStatement::GetAllRecords()
{
    LogReading();
    QList<ColumnMap> records;
    // Starts from the statement's current position, so rows already taken with Next are not
    // included. With no rows left, the list is empty.
    while (Next()) {
        records.append(GetRecord());
    }
    return records;
}

// The statement is freshly prepared and nothing is bound in between, so parameters in this SQL
// would read as NULL.
QList<ColumnMap> SqliteStatement::GetAllRecords(const QString& sql)
{
    Prepare(sql);
    return GetAllRecords();
}

void SqliteStatement::BindValue(int index, int value)
{
    // The cast selects the qint64 overload; without it this method would call itself endlessly.
    BindValue(index, qint64(value));
}

void SqliteStatement::BindValue(int index, qint64 value)
{
    LogIfLogged(Log::debug, [&] { return QString("Binding value %1 to index %2.").arg(value).arg(index); });
    if (!statement) {
        throw InvalidOperationException("Cannot bind: statement is not initialized.");
    }
    const int result = sqlite3_bind_int64(statement, index, value);
    if (result != SQLITE_OK) {
        SqliteException failure("Unable to bind value.", connection);
        Log::LogError(QString("Failed to bind integer value to SQL statement, error code: %1").arg(result));
        throw failure;
    }
}

void SqliteStatement::BindValue(int index, quint64 value)
{
    // 9223372036854775807 still passes; 9223372036854775808 would turn negative in the cast below,
    // so it is refused first.
    if (value > quint64(std::numeric_limits<qint64>::max())) {
        throw ArgumentException(
            QString("Value %1 does not fit a 64-bit integer column (parameter %2).").arg(value).arg(index));
    }
    BindValue(index, qint64(value));
}

// utf16() gives a terminated buffer even for a null string, so SQLite receives empty text and not
// NULL. Such a value therefore reads back as an empty, non-null string.
void SqliteStatement::BindValue(int index, const QString& value)
{
    LogIfLogged(Log::debug, [&] { return QString("Binding value %1 to index %2.").arg(value).arg(index); });
    if (!statement) {
        throw InvalidOperationException("Cannot bind: statement is not initialized.");
    }
    // SQLite copies the text, so the caller's string may go away at once.
    const int result = sqlite3_bind_text16(statement, index, value.utf16(), -1, SQLITE_TRANSIENT);
    if (result != SQLITE_OK) {
        SqliteException failure("Unable to bind value.", connection);
        Log::LogError(QString("Failed to bind text value to SQL statement, error code: %1").arg(result));
        throw failure;
    }
}

void SqliteStatement::InsertInto(const QString& table, const ColumnMap& record)
{
    Log::LogInfo(QString("Inserting data into table '%1'.").arg(table));
    DumpRecord(record);
    QStringList columns = record.keys();
    columns.removeAll(QStringLiteral("record_id"));
    QString placeholders(qMax(0, 2 * int(columns.size()) - 1), QChar('?'));
    for (qsizetype i = 1; i < placeholders.size(); i += 2) {
        placeholders[i] = QChar(',');
    }
    // Parameters can stand only for values, so the table and column names go into the text. The
    // arg() overload with several strings fills the markers in one pass, so a "%1" inside a name
    // is not expanded.
    Prepare(QString("INSERT OR %1 INTO %2 (%3) VALUES(%4);")
                .arg(ConflictWord(conflictAction), table, columns.join(','), placeholders));
    int index = 1;
    // Walks the same list that produced the column names, which keeps each parameter index matched
    // to its column.
    for (const QString& column : columns) {
        const QVariant value = record.value(column);
        switch (value.typeId()) {
        case QMetaType::ULongLong:
            BindValue(index, value.toULongLong());
            break;
        case QMetaType::QString:
            BindValue(index, value.toString());
            break;
        // The int and qlonglong values that GetRecord produces also end here, so a record that was
        // read needs its integers converted to quint64 before it is inserted.
        default:
            throw CoreException("Incorrect data type in record.");
        }
        ++index;
    }
    Execute();
}

} // namespace ZolvaInstaller::Core::Database
