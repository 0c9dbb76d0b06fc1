/*
 * Checks how one localized entry of a shortcut is read from JSON, from the spelling of its
 * language to the refusal of missing or mistyped keys. The converter is called directly in most
 * tests; the last one runs it through ManifestLoader::PushBackAllObj into a Shortcut. The language
 * is normalised during conversion, and the shortcut then looks entries up by that stored form.
 * Captured log lines are compared too, because an unknown language is reported there and does not
 * throw.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/shortcuts/localized_config.h"
#include "datamodel/shortcuts/shortcut.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::LocalizedConfig;

class LocalizedConfigConverterTest : public MainLogTest {};

TEST_F(LocalizedConfigConverterTest, ReadsTheTextsAndNormalisesTheLanguage)
{
    // Underscores become hyphens and letters become lower case, a bare "ja" gains its region, and
    // an empty language falls back to en-us.
    const struct {
        const char* language;
        const char* stored;
    } cases[] = {
        {"en_US", "en-us"}, {"en-US", "en-us"}, {"de_DE", "de-de"}, {"ja", "ja-jp"}, {"", "en-us"},
    };
    for (const auto& c : cases) {
        const Json json(QString(R"({"language": "%1", "directory": "Zolva", "title": "Tool"})").arg(c.language));
        const LocalizedConfig config = ManifestLoader::JsonObjectToLocalizedConfig(json.Object());
        EXPECT_EQ(config.GetLanguage(), c.stored) << c.language;
        EXPECT_EQ(config.GetDirectory(), "Zolva");
        EXPECT_EQ(config.GetTitle(), "Tool");
        EXPECT_EQ(config.GetDescription(), "");
    }
    // Covers the whole table above: even the empty language is replaced without a message, unlike
    // the unknown one in the next test.
    EXPECT_TRUE(Logged().isEmpty());

    // An empty `directory` is accepted, since only the absence of the key is an error. The
    // temporary Json lives until the end of this statement, which is long enough for the
    // conversion.
    const LocalizedConfig described = ManifestLoader::JsonObjectToLocalizedConfig(
        Json(R"({"language": "fr_FR", "directory": "", "title": "T", "description": "Starts the tool"})").Object());
    EXPECT_EQ(described.GetDescription(), "Starts the tool");
}

TEST_F(LocalizedConfigConverterTest, AnUnknownLanguageIsLoggedAndReadAsTheNeutralOne)
{
    const LocalizedConfig config = ManifestLoader::JsonObjectToLocalizedConfig(
        Json(R"({"language": "klingon-xx", "directory": "d", "title": "t"})").Object());
    EXPECT_EQ(config.GetLanguage(), "en-us");
    EXPECT_EQ(Logged(), QStringList({"Incorrect language format: klingon-xx"}));
}

TEST_F(LocalizedConfigConverterTest, RefusesMissingAndMistypedKeysInOrder)
{
    // The empty object lacks three required keys and reports `language`, so that one is checked
    // first. `description` may be left out, but a null under it is still refused as not being a
    // string.
    const ConversionCase cases[] = {
        {R"({})", Thrown<ManifestSchemaException>(MissingField("language"))},
        {R"({"language": "en_US", "title": "t"})", Thrown<ManifestSchemaException>(MissingField("directory"))},
        {R"({"language": "en_US", "directory": "d"})", Thrown<ManifestSchemaException>(MissingField("title"))},
        {R"({"language": 1, "directory": "d", "title": "t"})",
         Thrown<LogicErrorException>("JSON value 'language' is not string")},
        {R"({"language": "en", "directory": "d", "title": "t", "description": null})",
         Thrown<LogicErrorException>("JSON value 'description' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToLocalizedConfig, cases);
}

TEST_F(LocalizedConfigConverterTest, AShortcutKeepsTheFirstConfigurationOfALanguageSilently)
{
    // "en_US" and "en-us" both normalise to en-us, which makes the third entry a repeat of the
    // first although the texts differ.
    const Json json(R"({"localized": [{"language": "en_US", "directory": "first", "title": "t"},
                                      {"language": "de_DE", "directory": "german", "title": "t"},
                                      {"language": "en-us", "directory": "second", "title": "t"}]})");
    DataModel::Shortcut shortcut;
    ManifestLoader::PushBackAllObj("localized", json.Object(), &shortcut, &DataModel::Shortcut::PushBackLocalized,
                                   &ManifestLoader::JsonObjectToLocalizedConfig, {});
    EXPECT_EQ(shortcut.GetLocalizedConfig("en-us").GetDirectory(), "first");
    EXPECT_EQ(shortcut.GetLocalizedConfig("de-de").GetDirectory(), "german");
    // A repeated language leaves no trace in the log, whereas a repeated package in an installer
    // manifest produces a warning.
    EXPECT_TRUE(Logged().isEmpty());
}

} // namespace
