/*
 * Checks how ManifestLoader::ConvertToSessionManifest turns a session manifest text into a
 * SessionManifest. Tests of accepted input give only the members that matter to Read, which has
 * Document put a valid header before them and then runs the converter. Tests of refused input
 * write out whole documents and hand them to ExpectConversions, as the header itself may be what
 * is wrong. The fixture's log is used alongside the results, since the completion message and the
 * dropping of repeated actions can be seen there.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using Core::Version;
using DataModel::SessionManifest;

// A session manifest document with the given members after its header.
QString Document(const QString& members)
{
    // Left without its closing brace so that members can follow; the brace is added on return.
    QString text = R"j({"id": "zolva.sessionmanifest.1", "version": "1.0", "type": "sessionmanifest")j";
    // The comma is added only when something follows it. Document("") must give a bare header, and
    // a comma before the closing brace would make that invalid JSON. Callers therefore pass
    // members without a leading comma.
    if (!members.isEmpty()) {
        text += ", " + members;
    }
    return text + "}";
}

// The caller owns the manifest. Because the header is fixed and valid, a failure here comes from
// the members or from the converter.
std::unique_ptr<SessionManifest> Read(const QString& members)
{
    return Convert(&ManifestLoader::ConvertToSessionManifest, Document(members));
}

// Turns values into text so that a whole list is compared at once and a mismatch prints readably.
// T needs a ToString that gives a QString.
template <class T> QStringList Texts(const QList<T>& values)
{
    QStringList texts;
    for (const T& value : values) {
        texts.append(value.ToString());
    }
    return texts;
}

// Runs the action and returns the reason Attempt recorded for it. The version cases use it to take
// the expected message from the parser itself, so they need no change when its wording does.
QString Thrower(const std::function<void()>& action)
{
    return Attempt(action).reason;
}

class SessionManifestReaderTest : public MainLogTest {};

TEST_F(SessionManifestReaderTest, ReadsEveryKeyOfEveryKind)
{
    // Lists appear in both accepted forms on purpose: "install" under "eclipse" is an array while
    // its "remove" is a single object, and "visualStudio" has them the other way round. Changing
    // one form to the other loses that coverage.
    const auto manifest = Read(R"j(
        "language": "en-US",
        "deferredCustomActions": [{
            "id": "post.install", "workingDirectory": "/opt/app", "fileName": "setup.sh", "function": "Run",
            "ignoreFailure": true, "manifestPath": "/cache/pkg/manifest.json",
            "parameters": ["--quiet", "a b"], "certificateFileNames": ["one.pem", "two.pem"]}],
        "eclipse": {
            "path": "/opt/eclipse",
            "install": [{"id": "plugin.a", "version": "2.1.0-rc.1", "fileName": "a.zip",
                         "dependencies": [{"id": "plugin.b", "version": "[1.0,2.0)"}, {"id": "plugin.c"}]}],
            "remove": {"id": "plugin.old", "version": "(,3.0]"}},
        "visualStudio": {
            "install": {"id": "ext.a", "version": "1.2", "fileName": "a.vsix", "vsVersion": ["16.0", "17.0"]},
            "remove": [{"id": "ext.old", "vsVersion": "15.0"}]})j");

    EXPECT_EQ(manifest->GetType(), DataModel::ManifestType::sessionmanifest);
    EXPECT_EQ(manifest->GetId(), "zolva.sessionmanifest.1");
    EXPECT_FALSE(manifest->GetLanguage().isEmpty());

    // The size is asserted, not merely expected, because first() on an empty list is undefined; a
    // failed ASSERT leaves the test before that call. The later lists are guarded in the same way.
    ASSERT_EQ(manifest->GetDeferredCustomActionActions().size(), 1);
    const DataModel::DeferredCustomAction deferred = manifest->GetDeferredCustomActionActions().first();
    EXPECT_EQ(deferred.GetId(), "post.install");
    EXPECT_EQ(deferred.GetWorkingDirectory(), "/opt/app");
    EXPECT_EQ(deferred.GetFileName(), "setup.sh");
    EXPECT_EQ(deferred.GetFunction(), "Run");
    EXPECT_TRUE(deferred.GetIgnoreFailure());
    EXPECT_EQ(deferred.GetManifestPath(), "/cache/pkg/manifest.json");
    EXPECT_EQ(deferred.GetParameters(), QStringList({"--quiet", "a b"}));
    EXPECT_EQ(deferred.GetCertificateFileNames(), QStringList({"one.pem", "two.pem"}));

    EXPECT_EQ(manifest->GetEclipsePath(), "/opt/eclipse");
    ASSERT_EQ(manifest->GetEclipseInstallActions().size(), 1);
    const DataModel::ActionInstall install = manifest->GetEclipseInstallActions().first();
    EXPECT_EQ(install.GetId(), "plugin.a");
    EXPECT_EQ(install.GetVersion().ToString(), "2.1.0-rc.1");
    EXPECT_EQ(install.GetFileName(), "a.zip");
    ASSERT_EQ(install.GetPluginDependencies().size(), 2);
    EXPECT_EQ(install.GetPluginDependencies().at(0).GetVersion().ToString(), RangeText("[1.0,2.0)"));
    // plugin.c names no version, which gives the same range as an empty text: the dependency is
    // met by any version.
    EXPECT_EQ(install.GetPluginDependencies().at(1).GetVersion().ToString(), RangeText(""));
    ASSERT_EQ(manifest->GetEclipseRemoveActions().size(), 1);
    EXPECT_EQ(manifest->GetEclipseRemoveActions().first().GetVersion().ToString(), RangeText("(,3.0]"));

    ASSERT_EQ(manifest->GetVSInstallActions().size(), 1);
    EXPECT_EQ(manifest->GetVSInstallActions().first().GetFileName(), "a.vsix");
    EXPECT_EQ(Texts(manifest->GetVSInstallActions().first().GetVSVersions()), QStringList({"16.0", "17.0"}));
    ASSERT_EQ(manifest->GetVSRemoveActions().size(), 1);
    EXPECT_EQ(manifest->GetVSRemoveActions().first().GetVersion().ToString(), RangeText(""));
    // A single text is taken as a list of one here too: "15.0" was written without brackets.
    EXPECT_EQ(Texts(manifest->GetVSRemoveActions().first().GetVSVersions()), QStringList({"15.0"}));

    // filter matches part of an entry and so finds both the opening and the closing message, while
    // contains below needs a whole entry and proves that the closing one was written.
    EXPECT_EQ(Logged().filter("Deserializing Session Manifest from JSON").size(), 2);
    EXPECT_TRUE(Logged().contains("Deserializing Session Manifest from JSON - done."));
}

TEST_F(SessionManifestReaderTest, AbsentGroupsAndEmptyFormsLeaveTheDefaults)
{
    // The header alone is a complete manifest: no group is required, and each missing one leaves
    // an empty path or list.
    const auto bare = Read("");
    EXPECT_TRUE(bare->GetEclipsePath().isEmpty());
    EXPECT_TRUE(bare->GetDeferredCustomActionActions().isEmpty());
    EXPECT_TRUE(bare->GetEclipseInstallActions().isEmpty());
    EXPECT_TRUE(bare->GetEclipseRemoveActions().isEmpty());
    EXPECT_TRUE(bare->GetVSInstallActions().isEmpty());
    EXPECT_TRUE(bare->GetVSRemoveActions().isEmpty());

    // An empty path is a path; an empty group is valid; one object counts as
    // a list of one; an empty Visual Studio version list is no failure.
    const auto forms = Read(R"j(
        "eclipse": {"path": "", "remove": {"id": "gone"}},
        "visualStudio": {"install": {"id": "ext", "fileName": "e.vsix", "vsVersion": []}},
        "deferredCustomActions": {"id": "one", "fileName": "one.sh", "ignored": 5},
        "unknown": [1, 2])j");
    // Empty is not the same as missing. This path is accepted, whereas an "eclipse" group without
    // the key is refused in the next test.
    EXPECT_TRUE(forms->GetEclipsePath().isEmpty());
    ASSERT_EQ(forms->GetEclipseRemoveActions().size(), 1);
    ASSERT_EQ(forms->GetVSInstallActions().size(), 1);
    // The same distinction holds for "vsVersion": an empty list passes, but leaving the key out is
    // a missing field. The install action also has no "version", which is allowed.
    EXPECT_TRUE(forms->GetVSInstallActions().first().GetVSVersions().isEmpty());
    ASSERT_EQ(forms->GetDeferredCustomActionActions().size(), 1);
    // This action has only its two required keys plus an unknown one, "ignored", whose number
    // causes no failure and does not set the ignoreFailure flag.
    const DataModel::DeferredCustomAction deferred = forms->GetDeferredCustomActionActions().first();
    EXPECT_FALSE(deferred.GetIgnoreFailure());
    EXPECT_TRUE(deferred.GetWorkingDirectory().isEmpty());
    EXPECT_TRUE(deferred.GetParameters().isEmpty());
    EXPECT_TRUE(deferred.GetCertificateFileNames().isEmpty());

    // Unlike "eclipse", which must have a path, this group has no required key, so an empty object
    // is enough.
    EXPECT_TRUE(Read(R"j("visualStudio": {})j")->GetVSInstallActions().isEmpty());
}

TEST_F(SessionManifestReaderTest, RefusesTheFirstBadKeyWithItsText)
{
    // The first case has two faults, a wrong type and a number for "eclipse", and expects the type
    // to be reported, so the header is checked before the groups. An empty object where a list is
    // allowed counts as one element: "dependencies": {} is a single dependency without an id and
    // is refused, although an empty array would hold none. List elements have no key, so a bad one
    // is reported with an empty name.
    const ConversionCase cases[] = {
        {R"j({"id": "s", "version": "1.0", "type": "statemanifest", "eclipse": 5})j",
         Thrown<ManifestSchemaException>(
             "Manifest type 'statemanifest' doesn't match expected type 'sessionmanifest'.")},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest", "eclipse": {}})j",
         Thrown<ManifestSchemaException>(MissingField("path"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest", "eclipse": []})j",
         Thrown<LogicErrorException>("JSON value 'eclipse' is not object")},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "deferredCustomActions": [{"id": "a"}]})j",
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest", "deferredCustomActions": [{}]})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "deferredCustomActions": [{"id": "a b", "fileName": "x"}]})j",
         Thrown<LogicErrorException>("Incorrect id format: a b")},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "deferredCustomActions": [{"id": "a", "fileName": "x", "ignoreFailure": "true"}]})j",
         Thrown<LogicErrorException>("JSON value 'ignoreFailure' is not bool")},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "install": {"id": "p", "version": "1.0"}}})j",
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "install": {"id": "p", "fileName": "p.zip", "dependencies": {}}}})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "remove": [{"version": "[1.0,)"}]}})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "visualStudio": {"install": {"fileName": "e.vsix", "vsVersion": "17.0"}}})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "visualStudio": {"install": {"id": "e", "fileName": "e.vsix"}}})j",
         Thrown<ManifestSchemaException>(MissingField("vsVersion"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "visualStudio": {"remove": {"id": "e"}}})j",
         Thrown<ManifestSchemaException>(MissingField("vsVersion"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "visualStudio": {"remove": {"vsVersion": "17.0"}}})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "install": [5]}})j",
         Thrown<LogicErrorException>("JSON value '' is not object")},
    };
    ExpectConversions(&ManifestLoader::ConvertToSessionManifest, cases);

    // Version texts fail as their parsers fail.
    const ConversionCase versions[] = {
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "install": {"id": "p", "version": "x.y", "fileName": "p.zip"}}})j",
         Thrown<LogicErrorException>(Thrower([] { Version("x.y"); }))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "eclipse": {"path": "/e", "remove": {"id": "p", "version": "[2.0"}}})j",
         Thrown<LogicErrorException>(Thrower([] { Core::VersionRange("[2.0"); }))},
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest",
              "visualStudio": {"remove": {"id": "e", "vsVersion": ["17.0", "seventeen"]}}})j",
         Thrown<LogicErrorException>(Thrower([] { Version("seventeen"); }))},
    };
    // The expected messages were collected while the table was built, by giving the same bad texts
    // directly to Version and VersionRange. The third case has a good version before the bad one,
    // so one faulty element is enough to refuse the document.
    ExpectConversions(&ManifestLoader::ConvertToSessionManifest, versions);
    // Covers both tables: a refused document leaves the converter before the closing message, so
    // that message is a sign of success.
    EXPECT_FALSE(Logged().contains("Deserializing Session Manifest from JSON - done."));
}

// Install actions are dropped as repeats when id and version agree, and versions are compared by
// value: "1.0.0" equals "1.0", so second.zip goes although its text and file name differ, while
// "2.0" stays. Deferred actions are not compared at all, and two identical ones both remain.
TEST_F(SessionManifestReaderTest, KeepsTheFirstOfRepeatedActionsAndEveryDeferredAction)
{
    const auto manifest = Read(R"j(
        "eclipse": {"path": "/e", "install": [
            {"id": "p", "version": "1.0", "fileName": "first.zip"},
            {"id": "p", "version": "1.0.0", "fileName": "second.zip"},
            {"id": "p", "version": "2.0", "fileName": "third.zip"}]},
        "deferredCustomActions": [{"id": "a", "fileName": "x"}, {"id": "a", "fileName": "x"}])j");
    // File names are collected because they are the only thing that tells which of the two equal
    // actions survived.
    QStringList files;
    for (const DataModel::ActionInstall& action : manifest->GetEclipseInstallActions()) {
        files.append(action.GetFileName());
    }
    EXPECT_EQ(files, QStringList({"first.zip", "third.zip"}));
    EXPECT_EQ(manifest->GetDeferredCustomActionActions().size(), 2);
    // One action was dropped, so one entry is expected; the third action shares the id but must
    // not be logged as a repeat.
    EXPECT_EQ(Logged().filter("already has ActionInstall [p]").size(), 1);
}

} // namespace
