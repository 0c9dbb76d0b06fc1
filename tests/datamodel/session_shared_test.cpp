/*
 * Exercises the action lists of a session and the shortcut references of a shared manifest. Small
 * builders turn ids, versions and paths into actions and references, which the tests push in and
 * then check through list sizes and collected warnings. What makes a duplicate differs by list: id
 * with version or range, id with path, or id and version plus the VS versions in order. A shortcut
 * reference also holds the packages that own it and can be removed only once it has no owner, so
 * owners go first. Several tests edit the shortcuts in place through GetShortcutsByReference, and
 * later pushes must take those edits into account.
 */
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"
#include "tests/datamodel/manifest_builders.h"

#include <algorithm>
#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

ActionInstall Install(const QString& id, const QString& version)
{
    ActionInstall action;
    action.SetId(id);
    action.SetVersion(version);
    return action;
}

ActionRemove Remove(const QString& id, const QString& range)
{
    ActionRemove action;
    action.SetId(id);
    action.SetVersionRange(range);
    return action;
}

// Works on its own copy of the action and returns it, so one template serves both VS action types.
// Versions go in one at a time through PushBackVSVersion and are subject to its duplicate rule:
// {"17.0", "17"} ends as one entry and one warning.
template <class Action> Action WithVSVersions(Action action, const QStringList& versions)
{
    for (const QString& version : versions) {
        action.PushBackVSVersion(version);
    }
    return action;
}

VSActionInstall VSInstall(const QString& id, const QString& version, const QStringList& vsVersions)
{
    VSActionInstall action;
    action.SetId(id);
    action.SetVersion(version);
    return WithVSVersions(action, vsVersions);
}

VSActionRemove VSRemove(const QString& id, const QString& range, const QStringList& vsVersions)
{
    VSActionRemove action;
    action.SetId(id);
    action.SetVersionRange(range);
    return WithVSVersions(action, vsVersions);
}

// Gives each test a new session with a fixed id. The warnings quote this id in brackets, so the
// expected texts depend on it.
class SessionManifestTest : public LoggedTest {
protected:
    SessionManifestTest() { session.SetId("zolva.sessionmanifest.0"); }

    SessionManifest session;
};

TEST_F(SessionManifestTest, FreshSession)
{
    // The fixture's session already has an id, so the empty id has to be checked on a separate
    // object.
    const SessionManifest fresh;
    EXPECT_EQ(fresh.GetType(), ManifestType::sessionmanifest);
    EXPECT_TRUE(fresh.GetId().isEmpty());
    EXPECT_TRUE(fresh.GetEclipsePath().isEmpty());
    EXPECT_TRUE(fresh.GetEclipseInstallActions().isEmpty());
    EXPECT_TRUE(fresh.GetEclipseRemoveActions().isEmpty());
    EXPECT_TRUE(fresh.GetVSInstallActions().isEmpty());
    EXPECT_TRUE(fresh.GetVSRemoveActions().isEmpty());
    EXPECT_TRUE(fresh.GetDeferredCustomActionActions().isEmpty());
    // A remove action that is never given a range matches any version, so leaving the range out
    // widens the match.
    EXPECT_TRUE(ActionRemove().GetVersion().IsMatchAnyVersion());
}

TEST_F(SessionManifestTest, EachListHasItsOwnDuplicateRule)
{
    session.SetEclipsePath("/Applications/Eclipse.app");
    session.PushBackEclipseActionInstall(Install("a", "1.0"));
    session.PushBackEclipseActionInstall(Install("a", "1.0"));
    session.PushBackEclipseActionInstall(Install("a", "1.1"));
    session.PushBackEclipseActionRemove(Remove("a", "[1.0,2.0)"));
    session.PushBackEclipseActionRemove(Remove("a", "[1.0,2.0)"));
    // Whether a bound is included is part of the comparison: 2.0 lies outside the first range but
    // inside this one, so the action is kept.
    session.PushBackEclipseActionRemove(Remove("a", "[1.0,2.0]"));
    session.PushBackVSActionInstall(VSInstall("ext", "1.0", {"16", "17"}));
    session.PushBackVSActionInstall(VSInstall("ext", "1.0", {"17", "16"})); // other order: another action
    session.PushBackVSActionInstall(VSInstall("ext", "1.0", {"16", "17"}));
    session.PushBackVSActionRemove(VSRemove("ext", "[1.0,)", {"17"}));
    // VS versions are compared by value, so 17.0 equals 17 and this action repeats the one before
    // it.
    session.PushBackVSActionRemove(VSRemove("ext", "[1.0,)", {"17.0"}));
    DeferredCustomAction deferred("post.setup");
    // Deferred actions have no duplicate check: the same object pushed twice gives two entries and
    // no warning.
    session.PushBackDeferredCustomAction(deferred);
    session.PushBackDeferredCustomAction(deferred);

    EXPECT_EQ(session.GetEclipsePath(), "/Applications/Eclipse.app");
    EXPECT_EQ(session.GetEclipseInstallActions().size(), 2);
    EXPECT_EQ(session.GetEclipseRemoveActions().size(), 2);
    EXPECT_EQ(session.GetVSInstallActions().size(), 2);
    EXPECT_EQ(session.GetVSRemoveActions().size(), 1);
    EXPECT_EQ(session.GetDeferredCustomActionActions().size(), 2);
    // There is one warning for each refused push, in push order. A range brings its own brackets,
    // hence [[1.0,2.0)], and the VS messages give the number of VS versions rather than their
    // values.
    EXPECT_EQ(Warnings(), QStringList({
                              "<SessionManifest::PushBackEclipseActionInstall>. SessionManifest "
                              "[zolva.sessionmanifest.0] already has ActionInstall [a] with version [1.0]",
                              "<SessionManifest::PushBackEclipseActionRemove>. SessionManifest "
                              "[zolva.sessionmanifest.0] already has ActionRemove [a] with version [[1.0,2.0)]",
                              "<SessionManifest::PushBackVSActionInstall>. SessionManifest [zolva.sessionmanifest.0] "
                              "already has VSActionInstall [ext] with version [1.0] and [2] VS versions",
                              "<SessionManifest::PushBackVSActionRemove>. SessionManifest [zolva.sessionmanifest.0] "
                              "already has VSActionRemove [ext] with version [[1.0,)] and [1] VS versions",
                          }));
}

TEST_F(SessionManifestTest, ActionsRefuseRepeatedDependenciesAndVersions)
{
    ActionInstall install = Install("com.sample.tools", "1.0");
    install.SetFileName("tools.jar");
    PluginDependency core;
    core.SetId("org.eclipse.core");
    install.PushBackPluginDependency(core);
    install.PushBackPluginDependency(core);
    // The id stays the same, but the range now differs from the default, so this third push is
    // kept although the second was refused.
    core.SetVersion("[3.0,)");
    install.PushBackPluginDependency(core);
    EXPECT_EQ(install.GetPluginDependencies().size(), 2);
    EXPECT_EQ(install.GetFileName(), "tools.jar");

    // 17.0 goes in first and 17 equals it, so one entry remains and the warning names the refused
    // text, 17.
    VSActionInstall vs = VSInstall("ext", "1.0", {"17.0", "17"});
    VSActionRemove vsRemove = VSRemove("ext", "[1.0,)", {"16", "16.0.0"});
    EXPECT_EQ(vs.GetVSVersions().size(), 1);
    EXPECT_EQ(vsRemove.GetVSVersions().size(), 1);
    EXPECT_ANY_THROW(vs.PushBackVSVersion("x"));
    EXPECT_TRUE(ThrowsLogicError([&] { vs.SetVersion("x"); }, "Incorrect version format: x"));
    EXPECT_ANY_THROW(vsRemove.SetVersionRange("(1.0"));
    // The failed setters above must leave the earlier values in place, so code that catches the
    // error still holds a usable action.
    EXPECT_EQ(vs.GetVersion().ToString(), "1.0");
    EXPECT_EQ(vsRemove.GetVersion().ToString(), "[1.0,)");
    EXPECT_EQ(Warnings(), QStringList({
                              "<ActionInstall::PushBackPluginDependency>. ActionInstall [com.sample.tools] already "
                              "has PluginDependency [org.eclipse.core]",
                              "<VSActionInstall::PushBackVSVersion>. VSActionInstall [ext] already has VSVersion [17]",
                              "<VSActionRemove::PushBackVSVersion>. VSActionRemove [ext] already has VSVersion "
                              "[16.0.0]",
                          }));
}

// Builds a reference with its owners already attached. With the default empty list it has no
// owner, so nothing keeps RemoveShortcut from erasing it.
ShortcutReference Reference(const QString& id, const QString& path, const QList<Manifest>& owners = {})
{
    ShortcutReference reference;
    reference.SetId(id);
    reference.SetPath(path);
    for (const Manifest& owner : owners) {
        reference.PushBackPackage(owner);
    }
    return reference;
}

class SharedManifestTest : public LoggedTest {
protected:
    SharedManifestTest() { shared.SetId("zolva.installer.shared"); }

    SharedManifest shared;
};

TEST_F(SharedManifestTest, TypeIsTheSameThroughEitherClass)
{
    const SharedManifest fresh;
    EXPECT_EQ(fresh.GetType(), ManifestType::sharedmanifest);
    EXPECT_EQ(static_cast<const Manifest&>(fresh).GetType(), ManifestType::sharedmanifest);
    SharedManifest changed;
    // The type is set through the base class and read through the derived one. Both must reach the
    // same stored value, or the derived class would go on reporting sharedmanifest.
    static_cast<Manifest&>(changed).SetType(ManifestType::component);
    EXPECT_EQ(changed.GetType(), ManifestType::component);
}

TEST_F(SharedManifestTest, ShortcutsAreOnePerIdAndPath)
{
    shared.PushBackShortcut(Reference("app", "/Applications/App"));
    // The same id at another path is a separate shortcut. Only the third push, which repeats both
    // id and path, is refused.
    shared.PushBackShortcut(Reference("app", "/Users/Shared/App"));
    shared.PushBackShortcut(Reference("app", "/Applications/App"));
    EXPECT_EQ(shared.GetShortcuts().size(), 2);
    EXPECT_EQ(Warnings(), QStringList({"<SharedManifest::PushBackShortcut>. SharedManifest [zolva.installer.shared] "
                                       "already has Shortcut [app]"}));
}

TEST_F(SharedManifestTest, OwnersAreOnePerIdAndVersion)
{
    ShortcutReference reference = Reference("app", "/Applications/App");
    reference.PushBackPackage(Header("pkg", "1.0", "en-us"));
    // 1.0.0 equals 1.0 and the language is not compared, so this owner is refused; 2.0 below is a
    // different owner of the same id.
    reference.PushBackPackage(Header("pkg", "1.0.0", "de-de"));
    reference.PushBackPackage(Header("pkg", "2.0"));
    EXPECT_EQ(reference.GetPackages().size(), 2);
    EXPECT_EQ(Warnings(), QStringList({"<SharedManifest::PushBackPackage>. Shortcut [app] already has Package [pkg]"}));
}

TEST_F(SharedManifestTest, RemovePackageComparesVersionsByValue)
{
    // Each row gives the owner's version, the version to remove and whether the owner goes. Extra
    // zeros make no difference on either side: 1.0.0 equals 1.0, and rc.01 equals rc.1. Text that
    // is no version removes nothing.
    const struct {
        QString owner;
        QString removed;
        bool removes;
    } cases[] = {
        {"1.0.0", "1.0", true}, {"1.0", "1.0.0", true},          {"1.0", "1.0", true},
        {"1.0", "1.1", false},  {"1.0", "not a version", false}, {"1.0-rc.01", "1.0-rc.1", true},
    };
    for (const auto& c : cases) {
        ShortcutReference reference = Reference("app", "/Applications/App", {Header("pkg", c.owner)});
        reference.RemovePackage("pkg", c.removed);
        EXPECT_EQ(reference.GetPackages().isEmpty(), c.removes)
            << c.owner.toStdString() << " / " << c.removed.toStdString();
        // Ids are compared with their case, so PKG does not match pkg even with the owner's exact
        // version, and the result of the first call must stand.
        reference.RemovePackage("PKG", c.owner);
        EXPECT_EQ(reference.GetPackages().isEmpty(), c.removes);
    }
}

TEST_F(SharedManifestTest, UnparsableVersionTextFallsBackToTheOwnersText)
{
    // A version text that does not parse matches an owner only by its exact text, which
    // a stored version never has; nothing is removed and nothing fails.
    ShortcutReference reference = Reference("app", "/Applications/App", {Header("pkg", "1.0")});
    EXPECT_NO_THROW(reference.RemovePackage("pkg", ""));
    EXPECT_EQ(reference.GetPackages().size(), 1);
    reference.PushBackPackage(Header("pkg", "1.0")); // the index still knows the owner
    // The second push of pkg 1.0 is refused, since the failed removal left the first one in place;
    // a count of two would mean the list and the duplicate check had drifted apart.
    EXPECT_EQ(reference.GetPackages().size(), 1);
}

TEST_F(SharedManifestTest, ChangesThroughAKeptReferenceNeverMisleadTheDuplicateCheck)
{
    // The reference is taken first and changed after later additions.
    struct Case {
        const char* name;
        // Edits the manifest's own list directly, so the manifest gets no call that tells it about
        // the change.
        std::function<void(QList<ShortcutReference>&)> change;
        ShortcutReference pushed;
        // True if the push must add an entry, false if it must be refused as a repeat.
        bool kept;
    };
    // Each case breaks a different assumption a lookup might make. Renaming changes the id of an
    // entry at an unchanged position, removing the first entry moves tool from index 1 to 0, and
    // appending adds an entry that never went through PushBackShortcut.
    const Case cases[] = {
        {"renamed entry frees its old id and path", [](QList<ShortcutReference>& list) { list[0].SetId("renamed"); },
         Reference("app", "/Applications/App"), true},
        {"removed entry leaves nothing behind", [](QList<ShortcutReference>& list) { list.removeFirst(); },
         Reference("tool", "/Applications/Tool"), false},
        {"entry added in place counts", [](QList<ShortcutReference>& list) { list.append(Reference("new", "/n")); },
         Reference("new", "/n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedManifest manifest;
        // Taken while the list is still empty and used again after two pushes. It has to stay
        // bound to the manifest's list for the edit below to have an effect.
        QList<ShortcutReference>& list = manifest.GetShortcutsByReference();
        manifest.PushBackShortcut(Reference("app", "/Applications/App"));
        manifest.PushBackShortcut(Reference("tool", "/Applications/Tool"));
        c.change(list);
        // Counted after the edit, so the expectation is relative to the changed list. In the
        // removal case two entries were pushed and one erased, so this is 1, and pushing tool
        // again must leave it at 1.
        const qsizetype before = manifest.GetShortcuts().size();
        manifest.PushBackShortcut(c.pushed);
        EXPECT_EQ(manifest.GetShortcuts().size(), before + (c.kept ? 1 : 0));
        if (!c.kept) {
            // A real duplicate, or (after the removal) the entry that is still held.
            const QList<ShortcutReference> held = manifest.GetShortcuts();
            // The size alone would not show which entries are held. Counting by id and path proves
            // that the refused shortcut is present exactly once.
            EXPECT_EQ(std::count_if(held.cbegin(), held.cend(),
                                    [&](const ShortcutReference& r) {
                                        return r.GetId() == c.pushed.GetId() && r.GetPath() == c.pushed.GetPath();
                                    }),
                      1);
        }
    }
}

TEST_F(SharedManifestTest, RemoveShortcutErasesOnlyUnownedReferences)
{
    shared.PushBackShortcut(Reference("app", "/Applications/App", {Header("pkg", "1.0")}));
    // This entry shares only the id with the one to be removed, and the next shares only the path.
    // Both must survive, which shows that removal needs id and path to match.
    shared.PushBackShortcut(Reference("app", "/Users/Shared/App"));
    shared.PushBackShortcut(Reference("tool", "/Applications/App"));
    // The matching reference is still owned by pkg, so the call changes nothing and all three
    // entries stay.
    shared.RemoveShortcut("app", "/Applications/App");
    EXPECT_EQ(shared.GetShortcuts().size(), 3);

    // The loop variable must be a reference: a copy would lose its owner while the stored entry
    // kept it. Only the first entry has an owner, and 1.0.0 matches its version 1.0; for the other
    // two the call does nothing.
    for (ShortcutReference& reference : shared.GetShortcutsByReference()) {
        reference.RemovePackage("pkg", "1.0.0");
    }
    // The same call as before now succeeds, because the last owner is gone. The two remaining
    // entries keep their order.
    shared.RemoveShortcut("app", "/Applications/App");
    const QList<ShortcutReference> left = shared.GetShortcuts();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].GetPath(), "/Users/Shared/App");
    EXPECT_EQ(left[1].GetId(), "tool");

    // After changes in place the duplicate check still sees every entry.
    shared.PushBackShortcut(Reference("tool", "/Applications/App"));
    // tool at this path is still held, so the push is refused and the size stays 2. app at
    // /Applications/App was erased above, so its id and path are free again and the next push
    // brings the size to 3.
    EXPECT_EQ(shared.GetShortcuts().size(), 2);
    shared.PushBackShortcut(Reference("app", "/Applications/App"));
    EXPECT_EQ(shared.GetShortcuts().size(), 3);
}

} // namespace
