#pragma once

#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_statement.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <memory>

namespace ZolvaInstaller::Testing {

// An open read-write connection to a new file with two small tables: item,
// whose name is unique and required, and note, without constraints.
class SqliteTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        file = files.Join("test.db");
        database = std::make_unique<Core::Database::SqliteDatabase>(file, Core::Database::OpenMode::ReadWrite);
        database->Open();
        database->CreateStatement().Execute(
            "CREATE TABLE item (record_id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, number INTEGER, other TEXT);"
            "CREATE TABLE note (text TEXT);");
    }
    void TearDown() override
    {
        database.reset();
        MainLogTest::TearDown();
    }

    QList<Core::Database::ColumnMap> Rows(const QString& sql) { return database->CreateStatement().GetAllRecords(sql); }
    // The single column of every row of the query, as text.
    QStringList Column(const QString& sql)
    {
        QStringList values;
        for (const auto& row : Rows(sql)) {
            values.append(row.first().toString());
        }
        return values;
    }

    TempTree files;
    QString file;
    std::unique_ptr<Core::Database::SqliteDatabase> database;
};

} // namespace ZolvaInstaller::Testing
