// The cache database against bare SQLite on the same schema, in the same run:
// registering components one transaction each, as the back end does, and
// the two queries the installer asks most on a large database.

#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using Core::Database::ConflictAction;
using Core::Database::OpenMode;

namespace {

constexpr int registrations = 10'000;
// LargeDatabase divides this by its 50 products to get 1,000 components, so a value that is not a
// multiple of 50 would give fewer rows than stated. The queries ask for component 50,000 / 100 =
// 500, which must lie among them.
constexpr int queriedRows = 50'000;

// The folder is made on first use and removed when the static is destroyed at exit, so files in it
// last for the whole run.
QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A new, empty cache database file.
QString FreshDatabase(const QString& name)
{
    const QString path = Scratch().filePath(name);
    // A previous pass leaves its file under the same name; its rows would otherwise meet the new
    // inserts.
    QFile::remove(path);
    // Opening through CacheDatabase gives the file its tables: the bare SQLite code inserts into
    // them at once and creates none itself. The temporary object is gone at the end of this
    // statement, before the path is handed out.
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    return path;
}

QString ComponentId(int i)
{
    return QString("zolva.component.%1").arg(i);
}

// The owner of each component that BM_PutComponent registers. BM_BareInserts writes the same id
// and version by hand, so change both together.
Product Suite()
{
    Product product;
    product.SetId("zolva.suite");
    product.Set("version", QString("1.0"));
    return product;
}

// Takes results of open, prepare, exec and step alike, so a returned row and a finished statement
// count as success next to SQLITE_OK.
void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// The caller owns the statement and must finalize it.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
    return statement;
}

// Binds the values as text to parameters 1, 2 and so on, then steps once, which suits statements
// that return no rows. An empty list binds nothing, as for BEGIN. Pass a value for each parameter:
// a reset keeps old bindings, so a missing one would reuse the value of the previous call.
void Run(sqlite3* db, sqlite3_stmt* statement, std::initializer_list<std::string> values)
{
    int index = 1;
    for (const std::string& value : values) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding outlives the caller's
        // temporary strings.
        sqlite3_bind_text(statement, index++, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    }
    Check(sqlite3_step(statement), db);
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(statement);
}

void BM_PutComponent(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CacheDatabase database(FreshDatabase("put.db"), OpenMode::ReadWrite);
        database.SetOnConflictAction(ConflictAction::Ignore);
        database.CheckOpenConnection();
        const Product product = Suite();
        const InstallDir dir("zolva.dir", "/opt/zolva", 0);
        state.ResumeTiming();
        for (int i = 0; i < registrations; ++i) {
            Component component;
            component.SetId(ComponentId(i));
            component.Set("version", QString("1.0"));
            component.Set("type", QString("zip"));
            PackageRecord package;
            package.SetId(ComponentId(i) + ".pkg");
            package.Set("version", QString("1.0"));
            package.Set("installer_id", QString("zolva.installer"));
            // For i = 7 this passes zolva.component.7 and zolva.component.7.pkg, while product and
            // directory are the same on each call.
            database.PutComponent(component, product, dir, package);
        }
    }
    state.SetItemsProcessed(state.iterations() * registrations);
}

void BM_BareInserts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = FreshDatabase("bare.db").toUtf8();
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        state.ResumeTiming();
        // Preparing, finalizing and closing fall inside the timed part, but each statement is
        // compiled once and reused for the 10,000 registrations.
        sqlite3_stmt* begin = Prepare(db, "BEGIN TRANSACTION;");
        sqlite3_stmt* commit = Prepare(db, "COMMIT;");
        sqlite3_stmt* dir = Prepare(db, "INSERT OR IGNORE INTO install_dir (id,path) VALUES(?,?);");
        sqlite3_stmt* package = Prepare(db, "INSERT OR IGNORE INTO package (download_cache_path,id,"
                                            "installer_cache_path,installer_id,version) VALUES(?,?,?,?,?);");
        sqlite3_stmt* component =
            Prepare(db, "INSERT OR IGNORE INTO component (id,language,type,version) VALUES(?,?,?,?);");
        // The record ids are looked up inside the statement, so the four rows must be inserted
        // before it runs. A look-up that finds nothing yields NULL, not an error.
        sqlite3_stmt* owner =
            Prepare(db, "REPLACE INTO component_owner (component, product, install_dir, package) VALUES ("
                        "(SELECT record_id FROM component WHERE id==? AND version==? AND language==?),"
                        "(SELECT record_id FROM component WHERE id==? AND version==? AND language==?),"
                        "(SELECT record_id FROM install_dir WHERE id==?),"
                        "(SELECT record_id FROM package WHERE id==? AND version==?));");
        for (int i = 0; i < registrations; ++i) {
            const std::string id = ComponentId(i).toStdString();
            Run(db, begin, {});
            Run(db, dir, {"zolva.dir", "/opt/zolva"});
            Run(db, package, {"", id + ".pkg", "", "zolva.installer", "1.0"});
            Run(db, component, {"zolva.suite", "", "product", "1.0"});
            Run(db, component, {id, "", "zip", "1.0"});
            // The order is id, version, language for the component and again for the product, then
            // the directory id, then the package's id and version. The component insert above
            // takes id, language, type, version instead.
            Run(db, owner, {id, "1.0", "", "zolva.suite", "1.0", "", "zolva.dir", id + ".pkg", "1.0"});
            Run(db, commit, {});
        }
        // sqlite3_close_v2 keeps the connection alive until its last statement is finalized, so
        // these go first.
        for (sqlite3_stmt* statement : {begin, commit, dir, package, component, owner}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db);
    }
    state.SetItemsProcessed(state.iterations() * registrations);
}

// 50,000 ownership rows: 1,000 components, each under 50 products, spread
// over 10 directories; written in one transaction with bare SQL.
const QString& LargeDatabase()
{
    // Built by the first caller and then shared by the query benchmarks, which open it read-only.
    // They call this before their timing loops, so the build is not measured.
    static const QString path = [] {
        const QString file = FreshDatabase("large.db");
        const QByteArray name = file.toUtf8();
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        Check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* dir = Prepare(db, "INSERT INTO install_dir (id,path) VALUES(?,?);");
        sqlite3_stmt* component = Prepare(db, "INSERT INTO component (id,language,type,version) VALUES(?,'',?,'1.0');");
        sqlite3_stmt* package = Prepare(db, "INSERT INTO package (download_cache_path,id,installer_cache_path,"
                                            "installer_id,version) VALUES('',?,'','zolva.installer','1.0');");
        sqlite3_stmt* owner = Prepare(db, "INSERT INTO component_owner (component,product,install_dir,package) "
                                          "VALUES(?,?,?,?);");
        for (int d = 0; d < 10; ++d) {
            Run(db, dir, {"dir." + std::to_string(d), "/opt/zolva/" + std::to_string(d)});
        }
        const int products = 50;
        const int components = queriedRows / products;
        // Products go in before components because the ownership rows use computed record ids: in
        // the new table products get 1 to 50 and components 51 to 1,050. Another insert order
        // would link the wrong rows.
        for (int p = 0; p < products; ++p) {
            Run(db, component, {"zolva.product." + std::to_string(p), "product"});
        }
        for (int c = 0; c < components; ++c) {
            Run(db, component, {ComponentId(c).toStdString(), "zip"});
            Run(db, package, {ComponentId(c).toStdString() + ".pkg"});
        }
        for (int c = 0; c < components; ++c) {
            for (int p = 0; p < products; ++p) {
                // For c = 500 and p = 7 this binds component 50 + 1 + 500 = 551, product 8,
                // directory 1 + 507 % 10 = 8 and package 501. Over the 50 products of a component,
                // each directory comes up five times.
                sqlite3_bind_int(owner, 1, products + 1 + c);
                sqlite3_bind_int(owner, 2, 1 + p);
                sqlite3_bind_int(owner, 3, 1 + (c + p) % 10);
                sqlite3_bind_int(owner, 4, 1 + c);
                Check(sqlite3_step(owner), db);
                sqlite3_reset(owner);
            }
        }
        // The products' own rows, one per directory.
        for (int p = 0; p < products; ++p) {
            sqlite3_bind_int(owner, 1, 1 + p);
            // A product has no owner of its own. Its package must still name an existing row, here
            // 1, because the bare queries join package with an INNER JOIN and would drop the row.
            sqlite3_bind_null(owner, 2);
            sqlite3_bind_int(owner, 3, 1 + p % 10);
            sqlite3_bind_int(owner, 4, 1);
            Check(sqlite3_step(owner), db);
            sqlite3_reset(owner);
        }
        for (sqlite3_stmt* statement : {dir, component, package, owner}) {
            sqlite3_finalize(statement);
        }
        Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
        sqlite3_close_v2(db);
        return file;
    }();
    return path;
}

void BM_GetComponentStates(benchmark::State& state)
{
    CacheDatabase database(LargeDatabase(), OpenMode::Read);
    const QString id = ComponentId(queriedRows / 100);
    size_t rows = 0;
    for (auto _ : state) {
        rows = database.GetComponentStates(id, "", "", "", "", "").size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// The same query with the debug log open, as both programs run: every line
// the wrapper and the records write is flushed as it is written.
void BM_GetComponentStatesLogged(benchmark::State& state)
{
    CacheDatabase database(LargeDatabase(), OpenMode::Read);
    const QString id = ComponentId(queriedRows / 100);
    const QString log = Scratch().filePath("queries.log");
    Core::Log::OpenLogFile(log, false, false);
    Core::Log::SetDebugLogLevel(true);
    size_t rows = 0;
    qint64 bytes = 0;
    int queries = 0;
    for (auto _ : state) {
        rows = database.GetComponentStates(id, "", "", "", "", "").size();
        benchmark::DoNotOptimize(rows);
        // The size is added to the total before the file is emptied, with the clock stopped, so
        // the log does not grow through the whole run.
        if (++queries % 64 == 0) {
            state.PauseTiming();
            bytes += QFileInfo(log).size();
            ::truncate(QFile::encodeName(log).constData(), 0);
            state.ResumeTiming();
        }
    }
    // Adds what was written since the last truncation: after 150 queries the file was emptied at
    // 64 and 128, so the last 22 are still in it.
    bytes += QFileInfo(log).size();
    // The log settings do not belong to this database object; left on, they would slow the
    // benchmarks that run later.
    Core::Log::SetDebugLogLevel(false);
    Core::Log::CloseLogFile(false);
    state.counters["rows"] = double(rows);
    state.counters["log_bytes/query"] = double(bytes) / std::max(1, queries);
}

// The LEFT JOIN keeps ownership rows whose product is NULL and leaves their parent columns NULL.
// For component 500 the query gives 50 rows, one per product.
const char* const stateQuery =
    "SELECT component.id,component.language,component.record_id,component.type,component.version,"
    "parent.id,parent.language,parent.record_id,parent.type,parent.version,install_dir.id,install_dir.path,"
    "install_dir.record_id,package.download_cache_path,package.id,package.installer_cache_path,"
    "package.installer_id,package.record_id,package.version FROM component "
    "INNER JOIN component_owner ON component.record_id = component_owner.component "
    "INNER JOIN package ON package.record_id = component_owner.package "
    "INNER JOIN install_dir ON install_dir.record_id = component_owner.install_dir "
    "LEFT JOIN component AS parent ON parent.record_id = component_owner.product WHERE component.id==?;";

// Binds the id and reads every column of every row as text; the row count.
int ReadStates(sqlite3_stmt* query, const std::string& id)
{
    // The statement must be new or reset here. It is left stepped at the end, so the caller resets
    // it before the next use or finalizes it.
    sqlite3_bind_text(query, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(query); ++column) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, column));
        }
        ++rows;
    }
    return rows;
}

void BM_BareComponentStates(benchmark::State& state)
{
    const QByteArray name = LargeDatabase().toUtf8();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* query = Prepare(db, stateQuery);
    const std::string id = ComponentId(queriedRows / 100).toStdString();
    int rows = 0;
    for (auto _ : state) {
        rows = ReadStates(query, id);
        sqlite3_reset(query);
    }
    state.counters["rows"] = rows;
    sqlite3_finalize(query);
    sqlite3_close_v2(db);
}

// The same with the statement prepared for each query, as CacheDatabase
// prepares each of its queries afresh.
void BM_BareComponentStatesPreparedEach(benchmark::State& state)
{
    const QByteArray name = LargeDatabase().toUtf8();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    const std::string id = ComponentId(queriedRows / 100).toStdString();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* query = Prepare(db, stateQuery);
        rows = ReadStates(query, id);
        sqlite3_finalize(query);
    }
    state.counters["rows"] = rows;
    sqlite3_close_v2(db);
}

void BM_GetProductList(benchmark::State& state)
{
    CacheDatabase database(LargeDatabase(), OpenMode::Read);
    // Looked up before the loop so that only GetProductList is timed; the bare benchmark binds the
    // record id directly.
    const InstallDir dir = database.GetInstallDir("dir.3");
    size_t rows = 0;
    for (auto _ : state) {
        rows = database.GetProductList(dir).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void BM_BareProductList(benchmark::State& state)
{
    const QByteArray name = LargeDatabase().toUtf8();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    // The type condition matters: directory 4 also holds 50,000 / 10 = 5,000 rows whose component
    // is a zip.
    sqlite3_stmt* query =
        Prepare(db, "SELECT component.id,component.language,component.record_id,component.type,component.version FROM "
                    "component INNER JOIN component_owner ON component.record_id = component_owner.component "
                    "INNER JOIN package ON package.record_id = component_owner.package "
                    "INNER JOIN install_dir ON install_dir.record_id = component_owner.install_dir "
                    "WHERE component_owner.install_dir==? and component.type='product';");
    int rows = 0;
    for (auto _ : state) {
        // dir.0 has record id 1, so dir.3 has 4. Products 3, 13, 23, 33 and 43 have their own rows
        // there, which makes five matches.
        sqlite3_bind_int(query, 1, 4);
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 0));
            ++rows;
        }
        sqlite3_reset(query);
    }
    state.counters["rows"] = rows;
    sqlite3_finalize(query);
    sqlite3_close_v2(db);
}

} // namespace

// One iteration already covers 10,000 registrations. Real time is measured because waiting for the
// disk at a commit does not count as CPU time.
BENCHMARK(BM_PutComponent)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GetComponentStates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareComponentStates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareComponentStatesPreparedEach)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetComponentStatesLogged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetProductList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareProductList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The last number is the highest accepted time ratio of the first to the second: if the bare
// inserts take 2 s, PutComponent may take 3 s.
ZOLVA_COMPARE("BM_PutComponent", "BM_BareInserts", 1.5);
ZOLVA_COMPARE("BM_GetComponentStates", "BM_BareComponentStates", 2);
ZOLVA_COMPARE("BM_GetComponentStates", "BM_BareComponentStatesPreparedEach", 2);
// With the log open the allowance is 10 instead of 2, against the same unlogged references.
ZOLVA_COMPARE("BM_GetComponentStatesLogged", "BM_BareComponentStates", 10);
ZOLVA_COMPARE("BM_GetComponentStatesLogged", "BM_BareComponentStatesPreparedEach", 10);
ZOLVA_COMPARE("BM_GetProductList", "BM_BareProductList", 0);
