// Acts on a cache database from a process of its own.
//
//   database_probe lock <file> <hold-ms> [sql]
//     Takes an exclusive lock on the file (BEGIN EXCLUSIVE), runs the SQL,
//     prints "locked", holds the lock for hold-ms milliseconds, commits and
//     exits 0.
//   database_probe create <file> <size-limit-bytes>
//     Limits the size of every file it writes, then opens a cache database in
//     ReadWrite mode (creating it). Exit code 0: opened; 1: SqliteException
//     (its result code is printed); 2: any other exception.
//   database_probe put-component <file> <component> <version> <product>
//                  <product-version> <dir-id> <dir-path> <package> <package-version>
//     Registers the component under the product as the back end does (conflict
//     action Ignore) and exits 0.
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace ZolvaInstaller;

namespace {

int Lock(const QString& file, int holdMs, const QString& sql)
{
    Core::Database::SqliteDatabase database(file, Core::Database::OpenMode::ReadWrite);
    database.Open();
    database.CreateStatement().Execute("BEGIN EXCLUSIVE;");
    if (!sql.isEmpty()) {
        database.CreateStatement().Execute(sql);
    }
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::msleep(holdMs);
    database.CreateStatement().Execute("COMMIT;");
    return 0;
}

int Create(const QString& file, rlim_t sizeLimit)
{
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
    const rlimit limit{sizeLimit, sizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 3;
    }
    try {
        StowkeeperCommon::DB::CacheDatabase database(file, Core::Database::OpenMode::ReadWrite);
        database.Open();
        return 0;
    } catch (const Core::Database::SqliteException& e) {
        std::printf("%d\n", e.GetResultCode());
        return 1;
    } catch (const Core::CoreException&) {
        return 2;
    }
}

int PutComponent(const QStringList& values)
{
    using namespace StowkeeperCommon::DB;
    CacheDatabase database(values[0], Core::Database::OpenMode::ReadWrite);
    database.SetOnConflictAction(Core::Database::ConflictAction::Ignore);
    Component component;
    component.SetId(values[1]);
    component.Set("version", values[2]);
    component.Set("type", QString("zip"));
    Product product;
    product.SetId(values[3]);
    product.Set("version", values[4]);
    PackageRecord package;
    package.SetId(values[7]);
    package.Set("version", values[8]);
    database.PutComponent(component, product, InstallDir(values[5], values[6], 0), package);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if ((arguments.size() == 4 || arguments.size() == 5) && arguments[1] == "lock") {
        return Lock(arguments[2], arguments[3].toInt(), arguments.value(4));
    }
    if (arguments.size() == 4 && arguments[1] == "create") {
        return Create(arguments[2], arguments[3].toULongLong());
    }
    if (arguments.size() == 11 && arguments[1] == "put-component") {
        return PutComponent(arguments.mid(2));
    }
    return 4;
}
