#pragma once

#include "database/sqlite/sqlite_enums.h"
#include "database/db/cache_database.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/privileges.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace ZolvaInstaller::Testing {

// Registers each product (id, version, language, folder) in the cache
// database that an installer of this process's role finds below the
// package's HOME, as the back end does after an install. Only the database
// says what is installed and where.
inline void RegisterInstalledProducts(const TestPackage& package, const QList<TestPackageState>& products)
{
    const QString database =
        package.DatabaseFile(IsRoot() ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser);
    QDir().mkpath(QFileInfo(database).path());
    StowkeeperCommon::DB::CacheDatabase seeded(database, Core::Database::OpenMode::ReadWrite);
    seeded.SetOnConflictAction(Core::Database::ConflictAction::Ignore);
    for (const TestPackageState& product : products) {
        seeded.PutProduct(MakeProduct(product.id, product.version, product.language),
                          MakeDir(QFileInfo(product.installDir).fileName(), product.installDir),
                          MakePackage(package.Description().id, package.Description().version));
    }
}

} // namespace ZolvaInstaller::Testing
