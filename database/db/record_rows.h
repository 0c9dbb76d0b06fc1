#pragma once

#include "core/log/log_filter.h"
#include "database/db/record.h"
#include "database/sqlite/sqlite_statement.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <tuple>
#include <utility>

namespace ZolvaInstaller::StowkeeperCommon::DB {

namespace RecordRowsDetail {

// Where each value of a row goes: the column, the record and its own column.
struct Destination {
    int column;
    std::size_t record;
    QString ownColumn;
};

template <class Row, std::size_t... Index>
std::array<Record*, sizeof...(Index)> RecordsOf(Row& row, std::index_sequence<Index...>)
{
    return {&std::get<Index>(row)...};
}

template <class... Records, std::size_t... Index>
std::tuple<Records...> FromColumnMap(const Core::Database::ColumnMap& row,
                                     const std::array<QString, sizeof...(Records)>& prefixes,
                                     std::index_sequence<Index...>)
{
    return std::tuple<Records...>{Records(row, prefixes[Index])...};
}

// Each record that `repeated` marks takes the previous row's record.
template <class Row, std::size_t N, std::size_t... Index>
void ShareRepeated(Row& row, const Row& previous, const std::array<bool, N>& repeated, std::index_sequence<Index...>)
{
    ((repeated[Index] ? void(std::get<Index>(row) = std::get<Index>(previous)) : void()), ...);
}

} // namespace RecordRowsDetail

// Every remaining row of the statement as one record of each type, each
// read under its prefix, as the records' row constructors read it. While
// debug lines are written the rows go through the column map, so that the
// log shows every row and every field as it is read; otherwise each value
// goes from its column straight into its record.
template <class... Records>
QList<std::tuple<Records...>> ReadRecordRows(Core::Database::SqliteStatement& statement,
                                             const std::array<QString, sizeof...(Records)>& prefixes)
{
    using Row = std::tuple<Records...>;
    constexpr auto indexes = std::index_sequence_for<Records...>{};
    QList<Row> rows;
    if (Core::IsLogged(Core::Log::debug)) {
        for (const Core::Database::ColumnMap& row : statement.GetAllRecords()) {
            rows.append(RecordRowsDetail::FromColumnMap<Records...>(row, prefixes, indexes));
        }
        return rows;
    }
    statement.LogReading();
    QList<RecordRowsDetail::Destination> destinations;
    // The values each destination took last, as the row gave them: a record
    // whose columns all repeat the previous row's (the component and its
    // package on every row of a join by component) is shared with that row
    // instead of being built again.
    QList<QVariant> lastValues;
    bool planned = false;
    // Copies of one default row share its columns until they are written.
    const Row fresh;
    while (statement.Next()) {
        Row row = fresh;
        const auto records = RecordRowsDetail::RecordsOf(row, indexes);
        if (!planned) {
            // A later column of the same name wins, as in the column map.
            QHash<QString, int> columnOf;
            for (int column = 0; column < statement.ColumnCount(); ++column) {
                columnOf.insert(statement.ColumnName(column), column);
            }
            for (std::size_t record = 0; record < records.size(); ++record) {
                for (const auto& [result, own] : records[record]->ResultColumns(prefixes[record])) {
                    if (const auto found = columnOf.constFind(result); found != columnOf.cend()) {
                        destinations.append({found.value(), record, own});
                    }
                }
            }
            lastValues.resize(destinations.size());
            planned = true;
        }
        std::array<bool, sizeof...(Records)> repeated{};
        if (!rows.isEmpty()) {
            repeated.fill(true);
            for (qsizetype d = 0; d < destinations.size(); ++d) {
                const RecordRowsDetail::Destination& destination = destinations.at(d);
                if (repeated[destination.record] && !statement.ColumnEquals(destination.column, lastValues.at(d))) {
                    repeated[destination.record] = false;
                }
            }
            RecordRowsDetail::ShareRepeated(row, rows.constLast(), repeated, indexes);
        }
        for (qsizetype d = 0; d < destinations.size(); ++d) {
            const RecordRowsDetail::Destination& destination = destinations.at(d);
            if (repeated[destination.record]) {
                continue;
            }
            lastValues[d] = statement.ColumnValue(destination.column);
            if (lastValues.at(d).isValid()) {
                records[destination.record]->Set(destination.ownColumn, lastValues.at(d));
            }
        }
        for (std::size_t record = 0; record < records.size(); ++record) {
            if (!repeated[record]) {
                records[record]->CompleteFromRow();
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB
