/*
 * Runs the Eclipse integration against a fake director and compares the command lines it received,
 * the roots left behind and the log. The run tests hand removals and installs to
 * MakeEclipseIntegration, which lists the installed roots, uninstalls, lists again and then
 * installs in dependency order. The sorting, lookup, version and repository address helpers it
 * goes with are also tested directly, without starting a process. The last fixture covers the step
 * before: turning an Eclipse block, its conditions and its variables into those removals and
 * installs.
 */
#include "stowkeeper/ide/eclipse_integration.h"

#include "datamodel/ide/eclipse.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/ide/dependency_sort.h"
#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using DataModel::ActionInstall;
using DataModel::ActionRemove;
using IntegrationTools::EclipseIntegration;

namespace {

// With an empty range the version setter is not called and the dependency keeps its default range.
// The ladder test relies on that default accepting the 1.0.0 in its list.
DataModel::PluginDependency Dependency(const QString& id, const QString& range = QString())
{
    DataModel::PluginDependency dependency;
    dependency.SetId(id);
    if (!range.isEmpty()) {
        dependency.SetVersion(range);
    }
    return dependency;
}

// Dependencies are appended in the order given, and that order is visible in results: the lone
// action "L" reports its unmet ids as X, Y.
ActionInstall Install(const QString& id, const QString& file, const QString& version,
                      const QList<DataModel::PluginDependency>& dependencies = {})
{
    ActionInstall action;
    action.SetId(id);
    action.SetFileName(file);
    action.SetVersion(version);
    for (const DataModel::PluginDependency& dependency : dependencies) {
        action.PushBackPluginDependency(dependency);
    }
    return action;
}

// Without a range the action keeps its default one, under which the tests expect whatever version
// is installed to be removed, such as old.y at 2.0.0.
ActionRemove Remove(const QString& id, const QString& range = QString())
{
    ActionRemove action;
    action.SetId(id);
    if (!range.isEmpty()) {
        action.SetVersionRange(range);
    }
    return action;
}

// Keeps the order of the actions, so a sorted result can be compared as a plain list of ids.
QStringList Ids(const QList<ActionInstall>& actions)
{
    QStringList ids;
    for (const ActionInstall& action : actions) {
        ids.append(action.GetId());
    }
    return ids;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own state folder,
// no installed roots and no recorded calls.
class EclipseIntegrationTest : public LogLinesTest {
protected:
    // A repository file named after the id, installing that version.
    QString Repo(const QString& id, const QString& version = "1.0.0") const
    {
        // The version written here is what shows up in the roots after an install, while the
        // version given to Install is what dependency ranges are checked against. Chain uses 1.0.0
        // for both, so the two agree.
        return director.Repository("repos/" + id, version);
    }

    // C needs B, B needs A (in A's version range), given in the order C, B, A.
    QList<ActionInstall> Chain() const
    {
        return {Install("C", Repo("C"), "1.0.0", {Dependency("B", "[1.0.0,2.0.0)")}),
                Install("B", Repo("B"), "1.0.0", {Dependency("A", "[1.0.0,2.0.0)")}),
                Install("A", Repo("A"), "1.0.0")};
    }

    // Builds the comma-joined value expected after -repository. The ids must be passed in install
    // order, because the call lines are compared as exact text: {"B", "C"} gives the address of
    // repos/B, a comma, then that of repos/C.
    QString Repos(const QStringList& ids) const
    {
        QStringList repositories;
        for (const QString& id : ids) {
            repositories.append("file://" + director.Folder("repos/" + id));
        }
        return repositories.join(',');
    }

    FakeDirector director;
};

// Covers the normal run. The chain goes in as C, B, A and must come out as A, B, C, both in the
// repository list and after -i.
TEST_F(EclipseIntegrationTest, RemovesInOneBatchThenInstallsInDependencyOrder)
{
    director.SetRoots({"old.x/1.0.0", "old.y/2.0.0"});
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {Remove("old.x"), Remove("old.y")},
                                                         Chain()),
              0);
    // The roots are listed a second time because the removals have changed what is installed, and
    // the installs are judged against that new state.
    EXPECT_EQ(director.CallLines(), (QStringList{"-listInstalledRoots", "-u old.x,old.y", "-listInstalledRoots",
                                                 "-repository " + Repos({"A", "B", "C"}) + " -i A,B,C"}));
    EXPECT_EQ(director.Roots(), (QStringList{"A/1.0.0", "B/1.0.0", "C/1.0.0"}));
}

TEST_F(EclipseIntegrationTest, FailingBatchesFallBackToOneCommandPerId)
{
    director.SetRoots({"old.x/1.0.0", "old.y/2.0.0"});
    // A comma occurs just in the calls that name several ids, so both batches end with an error
    // while the calls for a single id succeed.
    director.FailWhenContains({","});
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {Remove("old.x"), Remove("old.y")},
                                                         Chain()),
              0);
    // Nine calls: a listing, the failed removal batch, two single removals, a second listing, the
    // failed install batch and three single installs. The single installs keep the dependency
    // order, and each names just its own repository.
    EXPECT_EQ(director.CallLines(),
              (QStringList{"-listInstalledRoots", "-u old.x,old.y", "-u old.x", "-u old.y", "-listInstalledRoots",
                           "-repository " + Repos({"A", "B", "C"}) + " -i A,B,C", "-repository " + Repos({"A"}) + " -i A",
                           "-repository " + Repos({"B"}) + " -i B", "-repository " + Repos({"C"}) + " -i C"}));
    EXPECT_EQ(director.Roots(), (QStringList{"A/1.0.0", "B/1.0.0", "C/1.0.0"}));
}

// Going on to install after a failed removal could put new plug-ins beside the ones they replace,
// so the run ends with 1 and does not even list the roots again.
TEST_F(EclipseIntegrationTest, AFailedRemovalStopsBeforeAnyInstall)
{
    director.SetRoots({"old.x/1.0.0"});
    director.FailWhenContains({"-u"});
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {Remove("old.x")}, Chain()), 1);
    // The same command appears twice because a batch of one id looks just like its fallback: the
    // first is the batch, the second the retry per id.
    EXPECT_EQ(director.CallLines(), (QStringList{"-listInstalledRoots", "-u old.x", "-u old.x"}));
}

TEST_F(EclipseIntegrationTest, AFailedInstallAfterItsFallbackFails)
{
    // The comma makes the batch fail and "-i B" makes the single install of B fail, so A and C are
    // the ones that can get through.
    director.FailWhenContains({",", "-i B"});
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {}, Chain()), 1);
    // C is installed although it needs B and B has just failed: the fallback works through the
    // sorted list to its end and does not check dependencies again. The failure of B still decides
    // the result, 1.
    EXPECT_EQ(director.Roots(), (QStringList{"A/1.0.0", "C/1.0.0"}));
}

TEST_F(EclipseIntegrationTest, AMissingRepositoryFileFailsButTheOthersInstall)
{
    QList<ActionInstall> chain = Chain();
    // Index 2 is A, since Chain lists the most dependent plug-in first. The folder repos/gone is
    // not created.
    chain[2].SetFileName(director.Folder("repos/gone"));
    const qsizetype mark = Mark();
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {}, chain), 1);
    // B needs A and is installed all the same. A is in the list with a fitting version, which
    // satisfies the dependency; that its file is absent counts against the result but not against
    // B.
    EXPECT_EQ(director.CallLines().last(), "-repository " + Repos({"B", "C"}) + " -i B,C");
    EXPECT_EQ(director.Roots(), (QStringList{"B/1.0.0", "C/1.0.0"}));
    const QStringList errors = LevelSince(mark, "ERROR");
    // The lookup in the list compares whole messages, so the texts here must match the logged ones
    // exactly.
    EXPECT_TRUE(errors.contains(QString("Eclipse repo file %1 is not found, package A will be skipped for integration")
                                    .arg(director.Folder("repos/gone"))));
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<IDEIntegration><Eclipse>: Status of operation is changed to 'Fail' because not all "
                              "plugins were integrated (missed on disk)"));
}

TEST_F(EclipseIntegrationTest, ZipRepositoriesAreAddressedInsideTheArchive)
{
    // The two files differ in the case of their extension. Just the lower-case one is addressed as
    // an archive, with "jar:" in front and "!/" behind; "q.ZIP" gets a plain file address.
    const QString zip = director.Repository("repos/p.zip", "3.0.0");
    const QString upper = director.Repository("repos/q.ZIP", "4.0.0");
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(
                  director.Executable(), {}, {Install("p", zip, "3.0.0"), Install("q", upper, "4.0.0")}),
              0);
    EXPECT_EQ(director.CallLines().last(),
              QString("-repository jar:file://%1!/,file://%2 -i p,q").arg(zip, upper));
    EXPECT_EQ(director.Roots(), (QStringList{"p/3.0.0", "q/4.0.0"}));
}

TEST_F(EclipseIntegrationTest, UnmetDependenciesSkipThePluginAndWhatNeedsIt)
{
    // One row of the table: the roots before the run, what B needs in place of A, and the roots
    // expected afterwards, which include those that were there before.
    struct Case {
        const char* name;
        QStringList roots;
        DataModel::PluginDependency bNeeds;
        QStringList installed;
    };
    // In the first row nobody offers Z, so B is skipped, then C because it needs B, and A alone is
    // installed. In the second row the installed Z 1.5.0 lies in the range, so the whole chain
    // goes in. In the third row Z 3.0.0 lies outside it, which has the same effect as no Z.
    const QList<Case> cases = {
        {"provided by nobody", {}, Dependency("Z", "[1.0.0,2.0.0)"), {"A/1.0.0"}},
        {"provided by the installation", {"Z/1.5.0"}, Dependency("Z", "[1.0.0,2.0.0)"),
         {"Z/1.5.0", "A/1.0.0", "B/1.0.0", "C/1.0.0"}},
        {"installation's version out of range", {"Z/3.0.0"}, Dependency("Z", "[1.0.0,2.0.0)"), {"Z/3.0.0", "A/1.0.0"}},
        // The list brings A 1.0.0 only, so the installation would have to provide A 2.x.
        {"list's version out of range", {}, Dependency("A", "[2.0.0,3.0.0)"), {"A/1.0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The director is shared by the rows, so its roots must be set anew. An A left over from
        // the row before would count as installed already and would not be installed again.
        director.SetRoots(c.roots);
        QList<ActionInstall> chain = Chain();
        // Just B changes. C still needs B, which shows that a skip is passed on, and A still needs
        // nothing, so it can be installed in each row.
        chain[1] = Install("B", Repo("B"), "1.0.0", {c.bNeeds});
        const qsizetype mark = Mark();
        // Plug-ins skipped for an unmet dependency are reported as warnings and do not make the
        // run fail, unlike a repository file that is not on disk.
        EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {}, chain), 0);
        // Plug-ins of equal depth install in no particular order.
        QStringList roots = director.Roots();
        QStringList installed = c.installed;
        roots.sort();
        installed.sort();
        EXPECT_EQ(roots, installed);
        const QStringList warnings = LevelSince(mark, "WARNING");
        const QString skippedC = QString("<IDEIntegration><Eclipse>: Dependency with id B was not found. Package C "
                                         "will not be installed in Eclipse instance %1")
                                     .arg(director.Executable());
        // C is skipped exactly when B was, so the warning must be there in the rows whose expected
        // roots lack C and must be absent in the row that has it.
        EXPECT_EQ(warnings.contains(skippedC), !c.installed.contains("C/1.0.0"));
    }
}

TEST_F(EclipseIntegrationTest, InstalledPluginsAreNeverReinstalled)
{
    // The installed version differs from the listed 1.0.0, which shows that the id alone decides:
    // 0.5.0 is not upgraded in place. To replace a plug-in, a removal has to come first.
    director.SetRoots({"A/0.5.0"});
    const qsizetype mark = Mark();
    // Leaving out an installed plug-in is a warning, not a failure, and B and C are still
    // installed.
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {}, Chain()), 0);
    EXPECT_EQ(director.CallLines().last(), "-repository " + Repos({"B", "C"}) + " -i B,C");
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains(QString("<IDEIntegration><Eclipse>: Package A is still installed in Eclipse instance "
                                      "%1, but should be removed before. Nothing will be done with the package.")
                                  .arg(director.Executable())));
}

// Five removals are asked for and two are carried out. Each of the other three is dropped for a
// different reason with its own warning, and the result stays 0.
TEST_F(EclipseIntegrationTest, RemovalsOnlyTouchWhatIsInstalledInRange)
{
    director.SetRoots({"a/1.0.0", "b/5.0.0", "c/1.0.0"});
    const qsizetype mark = Mark();
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(
                  director.Executable(),
                  {Remove("a"), Remove("gone"), Remove("b", "[1.0.0,2.0.0)"), Remove("a", "[1.0.0,1.5.0]"),
                   Remove("c")},
                  {}),
              0);
    EXPECT_EQ(director.CallLines(), (QStringList{"-listInstalledRoots", "-u a,c"}));
    const QString path = director.Executable();
    const QStringList warnings = LevelSince(mark, "WARNING");
    EXPECT_TRUE(warnings.contains(
        QString("<IDEIntegration><Eclipse>: Package gone is not installed in Eclipse instance %1, cannot be removed")
            .arg(path)));
    // The log holds the range in the form ToString gives it, so the expected text is built through
    // VersionRange and not from the literal.
    EXPECT_TRUE(warnings.contains(QString("<IDEIntegration><Eclipse>: Version 5.0.0 of package b installed in Eclipse "
                                          "instance %1 does not match version range for removal %2")
                                      .arg(path, Core::VersionRange("[1.0.0,2.0.0)").ToString())));
    EXPECT_TRUE(warnings.contains(
        QString("<IDEIntegration><Eclipse>: Package a is already scheduled for removal in Eclipse instance %1")
            .arg(path)));
    // No installs: the list is not read again.
    EXPECT_EQ(director.Roots(), QStringList{"b/5.0.0"});
}

// An Eclipse that cannot be used must not fail the installation around it, so all three runs
// return 0 although they have removals and installs to do.
TEST_F(EclipseIntegrationTest, AnEmptyOrUnusableEclipseIsNoFailure)
{
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration("", {Remove("a")}, Chain()), 0);
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Folder("none/eclipse"), {Remove("a")}, Chain()), 0);
    // Neither the empty path nor the path to a file that does not exist leads to a call of the
    // fake director.
    EXPECT_TRUE(director.Calls().isEmpty());
    // Here the program starts but its listing fails. Without the list nobody can tell what is
    // installed, so no removal or install may follow.
    director.FailWhenContains({"-listInstalledRoots"});
    const qsizetype mark = Mark();
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {Remove("a")}, Chain()), 0);
    EXPECT_EQ(director.CallLines(), QStringList{"-listInstalledRoots"});
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("<IDEIntegration><Eclipse>: Cannot get components information from " +
                              director.Executable()));
}

// A and B need each other, S needs itself, N needs A without being part of the cycle, and F needs
// nothing.
TEST_F(EclipseIntegrationTest, ADependencyCycleIsTreatedAsMissing)
{
    const QList<ActionInstall> actions = {
        Install("A", Repo("A"), "1.0.0", {Dependency("B")}), Install("B", Repo("B"), "1.0.0", {Dependency("A")}),
        Install("S", Repo("S"), "1.0.0", {Dependency("S")}), Install("N", Repo("N"), "1.0.0", {Dependency("A")}),
        Install("F", Repo("F"), "1.0.0")};
    QList<QString> missing;
    const QList<ActionInstall> sorted = IntegrationTools::SortByDependencies(actions, missing);
    // The sort drops no action, even one on a cycle. Leaving plug-ins out is up to the caller,
    // which uses the missing ids for it.
    EXPECT_EQ(Ids(sorted).size(), 5);
    // Compared as sets, because neither the order of the ids nor a repeated id matters here. N is
    // not among them: it leads to a cycle but does not lie on one.
    EXPECT_EQ(QSet<QString>(missing.begin(), missing.end()), (QSet<QString>{"A", "B", "S"}));

    const qsizetype mark = Mark();
    EXPECT_EQ(EclipseIntegration::MakeEclipseIntegration(director.Executable(), {}, actions), 0);
    // In the full run N is left out as well, because the A it needs counts as missing. F is the
    // one plug-in that depends on none of this.
    EXPECT_EQ(director.Roots(), QStringList{"F/1.0.0"});
    EXPECT_FALSE(LevelSince(mark, "WARNING").filter("Dependency cycle among plug-ins").isEmpty());
}

TEST_F(EclipseIntegrationTest, SortPutsDependenciesFirstAndCollectsMissingIds)
{
    QList<QString> missing;
    const QList<ActionInstall> chain = Chain();
    EXPECT_EQ(Ids(IntegrationTools::SortByDependencies(chain, missing)), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(missing.isEmpty());
    // The depth is the longest path of dependencies below an action: C to B to A is two steps,
    // while A itself has depth 0.
    EXPECT_EQ(IntegrationTools::GetMaxDepth(chain[0], chain, missing), 2u);

    // A lone action still has its dependencies examined.
    const QList<ActionInstall> lone = {Install("L", Repo("L"), "1.0.0", {Dependency("X"), Dependency("Y")})};
    EXPECT_EQ(Ids(IntegrationTools::SortByDependencies(lone, missing)), QStringList{"L"});
    // The sort cannot see what is installed, so an id that the list does not provide is reported
    // as missing and the caller has to look for it in the installation.
    EXPECT_EQ(missing, (QStringList{"X", "Y"}));
    EXPECT_TRUE(IntegrationTools::SortByDependencies(QList<ActionInstall>{}, missing).isEmpty());
}

// A long ladder of plug-ins, each needing the next two, listed with the
// most dependent first: every plug-in has exponentially many dependency
// paths below it, which the sort must not walk one by one.
TEST_F(EclipseIntegrationTest, SortsALongDependencyLadderInDependencyOrder)
{
    constexpr int count = 1000;
    QList<ActionInstall> ladder;
    for (int i = 0; i < count; ++i) {
        QList<DataModel::PluginDependency> needs;
        // The bound keeps the needs inside the ladder: p0 needs p1 and p2, p998 needs just p999,
        // and p999 needs nothing.
        for (int next = i + 1; next <= std::min(i + 2, count - 1); ++next) {
            needs.append(Dependency(QString("p%1").arg(next)));
        }
        ladder.append(Install(QString("p%1").arg(i), Repo("p"), "1.0.0", needs));
    }
    QList<QString> missing;
    const QStringList sorted = Ids(IntegrationTools::SortByDependencies(ladder, missing));
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_EQ(sorted.size(), count);
    for (int i = 0; i < count; ++i) {
        // The depth of plug-in i is 999 - i, so no two are equal and just one order is right: p999
        // comes first and p0 last.
        EXPECT_EQ(sorted[i], QString("p%1").arg(count - 1 - i));
    }
    // The longest path moves on by one plug-in at a time, giving 999 steps from p0 to p999. Taking
    // the second need each time would give a shorter path, which must not win.
    EXPECT_EQ(IntegrationTools::GetMaxDepth(ladder[0], ladder, missing), unsigned(count - 1));

    // A cycle closed at the far end makes the whole ladder missing.
    ladder.last().PushBackPluginDependency(Dependency("p0"));
    // p999 now leads back to p0, so the path through all plug-ins is one cycle and each of them
    // lies on it. The size must be exactly 1000, so an id may be recorded just once even though
    // many paths reach it.
    IntegrationTools::SortByDependencies(ladder, missing);
    EXPECT_EQ(missing.size(), count);
}

// Both 2.0.0 and 2.5.0 lie in the first range. The earlier entry in the list wins, not the highest
// version.
TEST_F(EclipseIntegrationTest, FindsTheFirstActionInRange)
{
    const QList<ActionInstall> actions = {Install("A", "a1", "1.0.0"), Install("A", "a2", "2.0.0"),
                                          Install("A", "a3", "2.5.0")};
    const ActionInstall* found = IntegrationTools::FindDependencyObject(Dependency("A", "[2.0.0,3.0.0)"), actions);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetFileName(), "a2");
    // Ids are compared with regard to case, so "a" does not find "A" even without a range.
    EXPECT_EQ(IntegrationTools::FindDependencyObject(Dependency("a"), actions), nullptr);
    EXPECT_EQ(IntegrationTools::FindDependencyObject(Dependency("A", "[3.0.0,4.0.0)"), actions), nullptr);
}

// A text that is not a plain version is tried again in the Eclipse form, where the fourth part may
// be a qualifier such as v20230501.
TEST_F(EclipseIntegrationTest, BuildsVersionsFromPlainAndPluginTexts)
{
    EXPECT_EQ(IntegrationTools::buildVersion("1.2.3"), Core::Version("1.2.3"));
    EXPECT_EQ(IntegrationTools::buildVersion("1.2.3.v20230501"), Core::Version::ConvertFromEclipseVersion("1.2.3.v20230501"));
    const qsizetype mark = Mark();
    EXPECT_EQ(IntegrationTools::buildVersion("abc"), Core::Version());
    const QStringList errors = LevelSince(mark, "ERROR");
    // "abc" fails both attempts, and each logs one error. The size is asserted because the next
    // lines index into the list.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Failed to parse version. "));
    EXPECT_EQ(errors[1], "Failed to parse modified version. Incorrect version format: abc");
}

// Works on the text alone, as none of these paths has to exist. The third slash after "file:" is
// the first character of the absolute path.
TEST(RepositoryOfTest, AddressesZipFilesInsideTheArchive)
{
    EXPECT_EQ(IntegrationTools::RepositoryOf("/opt/p.zip"), "jar:file:///opt/p.zip!/");
    EXPECT_EQ(IntegrationTools::RepositoryOf("/opt/p.ZIP"), "file:///opt/p.ZIP");
    EXPECT_EQ(IntegrationTools::RepositoryOf("/opt/site"), "file:///opt/site");
}

// The preparation of a package's Eclipse block.
class EclipsePreparationTest : public LogLinesTest {
protected:
    // The same condition is used for installing and for removing, so one argument steers both
    // kinds of preparation. An empty condition lets the package through.
    static DataModel::EclipsePackage Package(const QString& id, const QString& file, const QString& condition = {})
    {
        DataModel::EclipsePackage package;
        package.SetId(id);
        package.SetVersion("2.0.0.v2024");
        package.SetFileName(file);
        DataModel::Condition install;
        install.SetExpression(condition);
        package.SetInstallationCondition(install);
        DataModel::Condition remove;
        remove.SetExpression(condition);
        package.SetRemoveCondition(remove);
        return package;
    }

    MetaVariables::MetaVariablesManager variables;
};

// Follows three packages: one that is allowed, one whose condition is false and one whose file
// name uses a variable that is not set.
TEST_F(EclipsePreparationTest, IntegrationRemovesThenInstallsWhatItsConditionsAllow)
{
    variables.SetVariable("Payload", "/payload");
    variables.SetVariable("Wanted", true);
    DataModel::EclipsePackage first = Package("p.one", "[Payload]/one.zip", "[Wanted]");
    // A deprecated package becomes a removal with its own range, while a dependency is handed on
    // to the install action.
    first.PushBackDeprecatedPackage(Dependency("p.old", "[1.0.0,2.0.0)"));
    first.PushBackDependency(Dependency("p.base", "[1.0.0,3.0.0)"));
    DataModel::Eclipse eclipse;
    eclipse.PushBackPackage(first);
    eclipse.PushBackPackage(Package("p.skipped", "x.zip", "![Wanted]"));
    eclipse.PushBackPackage(Package("p.unresolved", "[Nowhere]/two.zip"));

    const qsizetype mark = Mark();
    const IntegrationTools::EclipseWork work = EclipseIntegration::PrepareIntegration(eclipse, variables);
    QStringList removals;
    for (const ActionRemove& removal : work.removals) {
        removals.append(removal.GetId() + " " + removal.GetVersion().ToString());
    }
    // The range expected when a plug-in is to be removed in whatever version it has, written out
    // so that its text can be compared.
    const QString any = Core::VersionRange(Core::Version(), Core::Version(2147483647, 2147483647, 2147483647,
                                                                          2147483647, "", ""),
                                           true, true)
                            .ToString();
    // p.one is removed in any version before its new version is installed, because an installed
    // plug-in would not be replaced. p.unresolved has its removal too, but its file name cannot be
    // resolved, so no install follows. p.skipped appears in neither list.
    EXPECT_EQ(removals, (QStringList{"p.old " + Core::VersionRange("[1.0.0,2.0.0)").ToString(), "p.one " + any,
                                     "p.unresolved " + any}));
    ASSERT_EQ(work.installations.size(), 1);
    const ActionInstall& install = work.installations[0];
    EXPECT_EQ(install.GetId(), "p.one");
    EXPECT_EQ(install.GetFileName(), "/payload/one.zip");
    EXPECT_EQ(install.GetVersion(), first.GetVersion());
    ASSERT_EQ(install.GetPluginDependencies().size(), 1);
    EXPECT_EQ(install.GetPluginDependencies()[0].GetId(), "p.base");
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("<IDEIntegration><Eclipse>: Package p.skipped is skipped because of false installation "
                              "condition"));
}

// Undoing an integration does not touch deprecated packages: p.old is not scheduled, since it was
// not something this package had installed. Nothing is installed either.
TEST_F(EclipsePreparationTest, UnintegrationOnlyRemovesThePluginsThemselves)
{
    variables.SetVariable("Wanted", false);
    DataModel::EclipsePackage first = Package("p.one", "one.zip");
    first.PushBackDeprecatedPackage(Dependency("p.old"));
    DataModel::Eclipse eclipse;
    eclipse.PushBackPackage(first);
    // The false condition now acts as the removal condition, so p.kept stays in Eclipse.
    eclipse.PushBackPackage(Package("p.kept", "two.zip", "[Wanted]"));
    const qsizetype mark = Mark();
    const IntegrationTools::EclipseWork work = EclipseIntegration::PrepareUnintegration(eclipse, variables);
    ASSERT_EQ(work.removals.size(), 1);
    EXPECT_EQ(work.removals[0].GetId(), "p.one");
    EXPECT_TRUE(work.removals[0].GetVersion().IsMatchAnyVersion());
    EXPECT_TRUE(work.installations.isEmpty());
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("<IDEIntegration><Eclipse>: Package p.kept is skipped because of false removal condition"));
}

} // namespace
