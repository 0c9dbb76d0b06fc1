/*
 * Checks how a display picks localized texts and icons, and which values the resources in it
 * accept. A look-up for the current language falls back to the neutral language and then to an
 * empty resource, and the description getters have a similar chain of their own. Languages are
 * normalized when they are set on a resource, but look-up keys are taken as they are. Media
 * resources replace scale factors that are not positive and refuse unknown MIME types.
 */
#include "datamodel/display/display.h"
#include "datamodel/language.h"

#include "tests/datamodel/exception_matchers.h"

#include <QVariant>

using namespace ZolvaInstaller::DataModel;
using ZolvaInstaller::Testing::ThrowsLogicError;

namespace {

LocalizedResource Resource(const QString& language, const QString& title)
{
    LocalizedResource resource;
    resource.SetLanguage(language);
    resource.SetTitle(title);
    return resource;
}

// A language that is neither the current nor the neutral one.
QString ThirdLanguage()
{
    // On a French system fr-fr would be found as the current language and the fallback would not
    // be reached, so Italian takes its place there.
    return CurrentLanguage == "fr-fr" ? "it-it" : "fr-fr";
}

// The current language's own resource first: see current_language_test.cpp,
// which runs with a German system language.
TEST(DisplayTest, CurrentResourceFallsBackToNeutralThenToAnEmptyOne)
{
    Display neutralOnly;
    neutralOnly.PushBackLocalizedResource(Resource(ThirdLanguage(), "third"));
    neutralOnly.PushBackLocalizedResource(Resource(NeutralLanguage, "neutral"));
    // The neutral resource was pushed last and is still chosen, so the order of pushing does not
    // decide.
    EXPECT_EQ(neutralOnly.GetCurrentLocalizedResource().GetTitle(), "neutral");

    Display thirdOnly;
    thirdOnly.PushBackLocalizedResource(Resource(ThirdLanguage(), "third"));
    const LocalizedResource fallback = thirdOnly.GetCurrentLocalizedResource();
    // A resource in some other language is not handed out as a substitute. The answer is a default
    // resource that carries the neutral language and no texts.
    EXPECT_EQ(fallback.GetLanguage(), NeutralLanguage);
    EXPECT_TRUE(fallback.GetTitle().isEmpty());
    EXPECT_EQ(fallback.GetSplashScreen().GetScaleFactor(), 100);
    EXPECT_TRUE(fallback.GetLinks().isEmpty());
}

TEST(DisplayTest, FirstResourceOfALanguageStaysAndLookUpsAreExact)
{
    Display display;
    // SetLanguage turns de_DE into de-de, so both resources have the same key and the second one
    // is dropped.
    display.PushBackLocalizedResource(Resource("de_DE", "first"));
    display.PushBackLocalizedResource(Resource("de-de", "second"));
    ASSERT_EQ(display.GetAllLocalizedResources().size(), 1);
    EXPECT_EQ(display.GetLocalizedResource("de-de").GetTitle(), "first");
    // The key is not normalized and not matched by its prefix: other case, an underscore or a bare
    // language finds nothing, although de-de is stored.
    for (const QString key : {"de_de", "DE-DE", "de"}) {
        const LocalizedResource missing = display.GetLocalizedResource(key);
        EXPECT_TRUE(missing.GetTitle().isEmpty()) << key.toStdString();
        EXPECT_EQ(missing.GetLanguage(), NeutralLanguage);
    }
}

TEST(DisplayTest, MapIsOrderedByLanguageAndHandedOutWithoutCopy)
{
    Display display;
    // The languages are pushed out of order, so that sorted keys cannot come from the order of
    // insertion.
    for (const QString language : {"fr-fr", "de-de", "en-us"}) {
        display.PushBackLocalizedResource(Resource(language, language));
    }
    EXPECT_EQ(display.GetAllLocalizedResources().keys(), QStringList({"de-de", "en-us", "fr-fr"}));
    // Taking the address works only on a returned reference, and equal addresses show that both
    // calls give the same map.
    EXPECT_EQ(&display.GetAllLocalizedResources(), &display.GetAllLocalizedResources());
}

TEST(DisplayTest, IconsKeepOrderAndDuplicates)
{
    Display display;
    EXPECT_EQ(display.GetIcon().GetScaleFactor(), 100);
    // Without icons GetIcon still answers, with a default resource that has no file name.
    EXPECT_TRUE(display.GetIcon().GetFileName().isEmpty());
    MediaResource first;
    first.SetFileName("first.png");
    MediaResource second;
    second.SetFileName("second.png");
    display.PushBackIcon(first);
    display.PushBackIcon(second);
    display.PushBackIcon(first);
    EXPECT_EQ(display.GetIcon().GetFileName(), "first.png");
    ASSERT_EQ(display.GetIcons().size(), 3);
    EXPECT_EQ(display.GetIcons()[2].GetFileName(), "first.png");
}

TEST(DisplayTest, TravelsInAVariant)
{
    Display display;
    display.PushBackLocalizedResource(Resource("de-de", "title"));
    // Storing a display in a variant needs a type that can be copied and is known to Qt's
    // meta-type system.
    const QVariant variant = QVariant::fromValue(display);
    EXPECT_EQ(variant.value<Display>().GetLocalizedResource("de-de").GetTitle(), "title");
}

// Which field each description getter answers with, by the fields set.
TEST(LocalizedResourceTest, DescriptionFallbacks)
{
    using Getter = QString (LocalizedResource::*)() const;
    // Both arrays list install, remove, modify and repair in this order. The loop over modeTexts
    // below relies on it, because one index selects the getter and its expected text.
    const Getter modeGetters[] = {&LocalizedResource::GetInstallDescription, &LocalizedResource::GetRemoveDescription,
                                  &LocalizedResource::GetModifyDescription, &LocalizedResource::GetRepairDescription};
    const Getter consoleGetters[] = {
        &LocalizedResource::GetInstallConsoleDescription, &LocalizedResource::GetRemoveConsoleDescription,
        &LocalizedResource::GetModifyConsoleDescription, &LocalizedResource::GetRepairConsoleDescription};

    LocalizedResource general;
    general.SetDescription("general");
    for (Getter getter : modeGetters) {
        EXPECT_EQ((general.*getter)(), "general");
    }
    for (Getter getter : consoleGetters) {
        EXPECT_EQ((general.*getter)(), "general");
    }
    EXPECT_EQ(general.GetConsoleDescription(), "general");

    // The general text stays set next to the console text, so the mode getters show that they
    // ignore the console text.
    LocalizedResource console = general;
    console.SetConsoleDescription("console");
    for (Getter getter : modeGetters) {
        EXPECT_EQ((console.*getter)(), "general");
    }
    for (Getter getter : consoleGetters) {
        EXPECT_EQ((console.*getter)(), "console");
    }

    LocalizedResource modes = general;
    modes.SetInstallDescription("install");
    modes.SetRemoveDescription("remove");
    modes.SetModifyDescription("modify");
    modes.SetRepairDescription("repair");
    const QStringList modeTexts = {"install", "remove", "modify", "repair"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((modes.*modeGetters[i])(), modeTexts[i]);
        EXPECT_EQ((modes.*consoleGetters[i])(), modeTexts[i]); // before the general text
    }
    // With this the full order for a console getter is settled: the console text of its own mode,
    // the general console text, the text of the mode, then the general description. Repair answers
    // "repair console", while install has no console text of its own and answers "console".
    modes.SetConsoleDescription("console");
    modes.SetRepairConsoleDescription("repair console");
    EXPECT_EQ(modes.GetInstallConsoleDescription(), "console"); // console before the mode's text
    EXPECT_EQ(modes.GetRepairConsoleDescription(), "repair console");

    EXPECT_TRUE(LocalizedResource().GetInstallConsoleDescription().isEmpty());
}

TEST(LocalizedResourceTest, DefaultsAndPlainFields)
{
    LocalizedResource resource;
    EXPECT_EQ(resource.GetLanguage(), NeutralLanguage);
    resource.SetLanguage("de_AT");
    resource.SetVersion("2024 R1");
    resource.SetArpName("Sample Studio");
    resource.SetWhatsIncludedTitle("Included");
    LinkResource link;
    link.SetId("docs");
    link.SetTitle("Documentation");
    link.SetUrl("https://example.invalid/docs");
    link.SetFileName("docs.html");
    resource.PushBackLink(link);
    resource.PushBackLink(link);
    // The language is stored in lower case with a hyphen, so de_AT comes back as de-at.
    EXPECT_EQ(resource.GetLanguage(), "de-at");
    EXPECT_EQ(resource.GetVersion(), "2024 R1");
    EXPECT_EQ(resource.GetArpName(), "Sample Studio");
    EXPECT_EQ(resource.GetWhatsIncludedTitle(), "Included");
    // Links are not checked for duplicates, so the same link pushed twice counts as two.
    ASSERT_EQ(resource.GetLinks().size(), 2);
    EXPECT_EQ(resource.GetLinks()[1].GetUrl(), "https://example.invalid/docs");
    EXPECT_EQ(resource.GetLinks()[1].GetFileName(), "docs.html");
}

TEST(MediaResourceTest, ScaleFactorIsPositive)
{
    MediaResource media;
    // Zero and negative factors are replaced by the default of 100 instead of being refused with
    // an error. Large values pass unchanged.
    const struct {
        int given;
        int stored;
    } cases[] = {{200, 200}, {1, 1}, {0, 100}, {-5, 100}, {100000, 100000}};
    for (const auto& c : cases) {
        media.SetScaleFactor(c.given);
        EXPECT_EQ(media.GetScaleFactor(), c.stored) << c.given;
    }
}

TEST(MediaResourceTest, MimeTypesComeFromTheDatabaseInLowerCase)
{
    MediaResource media;
    media.SetMimeType("IMAGE/PNG");
    EXPECT_EQ(media.GetMimeType(), "image/png");
    // An alias the database spells with capitals, in either spelling.
    for (const QString alias : {"image/x-MS-bmp", "image/x-ms-bmp"}) {
        media.SetMimeType(alias);
        EXPECT_EQ(media.GetMimeType(), "image/x-ms-bmp");
    }
    media.SetMimeType("text/plain");
    EXPECT_EQ(media.GetMimeType(), "text/plain");
    // The last text is a known type followed by a line break. It is refused, so input is not
    // trimmed before the look-up.
    for (const QString text : {"Image/Nonsense", "", "image/png\n"}) {
        EXPECT_TRUE(ThrowsLogicError([&] { media.SetMimeType(text); }, "Incorrect MIME type: " + text));
        // Checked after each refusal, so that a single setter call that overwrote the type would
        // be noticed.
        EXPECT_EQ(media.GetMimeType(), "text/plain");
    }
}

} // namespace
