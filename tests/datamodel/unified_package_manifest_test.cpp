/*
 * Checks the package manifest as a container: its defaults, which repeated entries it refuses,
 * which value wins, and how its sizes add up to disk space. The tests fill a manifest through its
 * setters and PushBack methods and read it back through the getters, while the log-capturing base
 * class supplies the warnings. A refused duplicate is a warning and leaves the first entry in
 * place, whereas a malformed product tag is an exception. The last group hands the manifest to
 * GetInstallationPathSpace, which adds to a table owned by the caller.
 */
#include "datamodel/package/unified_package_manifest.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"
#include "tests/datamodel/manifest_builders.h"

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// The base class gives the tests the captured warnings, so they can check both what the manifest
// holds and what it reported.
class UnifiedPackageManifestTest : public LoggedTest {
protected:
    // The id is set up front because the expected warnings quote it as [sample.pkg].
    UnifiedPackageManifestTest() { package.SetId("sample.pkg"); }

    UnifiedPackageManifest package;
};

TEST_F(UnifiedPackageManifestTest, FreshPackageDefaults)
{
    // A const object proves that the defaults can be read without any setter having run first.
    const UnifiedPackageManifest fresh;
    EXPECT_EQ(fresh.GetType(), ManifestType::component);
    EXPECT_TRUE(fresh.GetProvides().isEmpty());
    EXPECT_TRUE(fresh.GetDependencies().isEmpty());
    EXPECT_TRUE(fresh.GetPayloads().isEmpty());
    EXPECT_TRUE(fresh.GetAdditionalDirectorySizes().isEmpty());
    EXPECT_TRUE(fresh.GetSearchers().isEmpty());
    EXPECT_TRUE(fresh.GetCustomActions().isEmpty());
    EXPECT_TRUE(fresh.GetMsiInstallProperties().isEmpty());
    EXPECT_TRUE(fresh.GetMsiRemoveProperties().isEmpty());
    EXPECT_TRUE(fresh.GetMsiRemoveUpgradeProperties().isEmpty());
    EXPECT_TRUE(fresh.GetProductTags().isEmpty());
    EXPECT_TRUE(fresh.GetShortcuts().isEmpty());
    EXPECT_EQ(fresh.GetInstallationDirectorySize(), 0);
    EXPECT_FALSE(fresh.GetPermanent());
    EXPECT_FALSE(fresh.IsVisible());
    EXPECT_FALSE(fresh.GetGroup());
    // This flag starts as true, unlike the permanent, visible and group flags above it.
    EXPECT_TRUE(fresh.GetIgnoreCompleteSessionErrors());
    EXPECT_FALSE(fresh.GetCoexistence().IsSXSMode());
    EXPECT_EQ(fresh.GetARP().GetPublisher(), "Zolva Corporation");
    EXPECT_EQ(fresh.GetMsiInfo().GetProductLanguage(), 1033);
    // Exit code 0 counts as success before any exit code has been declared.
    EXPECT_TRUE(fresh.GetExitCodes().IsItSuccessExitCode(0));
    EXPECT_EQ(fresh.GetPreRequisites().GetSupportedOperatingSystem().GetType(), PreRequisiteType::warning);
}

// The version of a dependency is a range such as "[1.0,2.0)", not a single version, so the text
// passed here has to be in range form.
Dependency DependencyOn(const QString& id, const QString& range)
{
    Dependency dependency;
    dependency.SetId(id);
    dependency.SetVersion(range);
    return dependency;
}

// Takes a file name besides the id so that two actions with one id can still be told apart, which
// shows which of them was kept.
CustomAction Action(const QString& id, const QString& fileName)
{
    CustomAction action(id);
    action.SetFileName(fileName);
    return action;
}

// Two entries pushed in turn: whether the second is refused, and the warning.
struct DuplicateCase {
    const char* name;
    // std::function lets lambdas with different captures stand in one table; both steps get the
    // manifest of the running case as their argument.
    std::function<void(UnifiedPackageManifest&)> pushFirst;
    std::function<void(UnifiedPackageManifest&)> pushSecond;
    // Reads the size of the one list the case is about, so the loop needs no knowledge of the kind
    // of entry.
    std::function<qsizetype(const UnifiedPackageManifest&)> count;
    QString warning; // empty: the second entry is kept
};

// Each case pushes two entries and compares the size of the list and the exact warnings. The table
// fixes what makes two entries equal: id, version and language for a provide, id and range for a
// dependency, the file name for a payload, the id for an action, the text for a tag.
TEST_F(UnifiedPackageManifestTest, DuplicateRules)
{
    const auto provides = [](const UnifiedPackageManifest& p) { return p.GetProvides().size(); };
    const auto dependencies = [](const UnifiedPackageManifest& p) { return p.GetDependencies().size(); };
    const auto payloads = [](const UnifiedPackageManifest& p) { return p.GetPayloads().size(); };
    const auto actions = [](const UnifiedPackageManifest& p) { return p.GetCustomActions().size(); };
    const auto tags = [](const UnifiedPackageManifest& p) { return p.GetProductTags().size(); };
    // The helpers return a closure that runs later, so it captures by value; references to these
    // parameters would dangle once the helper has returned.
    const auto provide = [](QString id, QString version, QString language) {
        return [=](UnifiedPackageManifest& p) { p.PushBackProvide(Header(id, version, language)); };
    };
    const auto depend = [](QString id, QString range) {
        return [=](UnifiedPackageManifest& p) { p.PushBackDependency(DependencyOn(id, range)); };
    };
    const auto payload = [](QString fileName, qint64 size) {
        return [=](UnifiedPackageManifest& p) { p.PushBackPayload(PayloadNamed(fileName, size)); };
    };
    const auto action = [](QString id, QString fileName) {
        return [=](UnifiedPackageManifest& p) { p.PushBackCustomAction(Action(id, fileName)); };
    };
    const auto tag = [](QString text) { return [=](UnifiedPackageManifest& p) { p.PushBackProductTag(text); }; };

    const DuplicateCase cases[] = {
        {"ProvideSameHeader", provide("lib", "1.0", "en-us"), provide("lib", "1.0.0", "en-us"), provides,
         "<UnifiedPackageManifest::PushBackProvide>. Package [sample.pkg] already has Provide [lib]"},
        {"ProvideOtherLanguage", provide("lib", "1.0", "en-us"), provide("lib", "1.0", "de-de"), provides, ""},
        {"ProvideOtherVersion", provide("lib", "1.0", ""), provide("lib", "1.1", ""), provides, ""},
        {"DependencySameRange", depend("core", "[1.0,2.0)"), depend("core", "[1.0,2.0)"), dependencies,
         "<UnifiedPackageManifest::PushBackDependency>. Package [sample.pkg] already has Dependency [core]"},
        {"DependencyEqualRangeWrittenLonger", depend("core", "[1.0,2.0)"), depend("core", "[1.0.0,2.0.0.0)"),
         dependencies,
         "<UnifiedPackageManifest::PushBackDependency>. Package [sample.pkg] already has Dependency [core]"},
        {"DependencyOtherRange", depend("core", "[1.0,2.0)"), depend("core", "[1.5,2.0)"), dependencies, ""},
        {"PayloadSameFile", payload("a.zip", 1), payload("a.zip", 2), payloads,
         "<UnifiedPackageManifest::PushBackPayload>. Package [sample.pkg] already has Payload file [a.zip]"},
        {"PayloadOtherCase", payload("a.zip", 1), payload("A.zip", 1), payloads, ""},
        {"ActionSameId", action("setup", "a"), action("setup", "b"), actions,
         "<UnifiedPackageManifest::PushBackCustomAction>. Package sample.pkg already has CustomAction setup"},
        {"ActionOtherId", action("setup", "a"), action("Setup", "a"), actions, ""},
        {"TagSame", tag("Tag-1.x_y"), tag("Tag-1.x_y"), tags,
         "<UnifiedPackageManifest::PushBackProductTag>. Package sample.pkg already has productTag Tag-1.x_y"},
        {"TagOtherCase", tag("Tag-1.x_y"), tag("tag-1.x_y"), tags, ""},
    };
    for (const DuplicateCase& c : cases) {
        // A new manifest for each case keeps the entries of one case from being counted in the
        // next.
        UnifiedPackageManifest fresh;
        fresh.SetId("sample.pkg");
        c.pushFirst(fresh);
        c.pushSecond(fresh);
        // An empty warning means that both entries stay, so the list holds 2; otherwise the second
        // was refused and it holds 1.
        EXPECT_EQ(c.count(fresh), c.warning.isEmpty() ? 2 : 1) << c.name;
        // The warnings are taken here, not just read, since a warning left over from one case
        // would fail the comparison of the next.
        EXPECT_EQ(TakeWarnings(), c.warning.isEmpty() ? QStringList() : QStringList({c.warning})) << c.name;
    }
}

// DuplicateRules counts entries; this test shows which one survives. The two payloads differ in
// size and the two actions in file name, and the values of the first push must still be there, so
// a duplicate neither replaces nor updates the held entry.
TEST_F(UnifiedPackageManifestTest, FirstEntryStaysWhenRefused)
{
    package.PushBackPayload(PayloadNamed("a.zip", 1));
    package.PushBackPayload(PayloadNamed("a.zip", 2));
    package.PushBackCustomAction(Action("setup", "first"));
    package.PushBackCustomAction(Action("setup", "second"));
    EXPECT_EQ(package.GetPayloads()[0].GetSize(), 1);
    EXPECT_EQ(package.GetCustomActions()[0].GetFileName(), "first");
}

TEST_F(UnifiedPackageManifestTest, ProductTagsAreValidatedFirst)
{
    // "tag\n" is in the list because a pattern closed with "$" would accept a trailing line feed.
    // The exception quotes the refused text as it was given.
    for (const QString tag : {"", "{tag}", "a tag", "tag\n"}) {
        EXPECT_TRUE(ThrowsLogicError([&] { package.PushBackProductTag(tag); }, "Incorrect productTag format: " + tag));
    }
    EXPECT_TRUE(package.GetProductTags().isEmpty());
    // A malformed tag is reported by the exception alone; no warning goes with it and nothing has
    // been added.
    EXPECT_TRUE(Warnings().isEmpty());
}

// Install and remove properties treat a second value for a key as a mistake: the first stays and a
// warning names it. The upgrade properties take the later value without a warning, so MODE goes
// from "old" to "new".
TEST_F(UnifiedPackageManifestTest, MsiPropertiesKeepTheFirstValueExceptOnUpgrade)
{
    package.PushBackMsiInstallProperty("INSTALLDIR", "first");
    package.PushBackMsiInstallProperty("INSTALLDIR", "second");
    package.PushBackMsiRemoveProperty("KEEP", "1");
    package.PushBackMsiRemoveProperty("KEEP", "0");
    package.PushBackMsiRemoveUpgradeProperty("MODE", "old");
    package.PushBackMsiRemoveUpgradeProperty("MODE", "new");
    EXPECT_EQ(package.GetMsiInstallProperties().value("INSTALLDIR"), "first");
    EXPECT_EQ(package.GetMsiRemoveProperties().value("KEEP"), "1");
    EXPECT_EQ(package.GetMsiRemoveUpgradeProperties().value("MODE"), "new");
    // The warnings quote the value that was kept, not the one refused. The list has two entries,
    // which also proves that overwriting MODE was silent.
    EXPECT_EQ(Warnings(), QStringList({"<UnifiedPackageManifest::PushBackMsiInstallProperty>. msiInstallProperties "
                                       "already has value [first] for key [INSTALLDIR]",
                                       "<UnifiedPackageManifest::PushBackMsiRemoveProperty>. msiRemoveProperties "
                                       "already has value [1] for key [KEEP]"}));
}

// These three lists have no duplicate rule. For the sizes this matters to the result: two entries
// for one location are both real needs, and GetInstallationPathSpace adds them up, so dropping an
// equal one would ask for too little space.
TEST_F(UnifiedPackageManifestTest, EqualSearchersShortcutsAndSizesAreAllKept)
{
    package.PushBackSearcher(Searcher());
    package.PushBackSearcher(Searcher());
    package.PushBackShortcut(Shortcut());
    package.PushBackShortcut(Shortcut());
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", 1));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", 1));
    EXPECT_EQ(package.GetSearchers().size(), 2);
    EXPECT_EQ(package.GetShortcuts().size(), 2);
    EXPECT_EQ(package.GetAdditionalDirectorySizes().size(), 2);
    EXPECT_TRUE(Warnings().isEmpty());
}

// Fills the composite members with recognisable values, sets them all on one manifest, and reads
// them back afterwards, so a setter that wrote into a neighbouring member would be noticed.
TEST_F(UnifiedPackageManifestTest, CompositeSettersReplaceTheWholeMember)
{
    InstallationDirectory directory;
    directory.SetId("main");
    directory.SetFixed(true);
    Coexistence coexistence(true);
    coexistence.PushBackUpgrade(Upgrade());
    ExecuteParameters install("setup", {"/quiet"});
    InstallationCondition condition;
    condition.SetRequireAdminRights(true);
    DetectionCondition detection;
    detection.SetExpression("[Installed]");
    IDEIntegration integration;
    Xcode xcode;
    xcode.PushBackSupportedVersion("[14.0,)");
    integration.SetXcodeIDE(xcode);

    package.SetInstallationDirectory(directory);
    package.SetCoexistence(coexistence);
    package.SetInstallParameters(install);
    package.SetRepairParameters(ExecuteParameters("repair", {}));
    package.SetRemoveParameters(ExecuteParameters("remove", {}));
    package.SetInstallationCondition(condition);
    package.SetDetectionCondition(detection);
    package.SetIDEIntegration(integration);
    package.SetInstallationSubDirectory("sub");
    package.SetMutuallyExclusiveGroup("editions");
    package.SetPermanent(true);
    package.SetVisible(true);
    package.SetGroup(true);
    package.SetIgnoreCompleteSessionErrors(false);

    EXPECT_TRUE(package.GetInstallationDirectory().GetFixed());
    EXPECT_TRUE(package.GetCoexistence().IsSXSMode());
    EXPECT_EQ(package.GetCoexistence().GetUpgrades().size(), 1);
    EXPECT_EQ(package.GetInstallParameters().GetParameters(), QStringList({"/quiet"}));
    EXPECT_EQ(package.GetRepairParameters().GetFileName(), "repair");
    EXPECT_EQ(package.GetRemoveParameters().GetFileName(), "remove");
    EXPECT_TRUE(package.GetInstallationCondition().GetRequireAdminRights());
    EXPECT_EQ(package.GetDetectionCondition().GetExpression(), "[Installed]");
    EXPECT_EQ(package.GetIDEIntegration().GetXcodeIDE().GetSupportedVersions().size(), 1);
    EXPECT_EQ(package.GetInstallationSubDirectory(), "sub");
    EXPECT_EQ(package.GetMutuallyExclusiveGroup(), "editions");
    // The four flags were set to the opposite of the values that FreshPackageDefaults expects, so
    // a setter without effect cannot pass.
    EXPECT_TRUE(package.GetPermanent());
    EXPECT_TRUE(package.IsVisible());
    EXPECT_TRUE(package.GetGroup());
    EXPECT_FALSE(package.GetIgnoreCompleteSessionErrors());

    package.SetCoexistence(Coexistence(false));
    // Setting the member again replaces it as a whole: the upgrade pushed into the earlier value
    // is gone, not merged into the new one.
    EXPECT_FALSE(package.GetCoexistence().IsSXSMode());
    EXPECT_TRUE(package.GetCoexistence().GetUpgrades().isEmpty());
}

// The result is this package's own need, while the table collects the needs of every package it is
// passed to. The main size is filed under "[InstallDir]" and the additional ones under their own
// location.
TEST_F(UnifiedPackageManifestTest, PathSpaceSumsPerLocation)
{
    package.SetInstallationDirectorySize(100);
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", 5));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", 7));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Home]", 1));
    QHash<QString, qint64> space;
    // 100 + 5 + 7 + 1 = 113, with the two [Temp] entries joined to 12 in the table.
    EXPECT_EQ(GetInstallationPathSpace(package, space), 113);
    EXPECT_EQ(space, (QHash<QString, qint64>{{"[InstallDir]", 100}, {"[Temp]", 12}, {"[Home]", 1}}));
    // A second call with the same table returns 113 again but doubles the table's values. A caller
    // that wants the need of one package alone must therefore start with an empty table.
    EXPECT_EQ(GetInstallationPathSpace(package, space), 113);
    EXPECT_EQ(space, (QHash<QString, qint64>{{"[InstallDir]", 200}, {"[Temp]", 24}, {"[Home]", 2}}));
    EXPECT_TRUE(Warnings().isEmpty());
}

// Sums stop at the largest size: a wrapped sum would be a negative need that
// every disk meets.
TEST_F(UnifiedPackageManifestTest, PathSpaceSumsStopAtTheLargestSize)
{
    // Two of these added as plain signed numbers would overflow, which C++ leaves undefined, so
    // the limit has to be applied before the addition and not to its result.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    package.SetInstallationDirectorySize(largest);
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", largest));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", largest));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Home]", 1));
    // [Home] begins one below the limit and gains 1, so it reaches the largest value exactly;
    // [Temp] gets the largest value twice and has to be held there.
    QHash<QString, qint64> space{{"[Home]", largest - 1}};
    EXPECT_EQ(GetInstallationPathSpace(package, space), largest);
    EXPECT_EQ(space, (QHash<QString, qint64>{{"[InstallDir]", largest}, {"[Temp]", largest}, {"[Home]", largest}}));
}

TEST_F(UnifiedPackageManifestTest, NegativeSizesCountAsNothing)
{
    package.SetInstallationDirectorySize(-50);
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", 10));
    package.PushBackAdditionalDirectorySize(InstallationSize("[Temp]", -8));
    // The table already holds 1 for [Temp], which separates the two results: the table ends at 1 +
    // 10 + 0 = 11, while the returned need is 0 + 10 + 0 = 10.
    QHash<QString, qint64> space{{"[Temp]", 1}};
    EXPECT_EQ(GetInstallationPathSpace(package, space), 10);
    // A location whose size counted as 0 still gets its entry in the table.
    EXPECT_EQ(space, (QHash<QString, qint64>{{"[InstallDir]", 0}, {"[Temp]", 11}}));
    // The main size is examined before the additional ones, which sets the order of the warnings.
    // The doubled brackets come from the message's own pair around a location that already has
    // one.
    EXPECT_EQ(Warnings(), QStringList({"<GetInstallationPathSpace> Package [sample.pkg] declares the negative size "
                                       "[-50] for [[InstallDir]]; it is counted as 0",
                                       "<GetInstallationPathSpace> Package [sample.pkg] declares the negative size "
                                       "[-8] for [[Temp]]; it is counted as 0"}));
}

// Reading a list must not copy its elements. Two calls give the same data address, which holds for
// a returned reference as well as for a Qt list that shares its data, and fails for a deep copy.
TEST_F(UnifiedPackageManifestTest, GettersShareTheHeldLists)
{
    for (int i = 0; i < 50; ++i) {
        package.PushBackPayload(PayloadNamed(QString("p%1").arg(i)));
    }
    EXPECT_EQ(package.GetPayloads().constData(), package.GetPayloads().constData());
}

} // namespace
