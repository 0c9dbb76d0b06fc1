/*
 * Checks what identifies a manifest: which ids are accepted, how language texts turn into tags,
 * and how id, version and language are joined into the object id. A malformed id or version throws
 * and the old value stays, whereas an unknown language falls back to the neutral tag and logs an
 * error. Tests that look at those errors use the logging fixture, the others are plain tests.
 */
#include "datamodel/id_format.h"
#include "datamodel/language.h"
#include "datamodel/manifest.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

struct IdCase {
    // Also serves as the suffix of the test's name, so it must be unique among the cases and hold
    // no spaces or hyphens.
    const char* name;
    QString id;
    bool valid;
    // GoogleTest finds this function through the argument's type and prints the case by its name;
    // without it the message would show the raw bytes of the struct.
    friend void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }
};

class IdFormatTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdFormatTest, WholeTextMustBeAnId)
{
    const IdCase& c = GetParam();
    if (c.valid) {
        EXPECT_NO_THROW(CheckIdFormat(c.id));
    } else {
        // The message ends with the refused text exactly as given, so for "abc\n" the line feed is
        // expected in it too.
        EXPECT_TRUE(ThrowsLogicError([&] { CheckIdFormat(c.id); }, "Incorrect id format: " + c.id));
    }
}

// Braces are ordinary characters here and need not enclose a GUID, as "a-Z_0.9{}" shows. The names
// "." and ".." are refused, which as path parts mean the current and the parent directory, but
// "..." passes. The line feed cases guard the ends of the text: a regular expression closed with
// "$" would let "abc\n" through. A comma is refused because it separates the parts of an object
// id.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdFormatTest,
    ::testing::Values(IdCase{"Letters", "Sample", true}, IdCase{"AllAllowedCharacters", "a-Z_0.9{}", true},
                      IdCase{"BracedGuid", "{0A1B2C3D-0000-1111-2222-333344445555}", true},
                      IdCase{"ThreeDots", "...", true}, IdCase{"Empty", "", false}, IdCase{"Space", "a b", false},
                      IdCase{"Slash", "a/b", false}, IdCase{"Percent", "a%2", false}, IdCase{"Comma", "a,v=1", false},
                      IdCase{"NonAscii", QString::fromUtf8("caf\u00e9"), false},
                      IdCase{"TrailingLineFeed", "abc\n", false}, IdCase{"LeadingLineFeed", "\nabc", false},
                      IdCase{"Dot", ".", false}, IdCase{"DotDot", "..", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestTest, FreshHeaderIsEmptyNeutralComponent)
{
    const Manifest manifest;
    EXPECT_TRUE(manifest.GetId().isEmpty());
    EXPECT_TRUE(manifest.GetLanguage().isEmpty());
    EXPECT_EQ(manifest.GetVersion().ToString(), "0.0.0.0-0");
    EXPECT_EQ(manifest.GetType(), ManifestType::component);
    EXPECT_EQ(manifest.GetObjectId(), ",v=0.0.0.0-0");
}

TEST(ManifestTest, RefusedValuesLeaveTheFieldsAsTheyWere)
{
    Manifest manifest;
    manifest.SetId("sample.pkg");
    manifest.SetVersion("1.2.3");
    // Both fields already hold valid values, so a setter that stored first and checked afterwards
    // would be caught by the getters below.
    EXPECT_TRUE(ThrowsLogicError([&] { manifest.SetId("bad id"); }, "Incorrect id format: bad id"));
    EXPECT_TRUE(ThrowsLogicError([&] { manifest.SetVersion("1.x"); }, "Incorrect version format: 1.x"));
    EXPECT_EQ(manifest.GetId(), "sample.pkg");
    EXPECT_EQ(manifest.GetVersion().ToString(), "1.2.3");
}

TEST(ManifestTest, ObjectIdWithAndWithoutLanguage)
{
    Manifest manifest;
    manifest.SetId("sample.pkg");
    manifest.SetVersion("1.2.3");
    EXPECT_EQ(manifest.GetObjectId(), "sample.pkg,v=1.2.3");
    manifest.SetLanguage("de_DE");
    EXPECT_EQ(manifest.GetObjectId(), "sample.pkg,v=1.2.3,l=de-de");
    // The static form takes the parts as plain texts and has to agree with the member function
    // once the language is in its stored form, "de-de" and not "de_DE".
    EXPECT_EQ(Manifest::GenerateObjectId("sample.pkg", "1.2.3", "de-de"), "sample.pkg,v=1.2.3,l=de-de");
}

TEST(ManifestTest, ObjectIdFillsEachPartOnce)
{
    // Ids from other sources (graph nodes, packages found by their parts) are
    // not checked, so markers in them must not be filled in.
    EXPECT_EQ(Manifest::GenerateObjectId("a%2b", "1.0", ""), "a%2b,v=1.0");
    // Chained QString::arg calls would go wrong here. With a template like "%1,v=%2,l=%3" the
    // version "%1" is put in second, and the third call then replaces that "%1" and leaves "%3"
    // standing. All parts have to be filled in one pass.
    EXPECT_EQ(Manifest::GenerateObjectId("a", "%1", "%1"), "a,v=%1,l=%1");
}

TEST(ManifestTest, CopiesAreIndependent)
{
    Manifest original;
    original.SetId("first");
    Manifest copy = original;
    // The copy is changed and the original read, so shared state would show up as "second" or as a
    // product.
    copy.SetId("second");
    copy.SetType(ManifestType::product);
    EXPECT_EQ(original.GetId(), "first");
    EXPECT_EQ(original.GetType(), ManifestType::component);
    EXPECT_EQ(copy.GetId(), "second");
}

class LanguageTest : public LoggedTest {};

TEST_F(LanguageTest, TextsBecomeCanonicalTags)
{
    // Separator and letter case do not matter on input, and a bare language gains a country: "de"
    // gives the same tag as "de-DE".
    const struct {
        QString text;
        QString tag;
    } cases[] = {{"en_US", "en-us"}, {"en-us", "en-us"}, {"de-DE", "de-de"}, {"de", "de-de"}, {"pt_BR", "pt-br"}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetLanguage(c.text), c.tag) << c.text.toStdString();
    }
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(LanguageTest, EmptyIsNeutralWithoutAMessageUnknownIsNeutralWithAnError)
{
    EXPECT_EQ(GetLanguage(""), "en-us");
    EXPECT_TRUE(Errors().isEmpty());
    // The returned tag cannot tell an unknown language from an empty one, since both give "en-us";
    // a caller sees the difference in the log. "C" counts as unknown although it is a locale name
    // that Qt accepts.
    EXPECT_EQ(GetLanguage("C"), "en-us");
    EXPECT_EQ(GetLanguage("klingon"), "en-us");
    EXPECT_EQ(Errors(), QStringList({"Incorrect language format: C", "Incorrect language format: klingon"}));
}

TEST_F(LanguageTest, ManifestLanguageIsAlwaysATag)
{
    Manifest manifest;
    manifest.SetLanguage("en_US");
    EXPECT_EQ(manifest.GetLanguage(), "en-us");
    manifest.SetLanguage("");
    // Setting an empty language differs from never setting one. A fresh manifest has no language
    // part in its object id, but after this call it has ",l=en-us".
    EXPECT_EQ(manifest.GetLanguage(), "en-us");
    EXPECT_EQ(manifest.GetObjectId(), ",v=0.0.0.0-0,l=en-us");
}

TEST(LanguageConstantsTest, AreNormalisedTags)
{
    EXPECT_EQ(NeutralLanguage, "en-us");
    // The value depends on the machine that runs the test, so it is compared with the system
    // locale's tag, and the two checks after it cover the form: no underscore and no capitals.
    EXPECT_EQ(CurrentLanguage, LanguageTag(QLocale::system()));
    EXPECT_FALSE(CurrentLanguage.contains('_'));
    EXPECT_EQ(CurrentLanguage, CurrentLanguage.toLower());
}

} // namespace
