/*
 * Runs JSON text through ManifestLoader::JsonObjectToShortcut and compares the resulting Shortcut,
 * or the exception, with what is expected. ToShortcut does the conversion for the accepted inputs,
 * and Texts reduces the texts of one language to a list that can be compared in one step. The
 * tests go from a full object to the smallest one, then to repeated languages, and end with a
 * table of refused objects.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/display/media_resource.h"
#include "datamodel/shortcuts/shortcut.h"
#include "tests/manifestloader/loader_test_support.h"

#include <gtest/gtest.h>

namespace shortcut_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::LocalizedConfig;
using DataModel::Shortcut;

Shortcut ToShortcut(const QString& text)
{
    return Convert(&ManifestLoader::JsonObjectToShortcut, text);
}

// The language comes first so that a comparison also covers the normalized tag, not only the texts
// stored under it.
QStringList Texts(const LocalizedConfig& config)
{
    return {config.GetLanguage(), config.GetDirectory(), config.GetTitle(), config.GetDescription()};
}

TEST(JsonObjectToShortcutTest, ReadsEveryKey)
{
    // The object holds one value for the keys the test reads back, plus "target", which the loader
    // passes over without an error. The two languages are written in different styles, "de_DE" and
    // "en-US", to show that both end up in lower case with a hyphen.
    const Shortcut s = ToShortcut(R"j({
        "id": "zolva.ide.shortcut", "fileName": "[InstallDir]/bin/ide", "parameters": ["--new-window", "-v"],
        "icon": {"fileName": "ide.png", "mimeType": "image/png", "scaleFactor": 200},
        "workingDirectory": "[InstallDir]",
        "localized": [{"language": "de_DE", "directory": "Zolva", "title": "Zolva IDE", "description": "Starten"},
                      {"language": "en-US", "directory": "Zolva", "title": "Zolva IDE"}],
        "installCondition": {"expression": "[CreateShortcuts]"}, "target": "ignored"})j");
    EXPECT_EQ(s.GetId(), "zolva.ide.shortcut");
    EXPECT_EQ(s.GetFileName(), "[InstallDir]/bin/ide");
    EXPECT_EQ(s.GetParameters(), QStringList({"--new-window", "-v"}));
    EXPECT_EQ(s.GetIcon().GetFileName(), "ide.png");
    EXPECT_EQ(s.GetIcon().GetMimeType(), "image/png");
    EXPECT_EQ(s.GetIcon().GetScaleFactor(), 200);
    EXPECT_EQ(s.GetWorkingDirectory(), "[InstallDir]");
    // "de_DE" is found as "de-de" and also reports itself that way, so the tag is rewritten on
    // loading and not just matched loosely.
    EXPECT_EQ(Texts(s.GetLocalizedConfig("de-de")), QStringList({"de-de", "Zolva", "Zolva IDE", "Starten"}));
    // The English entry has no "description". That key is optional and reads back as an empty
    // string.
    EXPECT_EQ(Texts(s.GetLocalizedConfig("en-us")), QStringList({"en-us", "Zolva", "Zolva IDE", ""}));
    EXPECT_EQ(s.GetInstallCondition().GetExpression(), "[CreateShortcuts]");
}

TEST(JsonObjectToShortcutTest, TheRequiredKeysAloneLeaveTheRestAsConstructed)
{
    // One localized object in place of an array; an id that is no valid
    // manifest id is kept as written.
    const Shortcut s = ToShortcut(R"j({"id": "My Shortcut", "fileName": "run",
        "localized": {"language": "en_US", "directory": "Zolva", "title": "Run"}})j");
    EXPECT_EQ(s.GetId(), "My Shortcut");
    EXPECT_EQ(Texts(s.GetLocalizedConfig("en-us")), QStringList({"en-us", "Zolva", "Run", ""}));
    EXPECT_TRUE(s.GetParameters().isEmpty());
    EXPECT_EQ(s.GetWorkingDirectory(), "");
    EXPECT_EQ(s.GetInstallCondition().GetExpression(), "");
    const DataModel::MediaResource icon = s.GetIcon();
    // An absent icon still gives a usable MediaResource: its scale factor is 100, not 0, while its
    // texts are empty.
    EXPECT_EQ(icon.GetScaleFactor(), 100);
    EXPECT_EQ(QStringList({icon.GetFileName(), icon.GetUrl(), icon.GetMimeType(), icon.GetBase64()}),
              QStringList({"", "", "", ""}));

    // "localized" must be present but may be an empty array. A bare string for "parameters"
    // becomes a list of one, so "-q" gives the same result as ["-q"] would.
    EXPECT_EQ(ToShortcut(R"j({"id": "a", "fileName": "run", "localized": [], "parameters": "-q"})j").GetParameters(),
              QStringList({"-q"}));
}

TEST(JsonObjectToShortcutTest, TheFirstTextsOfALanguageStay)
{
    // Both spellings normalize to "en-us", which makes the second entry a duplicate. It neither
    // replaces the first nor raises an error.
    const Shortcut s = ToShortcut(R"j({"id": "a", "fileName": "run", "localized": [
        {"language": "en_US", "directory": "First", "title": "First"},
        {"language": "en-US", "directory": "Second", "title": "Second"}]})j");
    EXPECT_EQ(Texts(s.GetLocalizedConfig("en-us")), QStringList({"en-us", "First", "First", ""}));

    // Asking for a language that was not loaded does not fail. The answer carries the requested
    // tag with empty texts, so a caller can't tell a missing language by the tag.
    const Shortcut none = ToShortcut(R"j({"id": "a", "fileName": "run", "localized": []})j");
    EXPECT_EQ(Texts(none.GetLocalizedConfig("en-us")), QStringList({"en-us", "", "", ""}));
}

TEST(JsonObjectToShortcutTest, RefusesBadShortcuts)
{
    // Most objects carry "localized": [] because the key is required: without it they could fail
    // for that reason and not for the fault under test. Array elements have no key of their own,
    // so the plain string "en" inside "localized" is reported under the empty name ''.
    const ConversionCase cases[] = {
        {R"j({"fileName": "run", "localized": []})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "a", "localized": []})j", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "a", "fileName": "run"})j", Thrown<ManifestSchemaException>(MissingField("localized"))},
        {R"j({"id": "a", "fileName": "run", "localized": [{"language": "de", "title": "T"}]})j",
         Thrown<ManifestSchemaException>(MissingField("directory"))},
        {R"j({"id": "a", "fileName": "run", "localized": [], "installCondition": {"expr": "x"}})j",
         Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"j({"id": "a", "fileName": "run", "localized": [], "icon": {"mimeType": "image/none-such"}})j",
         Thrown<LogicErrorException>("Incorrect MIME type: image/none-such")},
        {R"j({"id": "a", "fileName": "run", "localized": [], "icon": "ide.png"})j",
         Thrown<LogicErrorException>("JSON value 'icon' is not object")},
        {R"j({"id": "a", "fileName": "run", "localized": ["en"]})j",
         Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"j({"id": 1, "fileName": "run", "localized": []})j",
         Thrown<LogicErrorException>("JSON value 'id' is not string")},
        {R"j({"id": "a", "fileName": "run", "localized": [], "workingDirectory": false})j",
         Thrown<LogicErrorException>("JSON value 'workingDirectory' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToShortcut, cases);
}

} // namespace

} // namespace shortcut_converters_test
