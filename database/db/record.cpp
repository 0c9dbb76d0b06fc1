/*
 * Stores a row as a map from column name to value and translates between those names and the
 * prefixed names of a joined query. The keys present in the map drive the rest: the select list,
 * the result names and the columns a row can fill all come from them. A derived class therefore
 * has to set its columns before it reads a row.
 */
#include "database/db/record.h"

#include "core/log/log.h"
#include "core/log/log_filter.h"

#include <QStringList>

namespace ZolvaInstaller::StowkeeperCommon::DB {

using Core::Log;

namespace {
// Records are also built before main (as constants), so the column names
// are made on use rather than kept in objects of their own.
QString RecordIdColumn()
{
    return QStringLiteral("record_id");
}
QString IdColumn()
{
    return QStringLiteral("id");
}
} // namespace

Record::Record()
{
    data.insert(RecordIdColumn(), QVariant(quint64(0)));
    data.insert(IdColumn(), QVariant(QString()));
}

void Record::InitFromDatabaseRow(const QMap<QString, QVariant>& row, const QString& prefix)
{
    // Asked once, so no message strings are built per field while debug lines are off.
    const bool logged = Core::IsLogged(Log::debug);
    if (logged) {
        Log::LogDebug("Initializing Record from DB record data.");
    }
    for (auto it = data.begin(); it != data.end(); ++it) {
        // Prefix "component" and column "id" look for "component_id"; GetFieldsString gives its
        // aliases that same form, so the two must change together.
        const QString source = prefix.isEmpty() ? it.key() : prefix + '_' + it.key();
        if (logged) {
            Log::LogDebug(QString("Checking record field '%1'").arg(source));
        }
        const auto found = row.constFind(source);
        if (found != row.cend()) {
            if (logged) {
                Log::LogDebug(
                    QString("Initialize record field '%1' with value '%2'.").arg(it.key(), found->toString()));
            }
            // A column the row lacks keeps its earlier value, such as the default set by the
            // constructor.
            it.value() = found.value();
        }
    }
}

QList<std::pair<QString, QString>> Record::ResultColumns(const QString& prefix) const
{
    QList<std::pair<QString, QString>> columns;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        columns.append({prefix.isEmpty() ? it.key() : prefix + '_' + it.key(), it.key()});
    }
    return columns;
}

QString Record::GetFieldsString(const QString& prefix) const
{
    QStringList items;
    for (const QString& column : data.keys()) {
        items.append(prefix.isEmpty() ? column : QString("%1.%2 AS %1_%2").arg(prefix, column));
    }
    return items.join(',');
}

void Record::Set(const QString& column, const QVariant& value)
{
    data.insert(column, value);
}

void Record::SetId(const QString& id)
{
    data.insert(IdColumn(), QVariant(id));
}

quint64 Record::GetRecordId() const
{
    bool converted = false;
    const quint64 id = data.value(RecordIdColumn()).toULongLong(&converted);
    return converted ? id : 0;
}

bool Record::operator==(const Record& other) const
{
    QMap<QString, QVariant> mine = data;
    // The copy takes the other's record_id, so rows 0 and 7 with otherwise equal columns compare
    // as equal.
    mine.insert(RecordIdColumn(), other.data.value(RecordIdColumn()));
    return mine == other.data;
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB
