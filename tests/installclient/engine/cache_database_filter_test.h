#pragma once

#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_walk.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <memory>

namespace ZolvaInstaller::InstallClient::Testing {

using namespace ZolvaInstaller::Testing;

// A filter test over a fresh cache database file (as the back end writes it)
// and a package held in memory.
class CacheDatabaseFilterTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(files.Join("stowkeeper.db"),
                                                                          Core::Database::OpenMode::ReadWrite);
        database->SetOnConflictAction(Core::Database::ConflictAction::Ignore); // as the back end writes
    }
    void TearDown() override
    {
        database.reset();
        LogLinesTest::TearDown();
    }

    ComponentGraph Built(MemoryGraph& package, const QString& root = "P")
    {
        ComponentGraph graph = package.Graph(root);
        BuildDependenciesFrom(graph, graph.root);
        return graph;
    }

    // The database queries the filters of this thread made since the last call.
    qint64 QueriesSinceLastAsked()
    {
        const qint64 now = ThreadWalkCounters().databaseQueries;
        const qint64 since = now - queriesSeen;
        queriesSeen = now;
        return since;
    }

    TempTree files;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
    qint64 queriesSeen = ThreadWalkCounters().databaseQueries;
};

inline DataModel::InstallationDirectory DirectoryRecord(const QString& id, const QString& path)
{
    DataModel::InstallationDirectory record;
    if (!id.isEmpty()) {
        record.SetId(id);
    }
    DataModel::RoleDependentData<QString> paths;
    paths.SetPerMachine(path);
    paths.SetPerUser(path);
    record.SetMacPath(paths);
    return record;
}

} // namespace ZolvaInstaller::InstallClient::Testing
