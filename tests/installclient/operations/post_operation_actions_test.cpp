// What the post-actions change after a package operation: the node's
// installation state and, after a product's removal, its installer cache
// and log files.
#include "installclient/operations/post_operation_actions.h"
#include "installclient/package/made_install_folder_note.h"

#include "tests/installclient/operations/action_node.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient::Operations;
using DataModel::InstallationState;

namespace {

// Calls the post-actions directly on a made-up node, without a back end or an operation around
// them. The state tests run a table of action, call and status, and compare the node's state and
// its log line before and after. The product tests build an installation folder, its logs and an
// installer cache in a temporary tree, run PostProductRemoveAction and look at what is left. In
// them the node supplies the installation folder, while the cache paths go to the action's
// constructor. The refused-path tests reuse that tree with cache paths that must not be deleted.
enum class Kind { Install, Repair, Remove, ProductRemove };
enum class Call { Complete, Rollback };

std::unique_ptr<IPostOperationAction> NewAction(Kind kind, ActionNode* node)
{
    switch (kind) {
    case Kind::Install:
        return std::make_unique<PostInstallAction>(node);
    case Kind::Repair:
        return std::make_unique<PostRepairAction>(node);
    case Kind::Remove:
        return std::make_unique<PostRemoveAction>(node);
    case Kind::ProductRemove:
        break;
    }
    // Both cache paths are empty, and an empty path is refused by the cache clean-up, so the state
    // cases delete no folder. The error this logs does not disturb them, as they read only lines
    // of level MESSAGE.
    return std::make_unique<PostProductRemoveAction>(node, QString(), QString());
}

// One row of the table. `name` becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct StateCase {
    const char* name;
    Kind kind;
    Call call;
    OperationCompletionStatus status;
    InstallationState before;
    InstallationState after;
};

// GoogleTest finds this overload by the argument's type and shows the case's name; without it a
// failure would print the struct's raw bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostActionStateTest : public LogLinesTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(PostActionStateTest, OnlySuccessfulRunsChangeTheNodeAndEachChangeIsLogged)
{
    const StateCase& c = GetParam();
    std::unique_ptr<ActionNode> node = NewActionNode(ActionManifest());
    node->installationState = c.before;
    std::unique_ptr<IPostOperationAction> action = NewAction(c.kind, node.get());
    // Taken after the node is prepared, so only lines the action itself writes are counted.
    const qsizetype mark = Mark();

    if (c.call == Call::Complete) {
        action->PostComplete(c.status);
    } else {
        action->PostRollback(c.status);
    }

    EXPECT_EQ(node->installationState, c.after);
    const QStringList changes = LevelSince(mark, "MESSAGE").filter("Status of node ");
    // A status that leaves the state alone must not log a change either; otherwise the log would
    // report one that never happened.
    if (c.before == c.after) {
        EXPECT_TRUE(changes.isEmpty()) << changes.join('\n').toStdString();
    } else {
        // The whole list is compared, so a change that is logged twice fails as well.
        EXPECT_EQ(changes, QStringList{QString("Status of node 'prod.main' is changed to %1")
                                           .arg(c.after == InstallationState::installed ? "Installed"
                                                                                        : "NotInstalled")});
    }
}

constexpr auto kOk = OperationCompletionStatus::Success;
constexpr auto kFail = OperationCompletionStatus::Fail;
constexpr auto kIn = InstallationState::installed;
constexpr auto kOut = InstallationState::notinstalled;

// The rows start from a state in which an effect can be seen: a successful repair marks the node
// as installed, so its row begins at kOut, since from kIn nothing would change. Only the install
// has a rollback that changes the node; for repair and remove even a successful one leaves it as
// it is.
INSTANTIATE_TEST_SUITE_P(
    States, PostActionStateTest,
    ::testing::Values(StateCase{"InstallSucceeded", Kind::Install, Call::Complete, kOk, kOut, kIn},
                      StateCase{"InstallFailed", Kind::Install, Call::Complete, kFail, kOut, kOut},
                      StateCase{"InstallRolledBack", Kind::Install, Call::Rollback, kOk, kIn, kOut},
                      StateCase{"InstallRollbackFailed", Kind::Install, Call::Rollback, kFail, kIn, kIn},
                      StateCase{"RepairSucceeded", Kind::Repair, Call::Complete, kOk, kOut, kIn},
                      StateCase{"RepairRollbackChangesNothing", Kind::Repair, Call::Rollback, kOk, kIn, kIn},
                      StateCase{"RemoveSucceeded", Kind::Remove, Call::Complete, kOk, kIn, kOut},
                      StateCase{"RemoveFailed", Kind::Remove, Call::Complete, kFail, kIn, kIn},
                      StateCase{"RemoveRollbackChangesNothing", Kind::Remove, Call::Rollback, kOk, kIn, kIn},
                      StateCase{"ProductRemoveSucceeded", Kind::ProductRemove, Call::Complete, kOk, kIn, kOut}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A removed product's folders: <tree>/parent/install with its "logs"
// folder, and the installer cache <tree>/cache with the package's folder.
class ProductCleanUpTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        // The base class is set up first, so the log is ready before a test uses it.
        LogLinesTest::SetUp();
        installDir = tree.MakeDir("parent/install");
        logs = tree.MakeDir("parent/install/logs");
        cacheRoot = tree.MakeDir("cache");
        // Lies directly below the cache root. A package folder outside that root would be refused
        // by the clean-up.
        packageCache = tree.MakeDir("cache/prod,v=2.1");
        tree.WriteFile("cache/prod,v=2.1/packagemanifest.json", "{}");
    }

    // The action learns the installation folder from the node's InstallDir property. `type` lets a
    // test make a component with the same folder, for which nothing may be cleaned.
    std::unique_ptr<ActionNode> ProductNode(DataModel::ManifestType type = DataModel::ManifestType::product) const
    {
        std::unique_ptr<ActionNode> node = NewActionNode(ActionManifest(type), {{"InstallDir", installDir}});
        node->installationState = InstallationState::installed;
        return node;
    }

    // The text by which the clean-up recognises the product's log files. It is read from a newly
    // made manifest, so it can be used without a node.
    QString ObjectId() const { return ActionManifest()->GetObjectId(); }

    // Lists folders as well as files, in QDir's order by name, so a test also notices a folder
    // that was wrongly deleted.
    QStringList LogsLeft() const { return QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    TempTree tree;
    QString installDir;
    QString logs;
    QString cacheRoot;
    QString packageCache;
};

TEST_F(ProductCleanUpTest, ASuccessfulRemovalDeletesThePackageCacheAndOnlyTheProductsLogFiles)
{
    const QString id = ObjectId();
    // Names that must go: they contain the object id, at any place, and end in ".log".
    for (const QString& name : {"user_" + id + "_install.log", id + ".log", "before" + id + ".log"}) {
        tree.WriteFile("parent/install/logs/" + name, "log");
    }
    // Near misses: no id at all, the id with another ending, ".log" not at the end, and a name
    // that has only "prod.main" instead of the full object id.
    const QStringList kept{"other.log", id + ".txt", id + ".log.old", "prod.main.log"};
    for (const QString& name : kept) {
        tree.WriteFile("parent/install/logs/" + name, "keep");
    }
    // A folder whose name fits the pattern stays, because only files count as logs. It also keeps
    // the logs folder from becoming empty.
    tree.MakeDir("parent/install/logs/" + id + "-folder.log");
    std::unique_ptr<ActionNode> node = ProductNode();

    PostProductRemoveAction(node.get(), packageCache, cacheRoot).PostComplete(kOk);

    EXPECT_FALSE(IsPresent(packageCache));
    // Only the package's own folder goes; the root is shared with other packages.
    EXPECT_TRUE(QFileInfo(cacheRoot).isDir());
    QStringList expected = kept;
    expected.append(id + "-folder.log");
    // LogsLeft is sorted by name, so the expected list must be too.
    expected.sort();
    EXPECT_EQ(LogsLeft(), expected);
}

// The emptied installation folder goes only when the product's note in its
// cache says an install made it; one that was there before stays.
TEST_F(ProductCleanUpTest, EmptiedLogsGoWithAnEmptyInstallationFolderTheInstallMadeButNothingAboveIt)
{
    // Both passes use one tree. The first deletes the logs, the cache folder and the installation
    // folder, so the files are written anew in each pass.
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "made by the install" : "the user's");
        tree.WriteFile("parent/install/logs/" + ObjectId() + ".log", "log");
        tree.WriteFile("cache/prod,v=2.1/packagemanifest.json", "{}");
        if (made) {
            // The note lies in the package cache, which the same clean-up deletes, so it has to be
            // read before that. It goes with the cache, and the second pass starts without one.
            ASSERT_TRUE(InstallClient::MadeInstallFolderNote(packageCache).Record(installDir));
        }
        std::unique_ptr<ActionNode> node = ProductNode();

        PostProductRemoveAction(node.get(), packageCache, cacheRoot).PostComplete(kOk);

        // The emptied logs folder goes in both passes; only the installation folder depends on the
        // note.
        EXPECT_FALSE(IsPresent(logs));
        EXPECT_FALSE(IsPresent(packageCache));
        EXPECT_EQ(IsPresent(installDir), !made);
        EXPECT_TRUE(QFileInfo(tree.Join("parent")).isDir()) << "the empty folder above the installation stays";
    }
}

TEST_F(ProductCleanUpTest, AnInstallationFolderThatHoldsMoreStays)
{
    tree.WriteFile("parent/install/logs/" + ObjectId() + ".log", "log");
    // Stands beside "logs", not in it: the logs folder can still be emptied and removed while its
    // parent keeps a file.
    tree.WriteFile("parent/install/readme.txt", "stays");
    std::unique_ptr<ActionNode> node = ProductNode();

    PostProductRemoveAction(node.get(), packageCache, cacheRoot).PostComplete(kOk);

    EXPECT_FALSE(IsPresent(logs));
    EXPECT_TRUE(QFileInfo(tree.Join("parent/install/readme.txt")).isFile());
}

// A "logs" that is a link to a folder of the user's is not the product's:
// the user's files there, named like the product's logs, stay, and so does
// the link.
TEST_F(ProductCleanUpTest, NothingIsDeletedThroughALinkedLogsFolder)
{
    const QString users = tree.MakeDir("users");
    // Named exactly as a log of the product, so the pattern alone would select it; only the test
    // for a link keeps it.
    const QString own = tree.WriteFile("users/" + ObjectId() + ".log", "the user's own");
    ASSERT_TRUE(QDir(logs).removeRecursively());
    // The first argument is the target and the second the link's own name, so "logs" now leads to
    // the user's folder.
    ASSERT_TRUE(QFile::link(users, logs));
    std::unique_ptr<ActionNode> node = ProductNode();
    const qsizetype mark = Mark();

    PostProductRemoveAction(node.get(), packageCache, cacheRoot).PostComplete(kOk);

    EXPECT_EQ(ReadFile(own), "the user's own");
    EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{ObjectId() + ".log"});
    EXPECT_TRUE(QFileInfo(logs).isSymLink());
    EXPECT_TRUE(QFileInfo(installDir).isDir());
    // The skipped clean-up has to be reported, and by this one warning; the list holds the lines
    // of that level written since the mark.
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList{QString("User log files are not removed from '%1': a symbolic link is in the way.").arg(logs)});
}

TEST_F(ProductCleanUpTest, AFailedRemovalAComponentRemovalOrNoNodeCleansNothing)
{
    const QString logFile = tree.WriteFile("parent/install/logs/" + ObjectId() + ".log", "log");
    std::unique_ptr<ActionNode> product = ProductNode();
    std::unique_ptr<ActionNode> component = ProductNode(DataModel::ManifestType::component);

    // Three calls, each lacking one condition: the removal failed, the node is a component, or
    // there is no node. The cache path is a valid one in all three, so nothing but these
    // conditions holds the deletion back.
    PostProductRemoveAction(product.get(), packageCache, cacheRoot).PostComplete(kFail);
    PostProductRemoveAction(component.get(), packageCache, cacheRoot).PostComplete(kOk);
    PostProductRemoveAction(nullptr, packageCache, cacheRoot).PostComplete(kOk);

    // Checked once behind all three calls, since a deletion by any of them would still show here.
    EXPECT_TRUE(IsPresent(packageCache));
    EXPECT_TRUE(IsPresent(logFile));
}

// The path is a function because the parameters are made before a test's temporary tree exists; it
// is called inside the test, once the folders are there.
struct CacheCase {
    const char* name;
    // The package cache path, given the tree; "" stays empty.
    std::function<QString(const TempTree&, const QString& cacheRoot)> path;
};

void PrintTo(const CacheCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedCacheTest : public ProductCleanUpTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(RefusedCacheTest, NothingOutsideTheCacheRootIsDeletedAndTheLogCleanUpStillRuns)
{
    // The process's current folder holds a canary and a "pkg" folder that a
    // relative path would name.
    const QString working = tree.MakeDir("working");
    const QString canary = tree.WriteFile("working/canary", "alive");
    tree.WriteFile("working/pkg/inside", "alive");
    const QString outside = tree.WriteFile("outside/pkg/inside", "alive");
    // A link inside the cache root that leads out of it, used by the last case: "cache/link/pkg"
    // really is "outside/pkg".
    QFile::link(tree.Join("outside"), tree.Join("cache/link"));
    const QString logFile = tree.WriteFile("parent/install/logs/" + ObjectId() + ".log", "log");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    std::unique_ptr<ActionNode> node = ProductNode();
    const QString path = GetParam().path(tree, cacheRoot);
    const qsizetype mark = Mark();

    PostProductRemoveAction(node.get(), path, cacheRoot).PostComplete(kOk);

    // Restored before the first assertion that can leave the test, so later tests do not start in
    // a temporary folder.
    const bool restored = QDir::setCurrent(previous);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(IsPresent(canary));
    EXPECT_TRUE(IsPresent(tree.Join("working/pkg/inside")));
    EXPECT_TRUE(IsPresent(outside));
    // The refused path must not make the action turn to the package's real cache folder instead.
    EXPECT_TRUE(IsPresent(tree.Join("cache/prod,v=2.1/packagemanifest.json")));
    EXPECT_EQ(LevelSince(mark, "ERROR").filter("<PostProductRemoveAction> The package installer cache").size(), 1);
    // A refused cache path stops only that part: the product's logs are still removed.
    EXPECT_FALSE(IsPresent(logFile));
}

// Comparing the start of the text would not be enough. "<root>/../outside/pkg" and
// "<root>/link/pkg" both begin with the root, yet the first climbs out by ".." and the second
// through the link, and both end at "outside/pkg". The root itself is refused too, as it holds the
// folders of other packages.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedCacheTest,
    ::testing::Values(CacheCase{"Empty", [](const TempTree&, const QString&) { return QString(); }},
                      CacheCase{"Root", [](const TempTree&, const QString&) { return QString("/"); }},
                      CacheCase{"Relative", [](const TempTree&, const QString&) { return QString("pkg"); }},
                      CacheCase{"TheCacheRootItself", [](const TempTree&, const QString& root) { return root; }},
                      CacheCase{"ClimbsOut", [](const TempTree&, const QString& root) { return root + "/../outside/pkg"; }},
                      CacheCase{"OutsideTheRoot", [](const TempTree& t, const QString&) { return t.Join("outside/pkg"); }},
                      CacheCase{"ThroughALinkOutOfTheRoot",
                                [](const TempTree&, const QString& root) { return root + "/link/pkg"; }}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

} // namespace
