/*
 * Checks how the manifest loader builds a display and its parts from JSON: media resources, links
 * and localized resources, then the display that holds icons and one resource per language. In the
 * table tests a row's JSON is converted, and a successful result is reduced to plain text, a list
 * or a map and compared with the row. The descriptions build on each other, since a localized
 * resource is described through those of its links and media. Separate tests cover the first use
 * of the MIME type list from several threads, the log entry for an unknown language and a display
 * without localized resources.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/display/display.h"
#include "datamodel/display/link_resource.h"
#include "datamodel/display/localized_resource.h"
#include "datamodel/display/media_resource.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using Fields = QMap<QString, QString>;

// A media resource as "key=value" pairs of its fields, blank when it is the
// default one.
QString Describe(const DataModel::MediaResource& media)
{
    // The parts come in a fixed order, whatever the order of the JSON keys, so rows can compare
    // one string. For example, a file name and a factor of 150 give "fileName=eula.txt
    // scaleFactor=150".
    QStringList parts;
    const auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            parts.append(QString(key) + "=" + value);
        }
    };
    add("fileName", media.GetFileName());
    add("url", media.GetUrl());
    add("mimeType", media.GetMimeType());
    add("base64", media.GetBase64());
    // A factor of 100 counts as the default and is left out. This is how the rows with 0 and -5
    // expect a blank text: the converter must have stored 100 in place of those values. A factor
    // of 1 is kept and shows up as "scaleFactor=1".
    if (media.GetScaleFactor() != 100) {
        parts.append("scaleFactor=" + QString::number(media.GetScaleFactor()));
    }
    return parts.join(' ');
}

QString Describe(const DataModel::LinkResource& link)
{
    // Blank fields keep their place, so there are three bars whatever is set: a link with only
    // title "L" and url "u" gives "|L|u|". That makes a value stored in the wrong field visible.
    return QStringList{link.GetId(), link.GetTitle(), link.GetUrl(), link.GetFileName()}.join('|');
}

// Every non-empty field of a localized resource under the JSON key that
// feeds it.
Fields Describe(const DataModel::LocalizedResource& resource)
{
    // Links are joined in the order the resource returns them, so the text also checks order and
    // repeats. Without links the joined text is empty and the "links" key is dropped below.
    QStringList links;
    for (const auto& link : resource.GetLinks()) {
        links.append(Describe(link));
    }
    // The two media fields are described as text too. A default media resource is blank and
    // disappears, so a row can't tell it from a missing one.
    const Fields all{
        {"language", resource.GetLanguage()},
        {"title", resource.GetTitle()},
        {"whatsIncludedTitle", resource.GetWhatsIncludedTitle()},
        {"arpName", resource.GetArpName()},
        {"description", resource.GetDescription()},
        {"links", links.join(", ")},
        {"version", resource.GetVersion()},
        {"licenseText", Describe(resource.GetLicenseText())},
        {"splashScreen", Describe(resource.GetSplashScreen())},
        {"descriptionInstall", resource.GetInstallDescription()},
        {"descriptionModify", resource.GetModifyDescription()},
        {"descriptionRemove", resource.GetRemoveDescription()},
        {"descriptionRepair", resource.GetRepairDescription()},
        {"consoleDescription", resource.GetConsoleDescription()},
        {"consoleDescriptionInstall", resource.GetInstallConsoleDescription()},
        {"consoleDescriptionRemove", resource.GetRemoveConsoleDescription()},
        {"consoleDescriptionModify", resource.GetModifyConsoleDescription()},
        {"consoleDescriptionRepair", resource.GetRepairConsoleDescription()},
    };
    // Rows then list only the fields they expect, and a value that lands in a wrong field as well
    // is still caught as an extra key.
    Fields filled;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value().isEmpty()) {
            filled.insert(it.key(), it.value());
        }
    }
    return filled;
}

// One row of the media table. A row that gives neither outcome nor media expects a successful
// conversion to the default resource. Designated initializers in the rows must keep the member
// order used here.
struct MediaCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    QString media = "";
};

class JsonObjectToMediaResourceTest : public ::testing::TestWithParam<MediaCase> {};

TEST_P(JsonObjectToMediaResourceTest, Converts)
{
    const MediaCase& c = GetParam();
    const auto media = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToMediaResource);
    // Rows that expect an exception end here, as there is no resource to describe.
    if (media) {
        EXPECT_EQ(Describe(*media), c.media);
    }
}

// MIME types are matched without regard to case and stored in lower case, while the error message
// quotes the text as written: "Image/Made-Up" stays so. An alias is kept, not replaced by another
// name for the type. A missing type is accepted but an empty one is refused. The base64 text is
// stored unchecked, and unknown keys are passed over. The scale factor must be a whole JSON
// number: 1.5 and "200" throw, whereas 0 and -5 fall back to the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToMediaResourceTest,
    ::testing::Values(MediaCase{.name = "NoKeys", .json = "{}"},
                      MediaCase{.name = "EveryKey",
                                .json = R"({"fileName": "icon@2x.png", "url": "https://example.invalid/i.png",
                              "mimeType": "image/png", "base64": "not base64 at all!", "scaleFactor": 200,
                              "unknown": 1})",
                                .media = "fileName=icon@2x.png url=https://example.invalid/i.png mimeType=image/png "
                                         "base64=not base64 at all! scaleFactor=200"},
                      MediaCase{.name = "MimeTypeInCapitals",
                                .json = R"({"mimeType": "IMAGE/SVG+XML"})",
                                .media = "mimeType=image/svg+xml"},
                      MediaCase{.name = "AliasWrittenWithCapitalsInTheDatabase",
                                .json = R"({"mimeType": "image/x-ms-bmp"})",
                                .media = "mimeType=image/x-ms-bmp"},
                      MediaCase{.name = "AliasAsTheDatabaseWritesIt",
                                .json = R"({"mimeType": "image/x-MS-bmp"})",
                                .media = "mimeType=image/x-ms-bmp"},
                      MediaCase{.name = "ZeroScaleFactor", .json = R"({"scaleFactor": 0})"},
                      MediaCase{.name = "NegativeScaleFactor", .json = R"({"scaleFactor": -5})"},
                      MediaCase{.name = "SmallScaleFactor", .json = R"({"scaleFactor": 1})", .media = "scaleFactor=1"},
                      MediaCase{.name = "MadeUpMimeType",
                                .json = R"({"fileName": "a.png", "mimeType": "Image/Made-Up"})",
                                .outcome = Thrown<LogicErrorException>("Incorrect MIME type: Image/Made-Up")},
                      MediaCase{.name = "EmptyMimeType",
                                .json = R"({"mimeType": ""})",
                                .outcome = Thrown<LogicErrorException>("Incorrect MIME type: ")},
                      MediaCase{.name = "FractionalScaleFactor",
                                .json = R"({"scaleFactor": 1.5})",
                                .outcome = Thrown<LogicErrorException>("JSON value 'scaleFactor' is not int")},
                      MediaCase{.name = "ScaleFactorAsAString",
                                .json = R"({"scaleFactor": "200"})",
                                .outcome = Thrown<LogicErrorException>("JSON value 'scaleFactor' is not int")},
                      MediaCase{.name = "UrlAsANumber",
                                .json = R"({"url": 80})",
                                .outcome = Thrown<LogicErrorException>("JSON value 'url' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test runs in a process of its own, so the two threads here are the
// first to ask for the list of known MIME types.
TEST(MediaResourceMimeTypesTest, FirstUseFromSeveralThreadsAtOnce)
{
    // Parsed once and shared: the threads only read it. The mixed case makes each conversion go
    // through the lower-casing as well as the lookup.
    const Json json(R"({"mimeType": "Text/HTML"})");
    constexpr int threadCount = 4;
    // Holds each thread until the last one has arrived, so that the conversions begin as close
    // together as possible. Without it the first thread could finish before the others have
    // started, and the first use would not be contested.
    std::latch start(threadCount);
    // Both vectors get their full size before the threads start. Each thread writes only to its
    // own index, so no lock is needed and no element moves while it is being written.
    std::vector<QString> stored(threadCount);
    std::vector<Outcome> outcomes(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and outlives the threads, which are joined before the
        // function ends.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // An exception that left the thread's function would end the whole process; Attempt
            // turns it into an outcome that can be compared after the join.
            outcomes[i] =
                Attempt([&] { stored[i] = ManifestLoader::JsonObjectToMediaResource(json.Object()).GetMimeType(); });
        });
    }
    // Joining makes the threads' writes visible to the checks below. It is also required before
    // the vector is destroyed, since destroying a joinable std::thread terminates the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(outcomes[i], Nothing()) << i;
        EXPECT_EQ(stored[i], "text/html") << i;
    }
}

// One row of the link table; the link text uses the four-part form with bars. Rows that expect an
// exception leave it blank, and it is not looked at for them.
struct LinkCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    QString link = "";
};

class JsonObjectToLinkResourceTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(JsonObjectToLinkResourceTest, Converts)
{
    const LinkCase& c = GetParam();
    const auto link = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToLinkResource);
    // The text is compared only for a link that was built; the expected exception has been handed
    // to Converted along with the JSON.
    if (link) {
        EXPECT_EQ(Describe(*link), c.link);
    }
}

// Title and url are required, id and fileName are optional. A missing required key throws a
// ManifestSchemaException that names the key, while a key of the wrong type throws a
// LogicErrorException. EveryKey gives each field a different value, so that swapped fields would
// show.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToLinkResourceTest,
    ::testing::Values(LinkCase{.name = "RequiredKeys",
                               .json = R"({"title": "Release notes", "url": "https://example.invalid/notes"})",
                               .link = "|Release notes|https://example.invalid/notes|"},
                      LinkCase{
                          .name = "EveryKey",
                          .json = R"({"id": "eula", "title": "Licence", "url": "file:///x", "fileName": "eula.txt"})",
                          .link = "eula|Licence|file:///x|eula.txt"},
                      LinkCase{.name = "MissingUrl",
                               .json = R"({"id": "eula", "title": "Licence", "fileName": "eula.txt"})",
                               .outcome = Thrown<ManifestSchemaException>(MissingField("url"))},
                      LinkCase{.name = "MissingTitle",
                               .json = R"({"url": "https://example.invalid"})",
                               .outcome = Thrown<ManifestSchemaException>(MissingField("title"))},
                      LinkCase{.name = "TitleAsAnObject",
                               .json = R"({"title": {}, "url": "u"})",
                               .outcome = Thrown<LogicErrorException>("JSON value 'title' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the localized resource table. The fields are listed under their JSON keys and blanks
// are omitted, so a successful row has at least a language and a title.
struct LocalizedCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    Fields fields = {};
};

class JsonObjectToLocalizedResourceTest : public ::testing::TestWithParam<LocalizedCase> {};

TEST_P(JsonObjectToLocalizedResourceTest, Converts)
{
    const LocalizedCase& c = GetParam();
    const auto resource = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToLocalizedResource);
    // Only a converted resource is compared, and in one step: a missing, surplus or misplaced
    // field makes the maps differ.
    if (resource) {
        EXPECT_EQ(Describe(*resource), c.fields);
    }
}

// Languages are stored in lower case with a hyphen and a region: "en_US" becomes "en-us" and "fr"
// becomes "fr-fr". A blank or unknown language becomes "en-us", but a missing one or a number
// throws. A single link object is read like a list of one, and repeated links stay. When language
// and title are both missing, the error names the language. Errors inside links and media come
// through unchanged, so a link without a url reports "url".
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToLocalizedResourceTest,
    ::testing::Values(
        LocalizedCase{.name = "RequiredKeys",
                      .json = R"({"language": "en_US", "title": "Zolva Studio"})",
                      .fields = {{"language", "en-us"}, {"title", "Zolva Studio"}}},
        LocalizedCase{.name = "EveryKeyFeedsItsOwnField",
                      .json = R"({"language": "de-DE", "title": "T", "whatsIncludedTitle": "W", "arpName": "A",
                        "description": "D", "links": [{"title": "L1", "url": "u1"}, {"id": "2", "title": "L2", "url": "u2"}],
                        "version": "2024 Update 1", "licenseText": {"fileName": "eula.txt", "mimeType": "text/plain"},
                        "splashScreen": {"url": "s.png", "scaleFactor": 150},
                        "descriptionInstall": "DI", "descriptionModify": "DM", "descriptionRemove": "DR",
                        "descriptionRepair": "DP", "consoleDescription": "C", "consoleDescriptionInstall": "CI",
                        "consoleDescriptionRemove": "CR", "consoleDescriptionModify": "CM",
                        "consoleDescriptionRepair": "CP"})",
                      .fields = {{"language", "de-de"},
                                 {"title", "T"},
                                 {"whatsIncludedTitle", "W"},
                                 {"arpName", "A"},
                                 {"description", "D"},
                                 {"links", "|L1|u1|, 2|L2|u2|"},
                                 {"version", "2024 Update 1"},
                                 {"licenseText", "fileName=eula.txt mimeType=text/plain"},
                                 {"splashScreen", "url=s.png scaleFactor=150"},
                                 {"descriptionInstall", "DI"},
                                 {"descriptionModify", "DM"},
                                 {"descriptionRemove", "DR"},
                                 {"descriptionRepair", "DP"},
                                 {"consoleDescription", "C"},
                                 {"consoleDescriptionInstall", "CI"},
                                 {"consoleDescriptionRemove", "CR"},
                                 {"consoleDescriptionModify", "CM"},
                                 {"consoleDescriptionRepair", "CP"}}},
        LocalizedCase{.name = "OneLinkAsAnObject",
                      .json = R"({"language": "fr", "title": "T", "links": {"title": "L", "url": "u"}})",
                      .fields = {{"language", "fr-fr"}, {"title", "T"}, {"links", "|L|u|"}}},
        LocalizedCase{.name = "RepeatedLinksAreKept",
                      .json = R"({"language": "", "title": "T", "links": [{"title": "L", "url": "u"},
                                                                         {"title": "L", "url": "u"}]})",
                      .fields = {{"language", "en-us"}, {"title", "T"}, {"links", "|L|u|, |L|u|"}}},
        LocalizedCase{.name = "UnknownLanguageIsTheNeutralOne",
                      .json = R"({"language": "klingon", "title": "T"})",
                      .fields = {{"language", "en-us"}, {"title", "T"}}},
        LocalizedCase{.name = "MissingLanguageIsNamedFirst",
                      .json = R"({"description": "D"})",
                      .outcome = Thrown<ManifestSchemaException>(MissingField("language"))},
        LocalizedCase{.name = "MissingTitle",
                      .json = R"({"language": "en-us", "whatsIncludedTitle": "W", "arpName": "A",
                                  "description": "D", "version": "1", "consoleDescription": "C"})",
                      .outcome = Thrown<ManifestSchemaException>(MissingField("title"))},
        LocalizedCase{.name = "LinkWithoutUrl",
                      .json = R"({"language": "en-us", "title": "T", "links": [{"title": "L"}]})",
                      .outcome = Thrown<ManifestSchemaException>(MissingField("url"))},
        LocalizedCase{.name = "LicenceWithAMadeUpType",
                      .json = R"({"language": "en-us", "title": "T", "licenseText": {"mimeType": "text/eula"}})",
                      .outcome = Thrown<LogicErrorException>("Incorrect MIME type: text/eula")},
        LocalizedCase{.name = "SplashScreenAsAString",
                      .json = R"({"language": "en-us", "title": "T", "splashScreen": "splash.png"})",
                      .outcome = Thrown<LogicErrorException>("JSON value 'splashScreen' is not object")},
        LocalizedCase{.name = "LanguageAsANumber",
                      .json = R"({"language": 1033, "title": "T"})",
                      .outcome = Thrown<LogicErrorException>("JSON value 'language' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

// The log base class gives this test the logged messages, which the table rows can't check: they
// see only that the language falls back to "en-us".
class LocalizedLanguageTest : public MainLogTest {};

TEST_F(LocalizedLanguageTest, AnUnknownLanguageIsLoggedAsAnError)
{
    const Json json(R"({"language": "klingon", "title": "T"})");
    // The conversion has to come first, as it is what writes the message looked for below. It must
    // succeed in spite of the error it logs.
    EXPECT_EQ(ManifestLoader::JsonObjectToLocalizedResource(json.Object()).GetLanguage(), "en-us");
    // Messages have to be flushed before they are read; otherwise the entry might not have arrived
    // yet.
    Core::Log::FlushLogMessages();
    // The list is searched for a whole entry, so the message must match exactly and not just
    // contain this text. On failure the complete log is printed.
    EXPECT_TRUE(Logged().contains("Incorrect language format: klingon")) << Logged().join('\n').toStdString();
}

// One row of the display table. Icons are a list because their order matters and repeats are kept;
// titles are a map because a display holds one resource per language. A row that leaves both out,
// and has no outcome, expects an empty display.
struct DisplayCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    // The file name of every icon, in order.
    QStringList icons = {};
    // Language to title of every resource kept.
    Fields titles = {};
};

class JsonObjectToDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(JsonObjectToDisplayTest, Converts)
{
    const DisplayCase& c = GetParam();
    const auto display = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToDisplay);
    // Nothing below can run without a display, so rows that expect an exception stop here.
    if (!display) {
        return;
    }
    // File names stand in for the icons; the other media fields have their own table above.
    QStringList icons;
    for (const auto& icon : display->GetIcons()) {
        icons.append(icon.GetFileName());
    }
    EXPECT_EQ(icons, c.icons);
    Fields titles;
    const auto& resources = display->GetAllLocalizedResources();
    for (auto it = resources.cbegin(); it != resources.cend(); ++it) {
        // The key a resource is filed under must be its own stored language, so "ja-JP" has to
        // appear as "ja-jp" in both places.
        EXPECT_EQ(it.value().GetLanguage(), it.key());
        titles.insert(it.key(), it.value().GetTitle());
    }
    EXPECT_EQ(titles, c.titles);
}

// The single "icon" goes in front of "icons" even when it is written after them, and repeated file
// names are kept. "icons" and "localized" accept one object or an array, but "icon" accepts only
// an object. In FirstResourceOfALanguageWins "en_US", "en-US" and the blank language all become
// "en-us", so just "first" survives beside the German title. An array element has no key, which is
// why the error for a plain string names ''.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToDisplayTest,
    ::testing::Values(
        DisplayCase{.name = "EmptyObject", .json = "{}"},
        DisplayCase{
            .name = "IconComesBeforeIcons",
            .json = R"({"icons": [{"fileName": "b.png"}, {"fileName": "a.png"}], "icon": {"fileName": "a.png"}})",
            .icons = {"a.png", "b.png", "a.png"}},
        DisplayCase{.name = "OneIconsObject", .json = R"({"icons": {"fileName": "c.png"}})", .icons = {"c.png"}},
        DisplayCase{.name = "OneLocalizedObject",
                    .json = R"({"localized": {"language": "ja-JP", "title": "J"}})",
                    .titles = {{"ja-jp", "J"}}},
        DisplayCase{.name = "FirstResourceOfALanguageWins",
                    .json = R"({"localized": [{"language": "en_US", "title": "first"},
                                              {"language": "de", "title": "D"},
                                              {"language": "en-US", "title": "second"},
                                              {"language": "", "title": "third"}]})",
                    .titles = {{"en-us", "first"}, {"de-de", "D"}}},
        DisplayCase{.name = "IconAsAnArray",
                    .json = R"({"icon": [{"fileName": "a.png"}]})",
                    .outcome = Thrown<LogicErrorException>("JSON value 'icon' is not object")},
        DisplayCase{.name = "IconWithAMadeUpType",
                    .json = R"({"icons": [{"fileName": "a.png"}, {"mimeType": "image/nonsense"}]})",
                    .outcome = Thrown<LogicErrorException>("Incorrect MIME type: image/nonsense")},
        DisplayCase{.name = "ResourceWithoutTitle",
                    .json = R"({"localized": [{"language": "en-us", "title": "T"}, {"language": "de"}]})",
                    .outcome = Thrown<ManifestSchemaException>(MissingField("title"))},
        DisplayCase{.name = "ResourceAsAString",
                    .json = R"({"localized": ["en-us"]})",
                    .outcome = Thrown<LogicErrorException>("JSON value '' is not object")},
        // A display written flat, as if it were one localized entry, is
        // refused rather than read as no title at all.
        DisplayCase{.name = "TitleAndLicenceWithoutLocalized",
                    .json = R"({"title": "Zolva Notes", "license": "eula.txt"})",
                    .outcome = Thrown<ManifestSchemaException>("the member 'title' is not known here")},
        DisplayCase{.name = "LicenceUnderAWrongName",
                    .json = R"({"localized": [{"language": "en-us", "title": "T", "license": {"base64": "eA=="}}]})",
                    .outcome = Thrown<ManifestSchemaException>("the member 'license' is not known here")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTest, WithoutResourcesTheCurrentOneIsEmptyAndNeutral)
{
    const Json json(R"({"icon": {"fileName": "a.png", "scaleFactor": 200}})");
    // The JSON has an icon but no "localized" key, so the display holds no resource for any
    // language.
    const DataModel::Display display = ManifestLoader::JsonObjectToDisplay(json.Object());
    // The current resource is then a blank one that still names the neutral language, so callers
    // get a language even here. The extra parentheses are needed because the preprocessor would
    // otherwise split the macro's arguments at the comma inside the braces.
    EXPECT_EQ(Describe(display.GetCurrentLocalizedResource()), (Fields{{"language", "en-us"}}));
    // The single icon is returned with its scale factor, which the table test above doesn't look
    // at.
    EXPECT_EQ(Describe(display.GetIcon()), "fileName=a.png scaleFactor=200");
}

} // namespace
