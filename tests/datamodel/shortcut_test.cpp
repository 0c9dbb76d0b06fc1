/*
 * Covers the data of a shortcut: its texts per language, the choice of texts for the current
 * language, and its plain fields. Texts are pushed as one object per language and looked up by
 * language later, and the first push for a language wins. The current texts are searched for in a
 * fixed order, ending in an empty default rather than a failure.
 */
#include "datamodel/language.h"
#include "datamodel/shortcuts/shortcut.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::DataModel;

namespace {

// Derives the other texts from the title, so a title identifies the whole set: "first" gives
// "first folder" and "first description".
LocalizedConfig Texts(const QString& language, const QString& title)
{
    LocalizedConfig config;
    config.SetLanguage(language);
    config.SetTitle(title);
    config.SetDirectory(title + " folder");
    config.SetDescription(title + " description");
    return config;
}

TEST(ShortcutTest, FirstTextsOfALanguageStay)
{
    Shortcut shortcut;
    shortcut.PushBackLocalized(Texts("de_DE", "first"));
    // de_DE is held as de-de, so this is a second set for the same language and is dropped.
    shortcut.PushBackLocalized(Texts("de-de", "second"));
    const LocalizedConfig german = shortcut.GetLocalizedConfig("de-de");
    EXPECT_EQ(german.GetTitle(), "first");
    EXPECT_EQ(german.GetDirectory(), "first folder");
    EXPECT_EQ(german.GetDescription(), "first description");
    // The lookup takes the language as given: only the form de-de finds the texts, and de_DE
    // yields an empty config.
    EXPECT_TRUE(shortcut.GetLocalizedConfig("de_DE").GetTitle().isEmpty());
}

TEST(ShortcutTest, CurrentTextsFallBackToNeutralThenToDefaults)
{
    Shortcut neutral;
    neutral.PushBackLocalized(Texts("en-us", "neutral"));
    // The extra language must not be the current one, or it would be chosen directly. It therefore
    // switches to it-it where fr-fr is current.
    neutral.PushBackLocalized(Texts(CurrentLanguage == "fr-fr" ? "it-it" : "fr-fr", "third"));
    EXPECT_EQ(neutral.GetCurrentLocalizedConfig().GetTitle(), "neutral");

    Shortcut third;
    third.PushBackLocalized(Texts(CurrentLanguage == "fr-fr" ? "it-it" : "fr-fr", "third"));
    const LocalizedConfig fallback = third.GetCurrentLocalizedConfig();
    // With neither current nor neutral texts present, the third language is not used as a
    // substitute; the result is an empty config marked as neutral.
    EXPECT_EQ(fallback.GetLanguage(), NeutralLanguage);
    EXPECT_TRUE(fallback.GetTitle().isEmpty());
    EXPECT_TRUE(fallback.GetDirectory().isEmpty());
}

TEST(ShortcutTest, FieldsAreStoredAsGiven)
{
    Shortcut shortcut;
    MediaResource icon;
    icon.SetFileName("icon.icns");
    Condition condition;
    condition.SetExpression("[CreateShortcuts]");
    shortcut.SetId("sample app shortcut!");
    shortcut.SetFileName("bin/sample");
    shortcut.SetWorkingDirectory("bin");
    shortcut.PushBackParameter("--open");
    // Parameters have no duplicate check, unlike the texts above: both copies stay, in order.
    shortcut.PushBackParameter("--open");
    shortcut.SetIcon(icon);
    shortcut.SetInstallCondition(condition);
    EXPECT_EQ(shortcut.GetId(), "sample app shortcut!");
    EXPECT_EQ(shortcut.GetFileName(), "bin/sample");
    EXPECT_EQ(shortcut.GetWorkingDirectory(), "bin");
    EXPECT_EQ(shortcut.GetParameters(), QStringList({"--open", "--open"}));
    EXPECT_EQ(shortcut.GetIcon().GetFileName(), "icon.icns");
    EXPECT_EQ(shortcut.GetInstallCondition().GetExpression(), "[CreateShortcuts]");
    EXPECT_EQ(Shortcut().GetIcon().GetScaleFactor(), 100);
}

} // namespace
