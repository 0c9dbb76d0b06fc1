/*
 * Checks that a searcher built from a definition turns a component's registration into its install
 * folder, and that a miss and a database error come out differently. SetUp fills a fresh database
 * file with three registrations of one component, each under its own product, folder and version.
 * The tests then open a database for reading and go through Lookup, which joins definition, folder
 * source, searcher and variable manager and returns the variable's value. The table of cases sets
 * filters so that at most one registration fits.
 */
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "database/db/installed_component_folders.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/i_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searcher_creator.h"
#include "tests/database/database_test_support.h"

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;
using Core::Database::OpenMode;

namespace {

// The installed-package searcher, made by the factory from a definition,
// asking a cache database file that the back end's registrations filled.
class InstalledComponentFoldersTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        path = files.Join("stowkeeper.db");
        // FAIL() records the exception's reason as a fatal failure, and a fatal failure in SetUp
        // keeps the test body from running on a half-filled database.
        try {
            Register();
        } catch (const Core::CoreException& error) {
            FAIL() << error.GetReason().toStdString();
        }
    }

    void Register() const
    {
        // As the back end writes: read-write, an existing row is kept.
        CacheDatabase writer(path, OpenMode::ReadWrite);
        // Has to come before the writes: each PutComponent below is handed a product and a folder
        // that PutProduct has already been given.
        writer.SetOnConflictAction(Core::Database::ConflictAction::Ignore);
        const Product suite = MakeProduct("zolva.suite", "1.0");
        const Product other = MakeProduct("zolva.other", "1.0", "de-de");
        const Product next = MakeProduct("zolva.next", "2.0");
        const InstallDir one = MakeDir("dir.one", "/opt/one");
        const InstallDir two = MakeDir("dir.two", "/opt/two");
        const InstallDir three = MakeDir("dir.three", "/opt/three");
        writer.PutProduct(suite, one, MakePackage("zolva.suite.pkg", "1.0"));
        writer.PutProduct(other, two, MakePackage("zolva.other.pkg", "1.0"));
        writer.PutProduct(next, three, MakePackage("zolva.next.pkg", "2.0"));
        // The same component three times: 1.0 in /opt/one, 1.5 in /opt/two under a de-de product,
        // 3.0 fr-fr in /opt/three under product version 2.0. The cases rely on these differences,
        // so changing one value can make a filter fit two rows or none.
        writer.PutComponent(MakeComponent("zolva.tool", "1.0"), suite, one, MakePackage("zolva.tool.pkg", "1.0"));
        writer.PutComponent(MakeComponent("zolva.tool", "1.5"), other, two, MakePackage("zolva.tool.pkg", "1.5"));
        writer.PutComponent(MakeComponent("zolva.tool", "3.0", "fr-fr"), next, three,
                            MakePackage("zolva.tool.pkg", "3.0"));
    }

    // The value of "ToolDir" from a searcher of the definition over `database`.
    QVariant Lookup(CacheDatabase& database, const std::function<void(DataModel::Searcher&)>& define)
    {
        DataModel::Searcher definition;
        // The manager is asked for this same id at the end, so the two strings must agree.
        definition.PushBackId("ToolDir");
        define(definition);
        // Declared before the manager and the searcher, which is given its address, so it is
        // destroyed after both.
        InstalledComponentFolders folders(database);
        MetaVariables::MetaVariablesManager manager;
        auto searcher = MetaVariables::SearcherCreator::CreateSearcher(&manager, definition, {}, &folders);
        // ASSERT macros return void and cannot be used in a function with a result, so a missing
        // searcher is recorded as a failure and an invalid QVariant goes back.
        if (!searcher) {
            ADD_FAILURE() << "no searcher";
            return {};
        }
        manager.AddSearcher(searcher);
        return manager.GetValue("ToolDir");
    }

    TempTree files;
    QString path;
};

TEST_F(InstalledComponentFoldersTest, FolderOfTheMatchingRegistration)
{
    struct {
        const char* title;
        std::function<void(DataModel::Searcher&)> define;
        // A hit is a path string; a miss is the boolean false, not an empty string.
        QVariant expected;
    } cases[] = {
        {"owned by the product",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             s.SetUpProductName("zolva.other");
         },
         QString("/opt/two")},
        {"component version range",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             // Only 1.5 lies in the range: 1.0 is below the lower bound and 3.0 is above the
             // excluded 2.0.
             s.SetUpVersion("[1.2,2.0)");
         },
         QString("/opt/two")},
        {"component language",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             s.SetUpLanguage("fr-fr");
         },
         QString("/opt/three")},
        {"product version range",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             // Compared with the product's version: the two products at 1.0 drop out, and 2.0 fits
             // because the lower bound is included.
             s.SetUpProductVersion("[2.0,)");
         },
         QString("/opt/three")},
        {"product language",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             s.SetUpProductLanguage("de-de");
         },
         QString("/opt/two")},
        {"all narrowed",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             // A single version in brackets asks for exactly that version.
             s.SetUpVersion("[1.0]");
             s.SetUpProductName("zolva.suite");
             s.SetUpProductVersion("[1.0,2.0)");
         },
         QString("/opt/one")},
        {"product that owns no such component",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             s.SetUpProductName("zolva.none");
         },
         false},
        {"versions outside the range",
         [](auto& s) {
             s.SetUpName("zolva.tool");
             s.SetUpVersion("[4.0,)");
         },
         false},
        {"component not installed", [](auto& s) { s.SetUpName("zolva.missing"); }, false},
    };
    // Shared by the lookups below; Lookup builds a new manager on each call, so no value carries
    // over from one case to the next.
    CacheDatabase database(path, OpenMode::Read);
    for (const auto& test : cases) {
        EXPECT_EQ(Lookup(database, test.define), test.expected) << test.title;
    }

    // Installed three times, no filter: one of the folders, the first row's.
    const QVariant any = Lookup(database, [](auto& s) { s.SetUpName("zolva.tool"); });
    EXPECT_EQ(
        any,
        QVariant(
            std::get<InstallDir>(database.GetComponentStates("zolva.tool", "", "", "", "", "").first()).GetPath()));
    // Checks against the literal folders as well, since the comparison above takes its expected
    // value from the database itself.
    EXPECT_TRUE(QStringList({"/opt/one", "/opt/two", "/opt/three"}).contains(any.toString()));
}

TEST_F(InstalledComponentFoldersTest, DatabaseFailureReachesTheReader)
{
    // A folder where the database file should be cannot be opened.
    CacheDatabase broken(files.MakeDir("folder.db"), OpenMode::Read);
    // The database object is constructed outside the expectation, so only the lookup may throw.
    // The error must not be turned into the false that stands for a miss.
    EXPECT_THROW(Lookup(broken, [](auto& s) { s.SetUpName("zolva.tool"); }), Core::CoreException);
}

} // namespace
