/*
 * Drives the directory setter first by direct calls and then through queued signals on a worker
 * thread, comparing every answer with its status, the log lines and the directories left on the
 * components. A small dependency graph stands for the product, and two installer instances with
 * databases of their own decide which directories count as occupied. The setter has to be given
 * the instances and the current one before a request can be refused as occupied. Answers are read
 * from a signal spy, so the spy is connected before the request is made. The moc include at the
 * end is needed because a class with signals is declared in this source file.
 */
#include "installclient/package/installation_directory_setter.h"

#include "core/core_constants.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/platform_info.h"
#include "core/utils/user_identity.h"
#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/engine/cache_database_filter_test.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ZolvaInstaller::InstallClient {
namespace installation_directory_setter_test {
namespace {

using Testing::DirectoryRecord;

// The arguments of SetInstallationDirectoryFinished in signal order. AnswerOf fills the struct by
// position, and the first three fields share one type, so swapping two of them would still compile
// and mix up the answers.
struct Answer {
    QString previous;
    QString requested;
    QString message;
    SetLocationStatus status;
};

// Needs at least four recorded arguments, which is why callers assert the spy's count before they
// read an answer. The status comes out of a QVariant, and value() gives a default status when the
// variant holds some other type.
Answer AnswerOf(const QList<QVariant>& arguments)
{
    return {arguments[0].toString(), arguments[1].toString(), arguments[2].toString(),
            arguments[3].value<SetLocationStatus>()};
}

// A product P whose components A and L install into its directory
// (root.dir, now /opt/tools) and B into lib.dir (/opt/lib); L is locked to
// its directory.
struct Product {
    // Writes each directory twice, into the manifest and into the node's InstallDir variable, so
    // that both agree before the first request. P, A and L share the directory id root.dir, while
    // B has lib.dir and so keeps /opt/lib when the product moves.
    Product()
    {
        for (const char* name : {"P", "A", "L"}) {
            package.Manifest(name).SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
            package.Node(name)->metaVariables->SetVariable(Core::installDirVariableName, "/opt/tools");
        }
        package.Manifest("B").SetInstallationDirectory(DirectoryRecord("lib.dir", "/opt/lib"));
        package.Node("B")->metaVariables->SetVariable(Core::installDirVariableName, "/opt/lib");
        package.Node("L")->installationDirectoryLocked = true;
        BuildDependenciesFrom(graph, graph.root);
    }

    // "P=... A=... B=... L=..." of the components' InstallDir.
    QString Directories() const
    {
        // Built in a fixed order, so one string comparison covers all four components. After a
        // change to /opt/mine it reads "P=/opt/mine A=/opt/mine B=/opt/lib L=/opt/tools": L stays
        // behind because it is locked, B because its directory is another one.
        QStringList dirs;
        for (const char* name : {"P", "A", "B", "L"}) {
            dirs.append(QString(name) + "=" +
                        package.Node(name)->metaVariables->GetValue(Core::installDirVariableName).toString());
        }
        return dirs.join(' ');
    }

    // Must stay declared before graph, whose initializer calls package.Graph(); members are
    // initialized in declaration order.
    Testing::MemoryGraph package{"P(product): A req; B req; L req"};
    ComponentGraph graph = package.Graph();
};

// Two installer instances: this one (the default) records /opt/mine, the
// instance "other" records /opt/theirs. Both logs are open.
class DirectorySetterTest : public Testing::LogLinesTest {
protected:
    // Both databases are written before the locations are initialized, so the records of /opt/mine
    // and /opt/theirs are in place when the instances are set up.
    void SetUp() override
    {
        LogLinesTest::SetUp();
        userLog = logFolder.Path() + "/user.log";
        // The tests compare whole lines of this user log, so they go no further unless the call
        // yields false here.
        ASSERT_FALSE(Core::Log::OpenUserLogFile(userLog, false));
        Register(files.Join("stowkeeper.db"), "/opt/mine");
        files.MakeDir("instances/other");
        Register(files.Join("instances/other/stowkeeper.db"), "/opt/theirs");
        locations = std::make_unique<Core::Utils::LocationInstances>(QDir(files.Path()));
        locations->InitializeStowkeeperInstances(QDir(files.Join("packages")), QFileInfo(files.Join("stowkeeper.db")));
    }

    // Writes one component with the given directory into the database file. The database object is
    // local, so it is gone again before SetUp goes on to initialize the locations.
    static void Register(const QString& file, const QString& dir)
    {
        using namespace Testing;
        StowkeeperCommon::DB::CacheDatabase database(file, Core::Database::OpenMode::ReadWrite);
        database.PutComponent(MakeComponent("zolva.tool", "1.0"), MakeProduct("zolva.suite", "1.0"),
                              MakeDir("dir", dir), MakePackage("zolva.tool.pkg", "1.0"));
    }

    // The traversal is not stopped at a match, so with a repeated id the last instance wins. The
    // result is null when no instance has the id.
    Core::Utils::BaseInstance* Instance(const QString& id) const
    {
        Core::Utils::BaseInstance* found = nullptr;
        locations->Traverse([&](Core::Utils::BaseInstance* instance) {
            if (instance->id == id) {
                found = instance;
            }
        });
        return found;
    }

    // Reads the whole log again and drops the first mark entries: with a mark of 3 and four lines
    // in the file, just the fourth is returned. Take the mark with UserMark() right before the
    // request.
    QStringList UserLines(qsizetype mark) const { return Testing::LogTexts(userLog).mid(mark); }
    qsizetype UserMark() const { return Testing::LogTexts(userLog).size(); }

    QString userLog;
    Testing::TempTree files;
    // Declared after files and therefore destroyed before it, so the instances are released while
    // the temporary tree still exists.
    std::unique_ptr<Core::Utils::LocationInstances> locations;
};

// What Directories() gives for a fresh Product; every refused request must leave exactly this.
const QString unchanged = "P=/opt/tools A=/opt/tools B=/opt/lib L=/opt/tools";

// Each row gets its own Product and setter, so a directory changed or locked in one row cannot
// affect the next. A refusal must answer just as a change does, but leave the InstallDir variables
// alone.
TEST_F(DirectorySetterTest, EachRequestIsAnsweredOnceAndOnlyAChangeWritesTheDirectories)
{
    // Cleaned because this text goes into the expected answers and log lines, which are compared
    // character by character.
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString homeLink = files.Join("home-link");
    // The link lies in the temporary tree, outside the home folder by name, so the request can be
    // refused only if the link is followed. The answer and the log line still carry the link's own
    // path.
    ASSERT_TRUE(QFile::link(home, homeLink));
    const QString ownFolder = Core::Utils::ApplicationBundlePath();
    // Replaces P's directory record by one with the same id and path plus the refused characters.
    // The inner lambda copies the string, since it runs after restrict has returned.
    const auto restrict = [](const QString& characters) {
        return [characters](Product& t) {
            DataModel::InstallationDirectory directory = DirectoryRecord("root.dir", "/opt/tools");
            directory.SetPathRestrictions(characters);
            t.package.Manifest("P").SetInstallationDirectory(directory);
        };
    };
    // Locks the root node, which the constructor leaves unlocked. The product variable is set only
    // for a non-empty name, and this chooses between the two messages: one names the installed
    // product, the other just the locked directory.
    const auto lock = [](const QString& product) {
        return [product](Product& t) {
            t.graph.root->installationDirectoryLocked = true;
            if (!product.isEmpty()) {
                t.graph.root->metaVariables->SetVariable(Core::productLockDirectoryVariableName, product);
            }
        };
    };
    // The request and the answered path are separate fields because the setter cleans the path:
    // "/opt/.." is answered, and logged, as "/". The row that asks for the current path on a
    // locked product shows that the lock is tested even when nothing would change.
    const struct {
        const char* what;
        std::function<void(Product&)> prepare;
        QString request;
        SetLocationStatus status;
        QString requested; // as answered
        QString message;
        QString directories;
        QString line; // "LEVEL text", in both logs
    } cases[] = {
        {"a relative path is refused, not resolved against the working folder", [](Product&) {}, "relative/tools",
         SetLocationStatus::FailedRelativePath, "relative/tools", "", unchanged,
         "ERROR Cannot change installation directory to 'relative/tools', because it is not an absolute path."},
        {"the root of the file system", [](Product&) {}, "/", SetLocationStatus::FailedDirectoryReserved, "/", "",
         unchanged,
         "ERROR Cannot change installation directory to '/', because that folder cannot hold an "
         "installation."},
        {"the root written otherwise", [](Product&) {}, "/opt/..", SetLocationStatus::FailedDirectoryReserved, "/", "",
         unchanged,
         "ERROR Cannot change installation directory to '/', because that folder cannot hold an "
         "installation."},
        {"the home folder itself", [](Product&) {}, home, SetLocationStatus::FailedDirectoryReserved, home, "",
         unchanged,
         "ERROR Cannot change installation directory to '" + home +
             "', because that folder cannot hold an installation."},
        {"the home folder through a link", [](Product&) {}, homeLink, SetLocationStatus::FailedDirectoryReserved,
         homeLink, "", unchanged,
         "ERROR Cannot change installation directory to '" + homeLink +
             "', because that folder cannot hold an installation."},
        {"a folder in the home folder", [](Product&) {}, home + "/tools", SetLocationStatus::Changed, home + "/tools",
         "", "P=" + home + "/tools A=" + home + "/tools B=/opt/lib L=/opt/tools",
         "MESSAGE Changed installation directory from '/opt/tools' to '" + home + "/tools'."},
        {"a folder below the installer's own", [](Product&) {}, ownFolder + "/tools",
         SetLocationStatus::FailedDirectoryReserved, ownFolder + "/tools", "", unchanged,
         "ERROR Cannot change installation directory to '" + ownFolder +
             "/tools', because that folder cannot hold an installation."},
        {"locked by an installed product, even to the current path", lock("zolva.suite"), "/opt/tools",
         SetLocationStatus::FailedDirectoryLocked, "/opt/tools", "", unchanged,
         "ERROR Cannot change the installation directory to '/opt/tools'. It is locked to '/opt/tools' because "
         "there is a product 'zolva.suite' installed there."},
        {"locked without a product named", lock(""), "/opt/new", SetLocationStatus::FailedDirectoryLocked, "/opt/new",
         "", unchanged,
         "ERROR Cannot change installation directory to '/opt/new', because it is locked to '/opt/tools'."},
        {"a space where spaces are refused", restrict(" "), "/opt/my tools", SetLocationStatus::NotAllowedSymbolsInPath,
         "/opt/my tools", Core::UserVisibleStringsBase::Translate("[NotAllowedSymbolsMessageSpaces]"), unchanged,
         "WARNING Change installation directory from '/opt/tools' to '/opt/my tools' unsuccessful due to not "
         "allowed symbols in the path: ' '."},
        {"a space where only other characters are refused", restrict("#"), "/opt/my tools", SetLocationStatus::Changed,
         "/opt/my tools", "", "P=/opt/my tools A=/opt/my tools B=/opt/lib L=/opt/tools",
         "MESSAGE Changed installation directory from '/opt/tools' to '/opt/my tools'."},
        {"a directory another instance records", [](Product&) {}, "/opt/theirs",
         SetLocationStatus::FailedDirectoryOccupied, "/opt/theirs", "", unchanged,
         "WARNING Change installation directory from '/opt/tools' to '/opt/theirs' unsuccessful because the "
         "requested path is occupied by another instance."},
        {"a directory only this instance records", [](Product&) {}, "/opt/mine", SetLocationStatus::Changed,
         "/opt/mine", "", "P=/opt/mine A=/opt/mine B=/opt/lib L=/opt/tools",
         "MESSAGE Changed installation directory from '/opt/tools' to '/opt/mine'."},
    };
    // The expected message of the refused space comes from this same call, so without this check
    // an empty translation would match an empty answer and the row would prove nothing.
    ASSERT_FALSE(Core::UserVisibleStringsBase::Translate("[NotAllowedSymbolsMessageSpaces]").isEmpty());
    for (const auto& c : cases) {
        Product product;
        c.prepare(product);
        InstallationDirectorySetter setter;
        // The current instance decides what counts as foreign: with this one, the record of
        // /opt/mine does not stand in the way, while /opt/theirs is refused.
        setter.Initialize(locations.get(), Instance(""));
        QSignalSpy finished(&setter, &InstallationDirectorySetter::SetInstallationDirectoryFinished);
        // Both marks are taken after the preparation and Initialize, so lines logged by those
        // steps are not counted for the request.
        const qsizetype mark = Mark();
        const qsizetype userMark = UserMark();
        setter.SetInstallationDirectory(&product.graph, c.request);
        ASSERT_EQ(finished.count(), 1) << c.what;
        const Answer answer = AnswerOf(finished.first());
        EXPECT_EQ(answer.status, c.status) << c.what;
        // The previous directory is reported for refusals too, not just for changes.
        EXPECT_EQ(answer.previous, "/opt/tools") << c.what;
        EXPECT_EQ(answer.requested, c.requested) << c.what;
        EXPECT_EQ(answer.message, c.message) << c.what;
        EXPECT_EQ(product.Directories(), c.directories) << c.what;
        // The main log may hold further lines from the same request, so it only has to contain the
        // expected one. The user log must hold that line and nothing else, without its level:
        // section(' ', 1) cuts "ERROR Cannot change..." to "Cannot change...".
        EXPECT_TRUE(LinesSince(mark).contains(c.line)) << c.what << "\n" << qPrintable(LinesSince(mark).join('\n'));
        EXPECT_EQ(UserLines(userMark), QStringList{c.line.section(' ', 1)}) << c.what;
        // No node may stay marked as explored after a request, whether it was refused or carried
        // out, since the marks live in the pool that later walks use as well.
        EXPECT_EQ(Testing::ExploredCount(product.package.pool), 0) << c.what;
    }
}

// One Product and one setter serve all rows, so the order of the rows matters. The row without a
// product manifest comes last because the manifest it drops is not put back.
TEST_F(DirectorySetterTest, ABrokenGraphOrAFailingLoadIsAnInternalErrorThatChangesNothing)
{
    Product product;
    // Each of these two graphs lacks one half and borrows the other from product, which is
    // declared first and so outlives them.
    ComponentGraph withoutRoot(nullptr, &product.package.pool);
    ComponentGraph withoutPool(product.graph.root, nullptr);
    const struct {
        const char* what;
        // Breaks something in the product, or nothing, and returns the graph to pass on, which may
        // be null.
        std::function<ComponentGraph*(Product&)> prepare;
        QString line; // the internal-error line in both logs, when any
    } cases[] = {
        {"no graph", [](Product&) { return nullptr; }, ""},
        {"no root", [&](Product&) { return &withoutRoot; }, ""},
        {"no pool", [&](Product&) { return &withoutPool; }, ""},
        {"the product manifest fails to load",
         [](Product& t) {
             // The text set here must turn up as the quoted reason in the log line.
             t.package.Source("P").failure = "unreadable";
             return &t.graph;
         },
         "Cannot change installation directory to '/opt/new', due to internal error 'unreadable'"},
        {"a component's manifest throws a standard exception during the walk",
         [](Product& t) {
             // A standard exception rather than the program's own type, thrown from B, whose
             // directory would not change anyway. It has to end in an answer as well instead of
             // leaving the slot.
             t.package.Source("B").onLoad = [] { throw std::runtime_error("the disk is gone"); };
             return &t.graph;
         },
         "Cannot change installation directory to '/opt/new', due to internal error 'the disk is gone'"},
        {"no product manifest",
         [](Product& t) {
             t.package.Source("P").manifest.reset();
             return &t.graph;
         },
         ""},
    };
    InstallationDirectorySetter setter;
    setter.Initialize(locations.get(), Instance(""));
    QSignalSpy finished(&setter, &InstallationDirectorySetter::SetInstallationDirectoryFinished);
    for (const auto& c : cases) {
        // The spy is shared by the rows, so it is emptied to let the count of 1 hold for each
        // request.
        finished.clear();
        ComponentGraph* target = c.prepare(product);
        const qsizetype mark = Mark();
        const qsizetype userMark = UserMark();
        setter.SetInstallationDirectory(target, "/opt/new");
        ASSERT_EQ(finished.count(), 1) << c.what;
        const Answer answer = AnswerOf(finished.first());
        EXPECT_EQ(answer.status, SetLocationStatus::FailedInternalError) << c.what;
        // Unlike the refusals of the test above, an internal error reports no previous directory,
        // even where the graph itself is complete.
        EXPECT_EQ(answer.previous, "") << c.what;
        EXPECT_EQ(answer.requested, "/opt/new") << c.what;
        EXPECT_EQ(answer.message, "") << c.what;
        // An empty line in the table stands for no log line at all, not for a blank one. The main
        // log puts the level in front, the user log does not.
        const QStringList expected = c.line.isEmpty() ? QStringList{} : QStringList{"ERROR " + c.line};
        // Narrowed to lines about the installation directory, so other messages that a broken
        // graph may cause do not disturb the comparison.
        EXPECT_EQ(LinesSince(mark).filter("installation directory"), expected) << c.what;
        EXPECT_EQ(UserLines(userMark), c.line.isEmpty() ? QStringList{} : QStringList{c.line}) << c.what;
        EXPECT_EQ(Testing::ExploredCount(product.package.pool), 0) << c.what;
        // Takes back the failing load of P; otherwise the following rows would stop there and
        // never reach their own fault.
        product.package.Source("P").failure.clear();
    }
    // B's hook has stayed in place since its row. The directories are compared once, after all
    // rows, so a value written by a failed request and left there shows up here.
    product.package.Source("B").onLoad = nullptr;
    EXPECT_EQ(product.Directories(), unchanged);
}

// The same request for /opt/theirs is refused as occupied in the table above. Without instances
// there is nothing to compare the path with, so the change goes through and the gap is reported as
// an error line.
TEST_F(DirectorySetterTest, BeforeInitializeNoDirectoryIsOccupied)
{
    Product product;
    InstallationDirectorySetter setter;
    QSignalSpy finished(&setter, &InstallationDirectorySetter::SetInstallationDirectoryFinished);
    const qsizetype mark = Mark();
    setter.SetInstallationDirectory(&product.graph, "/opt/theirs");
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(AnswerOf(finished.first()).status, SetLocationStatus::Changed);
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Not able to get instances object"});
}

// The setter on its own thread, as the facade drives it.
class Facade : public QObject {
    Q_OBJECT
signals:
    void InitializeDirectorySetter(ZolvaInstaller::Core::Utils::LocationInstances* instances,
                                   ZolvaInstaller::Core::Utils::BaseInstance* current);
    void InstallationDirectorySetRequested(ZolvaInstaller::InstallClient::ComponentGraph* graph, const QString& path);
    // Relays the setter's answer. The facade lives on the test's thread, so the answer crosses
    // over as a queued event, and a spy on this signal records on the thread that reads it.
    void Answered(const QString& previous, const QString& requested, const QString& message,
                  ZolvaInstaller::InstallClient::SetLocationStatus status);
};

// Covers what direct calls cannot show: the order of queued calls, and that Initialize takes
// effect between two requests.
TEST_F(DirectorySetterTest, OnAWorkerThreadEveryQueuedRequestGetsItsOneAnswerInOrder)
{
    Product product;
    QThread worker;
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread. Its deletion hangs on the worker's finished signal, so the test must not delete it.
    auto* setter = new InstallationDirectorySetter;
    setter->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, setter, &QObject::deleteLater);
    Facade facade;
    QObject::connect(&facade, &Facade::InitializeDirectorySetter, setter, &InstallationDirectorySetter::Initialize);
    QObject::connect(&facade, &Facade::InstallationDirectorySetRequested, setter,
                     &InstallationDirectorySetter::SetInstallationDirectory);
    QObject::connect(setter, &InstallationDirectorySetter::SetInstallationDirectoryFinished, &facade,
                     &Facade::Answered);
    QSignalSpy answered(&facade, &Facade::Answered);
    worker.start();

    // All five signals go from one thread to one receiver, so they are handled in the order
    // emitted. The second Initialize therefore applies to the third request and not to the first
    // two.
    emit facade.InitializeDirectorySetter(locations.get(), Instance(""));
    emit facade.InstallationDirectorySetRequested(&product.graph, "/opt/mine");
    // A null graph in the middle shows that a failed request neither swallows its answer nor holds
    // up the queue.
    emit facade.InstallationDirectorySetRequested(nullptr, "/opt/mine");
    // From the other instance's side, this one's directory is occupied.
    emit facade.InitializeDirectorySetter(locations.get(), Instance("other"));
    emit facade.InstallationDirectorySetRequested(&product.graph, "/opt/mine");
    // A wait may bring in several answers at once, so the count is tested before each round. Three
    // rounds are enough, as every successful wait brings at least one, and a missing answer ends
    // in a timeout instead of a hang.
    for (int round = 0; round < 3 && answered.count() < 3; ++round) {
        answered.wait();
    }
    // Nothing more is on its way once the worker has handled every request.
    QMetaObject::invokeMethod(
        setter, [] {}, Qt::BlockingQueuedConnection);
    // Delivers answers already posted to this thread, so that a surplus one would raise the count
    // above 3.
    QCoreApplication::sendPostedEvents();
    worker.quit();
    // The product is read below without a lock, which is sound only after the worker has ended. A
    // QThread must not be destroyed while it runs, either.
    ASSERT_TRUE(worker.wait());

    ASSERT_EQ(answered.count(), 3);
    EXPECT_EQ(AnswerOf(answered[0]).status, SetLocationStatus::Changed);
    EXPECT_EQ(AnswerOf(answered[1]).status, SetLocationStatus::FailedInternalError);
    const Answer occupied = AnswerOf(answered[2]);
    EXPECT_EQ(occupied.status, SetLocationStatus::FailedDirectoryOccupied);
    // The first request had already moved the product, so the third one reports /opt/mine as
    // previous. Asking for the directory already in use is still refused when another instance
    // records it.
    EXPECT_EQ(occupied.previous, "/opt/mine");
    EXPECT_EQ(product.Directories(), "P=/opt/mine A=/opt/mine B=/opt/lib L=/opt/tools");
}

} // namespace
} // namespace installation_directory_setter_test
} // namespace ZolvaInstaller::InstallClient

#include "installation_directory_setter_test.moc"
