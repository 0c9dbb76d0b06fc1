/*
 * Checks the JSON that ManifestWriter produces and how it treats the disk. For the shape, the
 * fixture's Written saves a small document and parses the file again, and the tests compare its
 * keys in order; several then load the same file with ManifestLoader to show that nothing was
 * lost. The later tests cover folders that are missing, cannot be written or refuse the final
 * rename, where a failure must return Error and leave neither a partial nor a temporary file.
 * Those that depend on permissions run the writer unprivileged, because root is not held back by
 * mode bits.
 */
#include "manifestloader/manifest_writer.h"

#include "core/json/json_document.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "manifestloader/manifest_loader.h"
#include "tests/support/log_test_support.h"
#include "tests/support/manifest_description.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ReturnCode;
using Core::Json::JsonDocument;
using Core::Json::JsonValueBase;
using DataModel::SessionManifest;
using DataModel::SharedManifest;

// Returns the names in the order the members are stored, so the comparisons below pin the order of
// the keys and not just their presence.
QStringList Keys(const JsonValueBase& object)
{
    QStringList keys;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        keys.append((*member).Name());
    }
    return keys;
}

// Without an argument SetLanguage is not called, which is the case where the writer must leave the
// "language" key out.
SessionManifest NewSession(const QString& language = {})
{
    SessionManifest manifest;
    manifest.SetId("zolva.sessionmanifest.7");
    manifest.SetVersion("1.0");
    if (!language.isEmpty()) {
        manifest.SetLanguage(language);
    }
    return manifest;
}

SharedManifest NewShared()
{
    SharedManifest manifest;
    manifest.SetId("zolva.installer.shared");
    manifest.SetVersion("1.0");
    return manifest;
}

// Sets every field the tests look at except the function. SetFunction is not called, yet the key
// test below expects a "function" string in the JSON.
DataModel::DeferredCustomAction Deferred()
{
    DataModel::DeferredCustomAction action("post.install");
    action.SetWorkingDirectory("/opt/app");
    action.SetFileName("setup.sh");
    action.SetIgnoreFailure(true);
    action.SetManifestPath("/cache/manifest.json");
    action.PushBackParameter("--quiet");
    action.PushBackCertificateFileName("signer.pem");
    return action;
}

class ManifestWriterTest : public MainLogTest {
protected:
    // Writes the document, checks that it succeeded and parses the file.
    template <class Document> JsonValueBase Written(const Document& manifest)
    {
        // The name is fixed because tests reopen "written.json" after calling this. Each call
        // replaces the file and parses into the same member, so the tests finish with one result
        // before they ask for the next.
        const QString path = tree.Join("written.json");
        EXPECT_EQ(ManifestWriter::WriteFile(manifest, path), ReturnCode::Success);
        // ParseJsonFile returns 0 on success.
        EXPECT_EQ(parsed.ParseJsonFile(path), 0);
        return parsed.root;
    }

    TempTree tree;
    JsonDocument parsed;
};

TEST_F(ManifestWriterTest, WritesTheSessionKeysInTheReadersShapes)
{
    // NewSession sets no type, so "type" is supplied by the writer from the kind of document.
    EXPECT_EQ(Keys(Written(NewSession())), QStringList({"id", "version", "type"}));
    EXPECT_EQ(Keys(Written(NewSession("en-US"))), QStringList({"id", "version", "type", "language"}));

    // One install action, one remove action and one deferred action, each with as few fields as
    // possible, show which keys are written even when their value was never set.
    SessionManifest manifest = NewSession();
    DataModel::ActionInstall install;
    install.SetId("plugin.a");
    install.SetVersion("2.1");
    install.SetFileName("a.zip");
    manifest.PushBackEclipseActionInstall(install);
    DataModel::VSActionRemove vsRemove;
    vsRemove.SetId("ext.old");
    vsRemove.PushBackVSVersion("17.0");
    manifest.PushBackVSActionRemove(vsRemove);
    manifest.PushBackDeferredCustomAction(Deferred());

    const JsonValueBase root = Written(manifest);
    EXPECT_EQ(Keys(root), QStringList({"id", "version", "type", "eclipse", "visualStudio", "deferredCustomActions"}));
    EXPECT_EQ(root.At("type").GetString(), "sessionmanifest");
    // "path" is written although no path was set, as the group exists for its install action;
    // there is no "remove" key because nothing is removed. The "visualStudio" group below has no
    // path of its own.
    EXPECT_EQ(Keys(root.At("eclipse")), QStringList({"path", "install"}));
    EXPECT_EQ(Keys(root.At("eclipse").At("install").At(0ul)),
              QStringList({"id", "version", "fileName", "dependencies"}));
    // The plugin has no dependencies, and the key must still hold an array, not be left out or
    // null.
    EXPECT_TRUE(root.At("eclipse").At("install").At(0ul).At("dependencies").IsArray());
    EXPECT_EQ(Keys(root.At("visualStudio")), QStringList({"remove"}));
    // No version range was given to this action, yet "version" is written.
    EXPECT_EQ(Keys(root.At("visualStudio").At("remove").At(0ul)), QStringList({"id", "version", "vsVersion"}));
    const JsonValueBase deferred = root.At("deferredCustomActions").At(0ul);
    EXPECT_EQ(Keys(deferred), QStringList({"id", "workingDirectory", "fileName", "function", "ignoreFailure",
                                           "manifestPath", "parameters", "certificateFileNames"}));
    EXPECT_TRUE(deferred.At("ignoreFailure").IsTrue());
    EXPECT_TRUE(deferred.At("function").IsString());

    // Pretty, four spaces per level.
    const QByteArray text = ReadFile(tree.Join("written.json"));
    EXPECT_TRUE(text.startsWith("{\n    \"id\": \"zolva.sessionmanifest.7\",\n")) << text.constData();
    EXPECT_TRUE(text.contains("\n    \"eclipse\": {\n        \"path\": \"\",\n")) << text.constData();
    // The log text holds the full path, so it is built from the same Join call as the file.
    EXPECT_TRUE(Logged().contains("Writing manifest content to file '" + tree.Join("written.json") + "'"));
    EXPECT_TRUE(Logged().contains("Writing Session Manifest content to JSON document - done"));
}

TEST_F(ManifestWriterTest, LeavesOutEmptyGroupsButKeepsALoneEclipsePath)
{
    // A single remove action is enough to bring in the whole group, with an empty path and without
    // an "install" key.
    SessionManifest removeOnly = NewSession();
    DataModel::ActionRemove remove;
    remove.SetId("plugin.old");
    removeOnly.PushBackEclipseActionRemove(remove);
    const JsonValueBase root = Written(removeOnly);
    EXPECT_EQ(Keys(root), QStringList({"id", "version", "type", "eclipse"}));
    EXPECT_EQ(Keys(root.At("eclipse")), QStringList({"path", "remove"}));
    EXPECT_EQ(root.At("eclipse").At("path").GetString(), "");

    // A path without actions is still the session's Eclipse: it must come
    // back after a save.
    SessionManifest pathOnly = NewSession();
    pathOnly.SetEclipsePath("/opt/eclipse");
    EXPECT_EQ(Keys(Written(pathOnly).At("eclipse")), QStringList({"path"}));
    // Written has just replaced the file with pathOnly, so this reads that document and not
    // removeOnly.
    const auto reread = ManifestLoader::FromFile<SessionManifest>(tree.Join("written.json"));
    EXPECT_EQ(reread->GetEclipsePath(), "/opt/eclipse");
}

TEST_F(ManifestWriterTest, DeferredActionsKeepWorkingDirectoryAndCertificates)
{
    SessionManifest manifest = NewSession();
    manifest.PushBackDeferredCustomAction(Deferred());
    // Only the file is needed here, so the parsed value is dropped.
    Written(manifest);
    const auto reread = ManifestLoader::FromFile<SessionManifest>(tree.Join("written.json"));
    ASSERT_EQ(reread->GetDeferredCustomActionActions().size(), 1);
    EXPECT_EQ(DescribeDeferred(reread->GetDeferredCustomActionActions().first()), DescribeDeferred(Deferred()));
    // Compared directly as well, so these two fields stay covered even if the description does not
    // mention them.
    EXPECT_EQ(reread->GetDeferredCustomActionActions().first().GetWorkingDirectory(), "/opt/app");
    EXPECT_EQ(reread->GetDeferredCustomActionActions().first().GetCertificateFileNames(), QStringList({"signer.pem"}));
}

TEST_F(ManifestWriterTest, WritesSharedManifestListsEvenWhenEmpty)
{
    // Shared manifests differ from session manifests here: a session leaves an empty group out,
    // while an empty shortcut list is written as [].
    const JsonValueBase empty = Written(NewShared());
    EXPECT_EQ(Keys(empty), QStringList({"id", "version", "type", "shortcuts"}));
    EXPECT_EQ(empty.At("type").GetString(), "sharedmanifest");
    EXPECT_TRUE(empty.At("shortcuts").IsArray());
    EXPECT_TRUE(empty.At("shortcuts").ArrayIsEmpty());

    SharedManifest manifest = NewShared();
    // No package is added to this shortcut, so its "packages" must come out as an empty array. The
    // second shortcut has one owner and shows the shape of an entry.
    DataModel::ShortcutReference lone;
    lone.SetId("app");
    lone.SetPath("/Applications/App");
    manifest.PushBackShortcut(lone);
    DataModel::ShortcutReference owned;
    owned.SetId("tool");
    owned.SetPath("/t");
    DataModel::Manifest owner;
    owner.SetId("pkg.a");
    owner.SetVersion("1.0");
    owner.SetLanguage("en-US");
    owned.PushBackPackage(owner);
    manifest.PushBackShortcut(owned);
    const JsonValueBase root = Written(manifest);
    EXPECT_EQ(Keys(root.At("shortcuts").At(0ul)), QStringList({"id", "path", "packages"}));
    EXPECT_TRUE(root.At("shortcuts").At(0ul).At("packages").ArrayIsEmpty());
    // The owner's type was never set, yet it is written, and "language" appears because this owner
    // has one.
    EXPECT_EQ(Keys(root.At("shortcuts").At(1ul).At("packages").At(0ul)),
              QStringList({"id", "version", "type", "language"}));
    EXPECT_EQ(Describe(*ManifestLoader::FromFile<SharedManifest>(tree.Join("written.json"))), Describe(manifest));
}

TEST_F(ManifestWriterTest, CreatesAMissingFolder)
{
    // Two levels are missing, so creating only the last folder would not be enough.
    const QString path = tree.Join("a/b/session.json");
    EXPECT_EQ(ManifestWriter::WriteFile(NewSession(), path), ReturnCode::Success);
    EXPECT_EQ(Describe(*ManifestLoader::FromFile<SessionManifest>(path)), Describe(NewSession()));
}

TEST_F(ManifestWriterTest, AnUnwritablePathFailsAndLeavesNoFile)
{
    // A folder on the way that is a file.
    tree.WriteFile("plain", "x");
    // "plain" is a file, so nothing can be created below it, not even by root. This half therefore
    // needs no change of user.
    EXPECT_EQ(ManifestWriter::WriteFile(NewShared(), tree.Join("plain/shared.json")), ReturnCode::Error);
    EXPECT_FALSE(IsPresent(tree.Join("plain/shared.json")));
    EXPECT_FALSE(LogLines(logPath).filter(QRegularExpression(" : WARNING : .*plain/shared.json")).isEmpty());

    // A folder this user may not write.
    const QString locked = tree.MakeDir("locked");
    // The other user has to be able to reach the folder inside the tree. The mode 0555 is set
    // after this call, so it is the one in force when the write is tried: the folder can be listed
    // and entered but takes no new file.
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    ::chmod(locked.toLocal8Bit().constData(), 0555);
    // The callback answers with a number, 0 when the writer returned Error as expected, and the
    // check itself is made here in the test.
    const int result = RunUnprivileged(
        [&] { return ManifestWriter::WriteFile(NewSession(), locked + "/session.json") == ReturnCode::Error ? 0 : 1; });
    EXPECT_EQ(result, 0);
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ManifestWriterTest, AFailedRenameLeavesTheOldFileIntact)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to own a file that an unprivileged writer cannot replace";
    }
    // In a sticky folder only a file's owner may replace it: the writer can
    // create its temporary file, but renaming it over root's file fails.
    const QString folder = tree.MakeDir("sticky");
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    ::chmod(folder.toLocal8Bit().constData(), 01777);
    const QString path = folder + "/shared.json";
    // Written by root before the switch of user, because the test depends on root owning this
    // file. If this step fails the rest proves nothing, hence ASSERT.
    ASSERT_EQ(ManifestWriter::WriteFile(NewShared(), path), ReturnCode::Success);
    const QByteArray before = ReadFile(path);

    // Differs from the first document by one shortcut, so a replaced file could not have the same
    // bytes as before.
    SharedManifest changed = NewShared();
    DataModel::ShortcutReference shortcut;
    shortcut.SetId("app");
    shortcut.SetPath("/a");
    changed.PushBackShortcut(shortcut);
    const int result =
        RunUnprivileged([&] { return ManifestWriter::WriteFile(changed, path) == ReturnCode::Error ? 0 : 1; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), before);
    // The exact list also proves that the temporary file was removed after the failed rename.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"shared.json"}));
}

} // namespace
