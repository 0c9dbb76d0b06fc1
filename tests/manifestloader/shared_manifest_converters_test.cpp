/*
 * Feeds shared manifest JSON to ManifestLoader::ConvertToSharedManifest and checks the shortcuts
 * that come out, or the exception that stops the load. Read wraps a fragment of members in a valid
 * header through Document and converts it, and Describe flattens the result to text lines, so that
 * one list comparison covers ids, paths, owners and their order. The refusal cases spell out whole
 * documents instead, because some of them need a header that Document can't give.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/shared_manifest.h"
#include "datamodel/enum_texts.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace shared_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::SharedManifest;
using DataModel::ShortcutReference;

QString Document(const QString& members)
{
    // The closing brace is left off so that members can follow. The id matters beyond parsing: the
    // duplicate message checked below quotes it.
    QString text = R"j({"id": "zolva.installer.shared", "version": "1.0", "type": "sharedmanifest")j";
    // Without this test an empty fragment would leave a comma before the closing brace, which is
    // not valid JSON.
    if (!members.isEmpty()) {
        text += ", " + members;
    }
    return text + "}";
}

std::unique_ptr<SharedManifest> Read(const QString& members)
{
    return Convert(&ManifestLoader::ConvertToSharedManifest, Document(members));
}

// "id path: owner@version/type ...", one line per shortcut.
QStringList Describe(const SharedManifest& manifest)
{
    QStringList lines;
    for (const ShortcutReference& shortcut : manifest.GetShortcuts()) {
        QString line = shortcut.GetId() + " " + shortcut.GetPath() + ":";
        // A shortcut without owners adds nothing here, so its line ends at the colon, as in "app
        // /Users/me/App:".
        for (const DataModel::Manifest& owner : shortcut.GetPackages()) {
            line += " " + owner.GetId() + "@" + owner.GetVersion().ToString() + "/" +
                    DataModel::ManifestTypeMapper::ToString(owner.GetType());
        }
        lines.append(line);
    }
    return lines;
}

class SharedManifestReaderTest : public MainLogTest {};

TEST_F(SharedManifestReaderTest, ReadsShortcutsWithTheirOwners)
{
    EXPECT_TRUE(Read("")->GetShortcuts().isEmpty());

    // Id and path together identify a shortcut. The second "app" has another path and is kept,
    // while the third repeats both values of the first and is dropped along with its owner pkg.c,
    // which is not merged into the first. The unknown key "x" does no harm.
    const auto manifest = Read(R"j("shortcuts": [
        {"id": "app", "path": "/Applications/App", "packages": [
            {"id": "pkg.a", "version": "1.0", "type": "component"},
            {"id": "pkg.b", "version": "2.0", "type": "product", "language": "en-US"}]},
        {"id": "app", "path": "/Users/me/App"},
        {"id": "app", "path": "/Applications/App", "packages": {"id": "pkg.c", "version": "3.0", "type": "component"}},
        {"id": "tool", "path": "/t", "packages": {"id": "pkg.a", "version": "1.0", "type": "component"}, "x": 1}])j");
    EXPECT_EQ(Describe(*manifest), QStringList({"app /Applications/App: pkg.a@1.0/component pkg.b@2.0/product",
                                                "app /Users/me/App:", "tool /t: pkg.a@1.0/component"}));
    EXPECT_EQ(Logged().filter("SharedManifest [zolva.installer.shared] already has Shortcut [app]").size(), 1);

    // A lone object is accepted in place of an array, here for "shortcuts" and above for
    // "packages".
    const auto single = Read(R"j("shortcuts": {"id": "one", "path": "/one"})j");
    EXPECT_EQ(Describe(*single), QStringList({"one /one:"}));
    EXPECT_TRUE(Logged().contains("Deserializing Shared Manifest from JSON - done."));
}

TEST_F(SharedManifestReaderTest, RefusesTheFirstBadKeyWithItsText)
{
    // An absent key gives a ManifestSchemaException, a value of the wrong JSON kind a
    // LogicErrorException. The last case pairs the malformed id "p/q" with the type "zip" and
    // expects the complaint about the id, so the id has to be examined first.
    const ConversionCase cases[] = {
        {R"j({"id": "s", "version": "1.0", "type": "sessionmanifest"})j",
         Thrown<ManifestSchemaException>(
             "Manifest type 'sessionmanifest' doesn't match expected type 'sharedmanifest'.")},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest", "shortcuts": {"id": "a"}})j",
         Thrown<ManifestSchemaException>(MissingField("path"))},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest", "shortcuts": [{"path": "/a"}]})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest", "shortcuts": [{"id": "a", "path": 5}]})j",
         Thrown<LogicErrorException>("JSON value 'path' is not string")},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest",
              "shortcuts": {"id": "a", "path": "/a", "packages": {"id": "p", "version": "1.0"}}})j",
         Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest",
              "shortcuts": {"id": "a", "path": "/a", "packages": {"id": "p", "type": "component"}}})j",
         Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"j({"id": "s", "version": "1.0", "type": "sharedmanifest",
              "shortcuts": {"id": "a", "path": "/a", "packages": {"id": "p/q", "version": "1", "type": "zip"}}})j",
         Thrown<LogicErrorException>("Incorrect id format: p/q")},
    };
    ExpectConversions(&ManifestLoader::ConvertToSharedManifest, cases);
}

} // namespace

} // namespace shared_manifest_converters_test
