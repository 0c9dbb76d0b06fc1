#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <QtGlobal>

#include <utility>

namespace ZolvaInstaller::StowkeeperCommon::DB {

// One row of the cache database in memory: column name -> value, ordered by
// column name, which is the order of every column list the record produces.
// Records are values, copied freely and never deleted through a base pointer.
class Record {
public:
    // record_id 0 (a record that does not come from a stored row), empty id.
    Record();

    // Overwrites the record's own columns from a result row, reading each
    // one under "<prefix>_<column>" (the bare column for an empty prefix).
    // Entries of the row that the record does not have are ignored.
    void InitFromDatabaseRow(const QMap<QString, QVariant>& row, const QString& prefix);
    // The result-column name InitFromDatabaseRow reads for each of the
    // record's own columns, with that column: (result column, own column).
    QList<std::pair<QString, QString>> ResultColumns(const QString& prefix) const;

    // What a record read from a row settles afterwards (nothing here).
    virtual void CompleteFromRow() {}

    // The select list of the record's columns: the bare names for an empty
    // prefix, else "<prefix>.<column> AS <prefix>_<column>" each, joined by
    // commas.
    virtual QString GetFieldsString(const QString& prefix) const;

    // Assigns one column, adding it when absent.
    void Set(const QString& column, const QVariant& value);
    virtual void SetId(const QString& id);

    // 0 when the column is absent or does not convert.
    virtual quint64 GetRecordId() const;
    virtual QString GetId() const { return Get<QString>(QStringLiteral("id")); }

    const QMap<QString, QVariant>& GetData() const { return data; }

    // Equal columns apart from record_id.
    bool operator==(const Record& other) const;

    // The column converted to T; a default T (a null string) when absent.
    template <class T> T Get(const QString& column) const { return data.value(column).value<T>(); }

private:
    QMap<QString, QVariant> data;
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
