/*
 * Checks the loading of state manifests by ManifestLoader::ConvertToStateManifest and their way
 * back to text through ManifestWriter::FillByStateManifest. Documents are put together from the
 * member lists header and package, which With combines with changes and ObjectText turns into
 * JSON, so a test spells out only what differs from a valid document. The tests cover a full
 * document, a bare header and refused documents. The last one loads, writes, loads and writes
 * again, and compares both the data and the text of the two rounds.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/package_state.h"
#include "datamodel/documents/state_manifest.h"
#include "manifestloader/manifest_writer.h"
#include "tests/manifestloader/document_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace state_manifest_converters_test {

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::InstallationState;
using DataModel::StateManifest;

// Values are raw JSON text, so a string brings its own quotes. This lets a test put a number, an
// object or an array in the same place.
const Members header = {{"id", R"("zolva.state")"}, {"version", R"("1.0")"}, {"type", R"("statemanifest")"}};

// The smallest valid package state.
const Members package = {
    {"id", R"("zolva.compiler")"},
    {"version", R"("2025.1")"},
    {"type", R"("component")"},
    {"installState", R"("installed")"},
};

std::unique_ptr<StateManifest> ToState(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToStateManifest, text);
}

// The elements must already be JSON text. An empty list gives "[]".
QString Packages(const QList<QString>& packages)
{
    return "[" + QStringList(packages).join(", ") + "]";
}

class StateManifestTest : public DocumentTest {};

TEST_F(StateManifestTest, LoadsDatesSettingsAndPackageStates)
{
    // Where a member is to be overridden, the new value is given to With ahead of package, and it
    // is the one that counts. "Installed" with a capital also shows that the state is matched
    // regardless of case. The repeated "channel" setting and the third package are there to
    // trigger the two warnings checked below.
    const auto m = ToState(ObjectText(
        With(header, {
                         {"manifestVersion", R"("1.3")"},
                         {"installDate", R"("2025-01-02T03:04:05Z")"},
                         {"modifyDate", R"("2025-02-03T04:05:06Z")"},
                         {"settings", R"({"channel": "release", "proxy": "", "channel": "beta"})"},
                         {"packages", Packages({
                                          ObjectText(With({{"installState", R"("Installed")"}}, package)),
                                          ObjectText(With(package, {{"language", R"("de")"},
                                                                    {"installDir", R"("/opt/zolva/compiler")"},
                                                                    {"installSize", "5000000000"}})),
                                          ObjectText(With({{"installState", R"("notinstalled")"}}, package)),
                                      })},
                     })));
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("1.3").ToString());
    EXPECT_EQ(m->GetInstallDateString(), "2025-01-02T03:04:05Z");
    EXPECT_EQ(m->GetModifyDateString(), "2025-02-03T04:05:06Z");
    // The first value of a repeated setting stays, so "channel" is "release" and not "beta". An
    // empty value is still a setting: "proxy" is kept.
    EXPECT_EQ(m->GetSettings(), (QHash<QString, QString>{{"channel", "release"}, {"proxy", ""}}));
    // The third package repeats the first and is dropped.
    const QList<DataModel::PackageState> packages = m->GetPackages();
    // The third package differs from the first only in its installState, which does not make it a
    // new package. The size is asserted because the lines below index into the list.
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0].GetInstallationState(), InstallationState::installed);
    // The directory and size are optional and read as empty and 0 when absent.
    EXPECT_EQ(packages[0].GetInstallationDirectory(), "");
    EXPECT_EQ(packages[0].GetInstallationSize(), 0);
    EXPECT_EQ(packages[1].GetLanguage(), "de-de");
    EXPECT_EQ(packages[1].GetInstallationDirectory(), "/opt/zolva/compiler");
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a narrower type
    // anywhere on the way would change the number.
    EXPECT_EQ(packages[1].GetInstallationSize(), 5000000000);
    // The order is part of the check: the repeated setting is reported before the repeated
    // package.
    EXPECT_EQ(Warnings().size(), 2);
    EXPECT_TRUE(Warnings()[0].startsWith("<StateManifest::PushBackSetting>"));
    EXPECT_TRUE(Warnings()[1].startsWith("<StateManifest::PushBackPackage>"));
    EXPECT_TRUE(Logged().last().endsWith("Deserializing State Manifest from JSON - done."));
}

TEST_F(StateManifestTest, TheHeaderAloneLoadsWithoutDatesSettingsOrPackages)
{
    // One package written without its array is refused, not read as none.
    EXPECT_EQ(Converting(&ManifestLoader::ConvertToStateManifest,
                         ObjectText(With(header, {{"packages", ObjectText(package)}}))),
              Thrown<LogicErrorException>("JSON value 'packages' is not array"));
    // An absent "packages" key and an empty array have to give the same result.
    for (const Members& body : {Members{}, Members{{"packages", "[]"}}}) {
        const auto m = ToState(ObjectText(With(header, body)));
        EXPECT_FALSE(m->GetInstallDate().isValid());
        EXPECT_FALSE(m->GetModifyDate().isValid());
        EXPECT_TRUE(m->GetSettings().isEmpty());
        EXPECT_TRUE(m->GetPackages().isEmpty()) << ObjectText(body).toStdString();
    }
}

TEST_F(StateManifestTest, RefusesBadDocuments)
{
    // The second argument names a member to leave out of the package. Its empty default leaves the
    // package whole.
    const auto withPackage = [](const Members& packageMembers, const QString& omitted = {}) {
        return ObjectText(With(header, {{"packages", Packages({ObjectText(packageMembers, omitted)})}}));
    };
    // A missing "type" or "installState" is reported with the NotFound text, while a missing "id"
    // or "version" gets the MissingField text. A word outside the permitted states, such as
    // "removed", gets NotAllowed. The number in "settings" is reported under the empty name '' and
    // not as 'retries', so the message does not tell which setting is at fault.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(header, "version"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"({"id": "a", "version": "1.0", "type": "downloadconfig"})",
         Thrown<ManifestSchemaException>(
             "Manifest type 'downloadconfig' doesn't match expected type 'statemanifest'.")},
        {withPackage(package, "id"), Thrown<ManifestSchemaException>(MissingField("id"))},
        {withPackage(package, "version"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {withPackage(package, "type"), Thrown<ManifestSchemaException>(NotFound("type"))},
        {withPackage(package, "installState"), Thrown<ManifestSchemaException>(NotFound("installState"))},
        {withPackage(With({{"installState", R"("removed")"}}, package)),
         Thrown<ManifestSchemaException>(NotAllowed("installState"))},
        {withPackage(With({{"id", R"("zolva compiler")"}}, package)),
         Thrown<LogicErrorException>("Incorrect id format: zolva compiler")},
        {withPackage(With(package, {{"installSize", R"("5 GB")"}})),
         Thrown<LogicErrorException>("JSON value 'installSize' is not int64")},
        {ObjectText(With(header, {{"settings", R"({"retries": 3})"}})),
         Thrown<LogicErrorException>("JSON value '' is not string")},
        {ObjectText(With(header, {{"settings", R"(["channel"])"}})),
         Thrown<LogicErrorException>("JSON value 'settings' is not object")},
        {ObjectText(With(header, {{"installDate", R"("02.01.2025")"}})),
         Thrown<LogicErrorException>("Incorrect install date: 02.01.2025")},
        {ObjectText(With(header, {{"packages", R"(["zolva.compiler"])"}})),
         Thrown<LogicErrorException>("JSON value '' is not object")},
    };
    for (const auto& c : cases) {
        // The document text is printed on failure, since the cases have no names.
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToStateManifest, c.json), c.expected) << c.json.toStdString();
    }
}

// The written form of a state manifest loads again to the same document and
// is written to the same text; a date the file did not hold is left out
// rather than written empty (a file the state fuzzer found: it loaded, and
// its written form was refused).
TEST_F(StateManifestTest, WhatIsWrittenLoadsAgainAndIsWrittenTheSame)
{
    QFile fixture(QStringLiteral(ZOLVA_TEST_DATA_DIR "/state_without_install_date.json"));
    // The test stops here if the file can't be opened. Otherwise its case would run on empty text
    // and fail with a misleading message.
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Two packages with different ids are used so that neither is dropped as a repeat, one with
    // the optional keys and one without.
    const QString withDates = ObjectText(With(
        header, {{"manifestVersion", R"("1.0.0.0")"},
                 {"installDate", R"("2025-01-02T03:04:05Z")"},
                 {"modifyDate", R"("2025-02-03T04:05:06Z")"},
                 {"settings", R"({"zeta": "1", "alpha": ""})"},
                 {"packages", Packages({ObjectText(package), ObjectText(With(package, {{"id", R"("zolva.other")"},
                                                                                       {"language", R"("de-de")"},
                                                                                       {"installDir", R"("/opt/z")"},
                                                                                       {"installSize", "12"}}))})}}));
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"dates, settings and states", withDates},
        {"no date at all", ObjectText(header)},
        {"the fuzzer's file", QString::fromUtf8(fixture.readAll())},
    };
    const auto written = [](const StateManifest& manifest) {
        Core::Json::JsonDocument document;
        // The root is made an object before the writer adds its members to it.
        document.root.SetObject();
        ManifestWriter::FillByStateManifest(manifest, document);
        return document.root.Stringify(false);
    };
    for (const auto& c : cases) {
        // Adds the case name to the messages of failures inside the loop.
        SCOPED_TRACE(c.name);
        const auto loaded = ToState(c.text);
        ASSERT_NE(loaded, nullptr);
        // The loaded document, not the input text, is the reference from here on. The input may
        // differ in spelling or key order from what the writer produces, so comparing with c.text
        // would be too strict.
        const QString first = written(*loaded);
        const auto again = ToState(first);
        ASSERT_NE(again, nullptr) << first.toStdString();
        EXPECT_EQ(again->GetInstallDate(), loaded->GetInstallDate());
        EXPECT_EQ(again->GetModifyDate(), loaded->GetModifyDate());
        EXPECT_EQ(again->GetSettings(), loaded->GetSettings());
        // Only the number of packages is compared here. Differences in their written contents show
        // up in the comparison of the two texts below.
        EXPECT_EQ(again->GetPackages().size(), loaded->GetPackages().size());
        EXPECT_EQ(written(*again), first);
        EXPECT_FALSE(first.contains(R"("installDate":"")")) << first.toStdString();
    }
}

} // namespace

} // namespace state_manifest_converters_test
