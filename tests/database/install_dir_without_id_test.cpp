// Installation folders without an id in the cache database: each gets a row
// of its own, reads back without id, and rows of older runs (the one folder
// stored under the empty id) stay readable next to them.
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "database/db/installed_component_folders.h"
#include "datamodel/any_version_range.h"
#include "tests/database/database_test_support.h"

namespace install_dir_without_id_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

const Product suite = MakeProduct("zolva.suite", "1.0");

class InstallDirWithoutIdTest : public BackEndCacheDatabaseTest {
protected:
    void Register(const QString& component, const InstallDir& dir)
    {
        database->PutComponent(MakeComponent(component, "1.0"), suite, dir, MakePackage(component + ".pkg", "1.0"));
    }

    // "id|path" of the folder of each registration of the component.
    QStringList FoldersOf(const QString& component)
    {
        QStringList folders;
        for (const ComponentState& state : database->GetComponentStateById(component)) {
            const InstallDir& dir = std::get<InstallDir>(state);
            folders << dir.GetId() + "|" + dir.GetPath();
        }
        return folders;
    }
};

TEST_F(InstallDirWithoutIdTest, EachFolderWithoutIdIsRecordedOnItsOwn)
{
    try {
        Register("zolva.a", MakeDir("", "/opt/a"));
        Register("zolva.b", MakeDir("", "/opt/b/"));
        Register("zolva.c", MakeDir("dir.c", "/opt/c"));
        Register("zolva.a2", MakeDir("", "/opt/a"));
        database->PutProduct(MakeProduct("zolva.p", "1.0"), MakeDir("", "/opt/p"), MakePackage("zolva.p.pkg", "1.0"));
    } catch (const Core::CoreException& e) {
        FAIL() << e.GetReason().toStdString();
    }

    // Read back as they were given: no id, each its own path.
    EXPECT_EQ(FoldersOf("zolva.a"), QStringList{"|/opt/a"});
    EXPECT_EQ(FoldersOf("zolva.b"), QStringList{"|/opt/b/"});
    EXPECT_EQ(FoldersOf("zolva.c"), QStringList{"dir.c|/opt/c"});
    EXPECT_EQ(FoldersOf("zolva.a2"), QStringList{"|/opt/a"});
    EXPECT_EQ(FoldersOf("zolva.p"), QStringList{"|/opt/p"});
    // Stored in the file's one format: the id column holds the cleaned path;
    // a second component in the same folder shares its row.
    EXPECT_EQ(SqliteCli(path, "SELECT id, path FROM install_dir ORDER BY id;"),
              (QStringList{"/opt/a|/opt/a", "/opt/b|/opt/b/", "/opt/p|/opt/p", "dir.c|/opt/c"}));
    QStringList ids;
    for (const InstallDir& dir : database->GetInstallDirs()) {
        ids << dir.GetId();
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"", "", "", "dir.c"}));

    // The installed-package searcher's view names the folder of each.
    InstalledComponentFolders folders(*database);
    const auto anyVersion = DataModel::AnyVersionRange();
    EXPECT_EQ(folders.GetInstallFolders({"zolva.b", anyVersion, "", "zolva.suite", anyVersion, ""}),
              QStringList{"/opt/b/"});

    // Unregistering the last component of a folder takes its row along.
    database->RemoveComponent(MakeComponent("zolva.b", "1.0"), suite);
    EXPECT_EQ(SqliteCli(path, "SELECT id FROM install_dir ORDER BY id;"), (QStringList{"/opt/a", "/opt/p", "dir.c"}));
}

TEST_F(InstallDirWithoutIdTest, AFolderOfAnOlderRunUnderTheEmptyIdStaysReadable)
{
    Register("zolva.old", MakeDir("", "/opt/old"));
    database->Close();
    // As an older run stored it.
    SqliteCli(path, "UPDATE install_dir SET id = '' WHERE path = '/opt/old';");

    Register("zolva.new", MakeDir("", "/opt/new"));
    EXPECT_EQ(FoldersOf("zolva.old"), QStringList{"|/opt/old"});
    EXPECT_EQ(FoldersOf("zolva.new"), QStringList{"|/opt/new"});
    EXPECT_EQ(database->GetInstallDir("").GetPath(), "/opt/old");

    // Registered again (as a repair's registration does), it moves to the
    // row of its path and the old row goes.
    Register("zolva.old", MakeDir("", "/opt/old"));
    EXPECT_EQ(FoldersOf("zolva.old"), QStringList{"|/opt/old"});
    EXPECT_EQ(SqliteCli(path, "SELECT id, path FROM install_dir ORDER BY id;"),
              (QStringList{"/opt/new|/opt/new", "/opt/old|/opt/old"}));
}

} // namespace

}  // namespace install_dir_without_id_test
