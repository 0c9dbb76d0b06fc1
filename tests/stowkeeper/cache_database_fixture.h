/*
 * Fills a cache database with a registration through the database classes and reads databases back
 * through the sqlite3 shell. A test builds the records, may adjust their public fields, and then
 * writes them to a file with PutInto. Reading goes through a separate program, so checks do not
 * depend on the classes that wrote the data.
 */
#pragma once

#include "database/db/cache_database.h"
#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// Records of the back end's registrations, for cache databases that tests
// fill before a step runs.
struct RegistrationRecords {
    StowkeeperCommon::DB::Component component;
    StowkeeperCommon::DB::Product product;
    StowkeeperCommon::DB::InstallDir dir;
    StowkeeperCommon::DB::PackageRecord package;

    // The folder's id is derived from the product: "p" gives "dir.p". Two records of one product
    // with different paths therefore share a folder id. The package id is fixed for all records.
    RegistrationRecords(const QString& componentId, const QString& productId, const QString& dirPath,
                        const QString& downloadCache, const QString& type = "zip")
        : dir("dir." + productId, dirPath, 0)
    {
        component.SetId(componentId);
        component.Set("version", "1.0");
        component.Set("language", "");
        component.Set("type", type);
        product.SetId(productId);
        product.Set("version", "2024.1");
        product.Set("language", "");
        package.SetId("zolva.test.package");
        package.Set("version", "1.0");
        package.Set("installer_id", "zolva.installer");
        package.Set("installer_cache_path", "");
        package.Set("download_cache_path", downloadCache);
    }

    // The database is open only during this call, so the step under test can open the file
    // afterwards.
    void PutInto(const QString& databaseFile) const
    {
        StowkeeperCommon::DB::CacheDatabase database(databaseFile, Core::Database::OpenMode::ReadWrite);
        database.PutComponent(component, product, dir, package);
    }
};

// What the sqlite3 shell prints for the SQL, one line per row.
inline QStringList Sqlite(const QString& file, const QString& sql)
{
    QProcess shell;
    shell.start("sqlite3", {"-batch", file, sql});
    // A shell that cannot be started, runs longer than 30 seconds or reports an error adds a test
    // failure and yields an empty list. The test goes on, so an empty result alone does not mean
    // that there are no rows.
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed on " << sql.toStdString();
        return {};
    }
    // Skipping empty parts drops the piece after the last newline, but also a row that prints as
    // an empty line, such as a single empty value.
    return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace ZolvaInstaller::Testing
