/*
 * Checks how a download configuration is read from JSON, refused when it is bad, and written back.
 * Each document is built as text from a list of members and given to the loader's converter; the
 * tests then look at the manifest, the thrown error or the main log. Variants come from one
 * smallest document: a member is left out by name, or a replacement is put in front of the
 * original, because the first of two members with the same key is the one that counts. The last
 * test sends a loaded manifest through the writer and the converter again.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/startup_product.h"
#include "manifestloader/manifest_writer.h"
#include "tests/manifestloader/document_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::DownloadConfigurationManifest;
using DataModel::StartupProduct;

// The smallest valid download configuration.
const Members minimal = {
    {"id", R"("zolva.download")"},
    {"version", R"("1.0")"},
    {"type", R"("downloadconfig")"},
    {"startupProduct", R"({"id": "zolva.suite"})"},
    {"packages", "[]"},
};

// A conversion error passes straight through to the caller, so this suits documents that are
// expected to load; refused ones go through Converting, which turns the error into a value to
// compare.
std::unique_ptr<DownloadConfigurationManifest> ToConfiguration(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToDownloadConfigurationManifest, text);
}

// The suite needs the open main log, since a repeated package header is reported there as a
// warning and not as an error.
class DownloadConfigurationTest : public DocumentTest {};

TEST_F(DownloadConfigurationTest, LoadsTheStartupProductDisplayAndPackageHeaders)
{
    // The new startupProduct and packages stand before the ones from `minimal` and so replace
    // them. manifestVersion and display have no counterpart in `minimal`, so their place does not
    // matter.
    const auto m = ToConfiguration(ObjectText(With(
        {{"startupProduct",
          R"({"id": "zolva.suite", "packageId": "zolva.suite.packages", "version": "2025.1", "language": "de_DE"})"},
         {"packages", R"([{"id": "zolva.suite", "version": "2025.1", "type": "product", "visible": true},
                          {"id": "zolva.compiler", "version": "2025.1", "type": "component"},
                          {"id": "zolva.compiler", "version": "2025.1", "type": "component", "language": "de"},
                          {"id": "zolva.compiler", "version": "2025.1", "type": "component"}])"}},
        With(minimal, {{"manifestVersion", R"("1.1")"},
                       {"display", R"({"localized": [{"language": "en-us", "title": "Zolva Suite"}]})"}}))));
    EXPECT_EQ(m->GetManifestVersion().ToString(), Core::Version("1.1").ToString());
    // The language is normalised on the way in: "de_DE" in the document is read back as "de-de".
    const StartupProduct product = m->GetStartupProduct();
    EXPECT_EQ(QStringList({product.GetId(), product.GetPackageId(), product.GetLanguage()}),
              QStringList({"zolva.suite", "zolva.suite.packages", "de-de"}));
    EXPECT_EQ(product.GetVersion().ToString(), Core::Version("2025.1").ToString());
    EXPECT_EQ(m->GetDisplay().GetLocalizedResource("en-us").GetTitle(), "Zolva Suite");
    // Four headers give three packages. The third differs from the second by its language, "de",
    // which becomes "de-de", and is kept; the fourth repeats id, version, type and the absent
    // language of the second and is dropped. The middle number is the type, 1 for product and 0
    // for component.
    EXPECT_EQ(
        Each(m->GetPackages(),
             [](const auto& p) { return p.GetId() + "/" + QString::number(int(p.GetType())) + "/" + p.GetLanguage(); }),
        QStringList({"zolva.suite/1/", "zolva.compiler/0/", "zolva.compiler/0/de-de"}));
    // An ASSERT, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings().first().startsWith("<DownloadConfigurationManifest::PushBackPackage>."));
    // One line at the start and one at the end of the conversion contain this text. The filter has
    // to match the logged spelling letter for letter.
    EXPECT_EQ(Logged().filter("Deserializing Download Configiration Manifest from JSON").size(), 2);
}

TEST_F(DownloadConfigurationTest, TheSmallestDocumentKeepsItsDefaults)
{
    const auto m = ToConfiguration(ObjectText(minimal));
    EXPECT_TRUE(m->GetPackages().isEmpty());
    const StartupProduct product = m->GetStartupProduct();
    EXPECT_EQ(QStringList({product.GetId(), product.GetPackageId(), product.GetLanguage()}),
              QStringList({"zolva.suite", "", ""}));
    // A startup product without a version holds the same version as a default-constructed one, not
    // an error.
    EXPECT_EQ(product.GetVersion().ToString(), Core::Version().ToString());
    EXPECT_TRUE(m->GetDisplay().GetAllLocalizedResources().isEmpty());

    // One object stands for a list of one header.
    const auto single = ToConfiguration(
        ObjectText(With({{"packages", R"({"id": "zolva.tool", "version": "1.0", "type": "zip"})"}}, minimal)));
    EXPECT_EQ(Each(single->GetPackages(), [](const auto& p) { return p.GetId(); }), QStringList({"zolva.tool"}));
}

TEST_F(DownloadConfigurationTest, RefusesBadDocuments)
{
    // A wrong manifest type is reported before missing members: the last document has neither
    // startupProduct nor packages, yet the type is what it fails on. Elements of an array have no
    // key, which is why the message for a bad one names ''.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {ObjectText(minimal, "id"), Thrown<ManifestSchemaException>(MissingField("id"))},
        {ObjectText(minimal, "startupProduct"), Thrown<ManifestSchemaException>(MissingField("startupProduct"))},
        {ObjectText(minimal, "packages"), Thrown<ManifestSchemaException>(MissingField("packages"))},
        {ObjectText(With({{"startupProduct", R"({"packageId": "p"})"}}, minimal)),
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {ObjectText(With({{"startupProduct", R"({"id": "zolva.suite", "version": "v2"})"}}, minimal)),
         Thrown<LogicErrorException>("Incorrect version format: v2")},
        {ObjectText(With({{"packages", R"([{"id": "zolva.suite", "version": "2025.1"}])"}}, minimal)),
         Thrown<ManifestSchemaException>(NotFound("type"))},
        {ObjectText(With({{"packages", R"(["zolva.suite"])"}}, minimal)),
         Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"({"id": "a", "version": "1.0", "type": "statemanifest"})",
         Thrown<ManifestSchemaException>(
             "Manifest type 'statemanifest' doesn't match expected type 'downloadconfig'.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToDownloadConfigurationManifest, c.json), c.expected)
            << c.json.toStdString();
    }
}

// What the installer writes of a loaded configuration loads again to the
// same headers and titles, and is written to the same text.
TEST_F(DownloadConfigurationTest, WhatIsWrittenLoadsAgainAndIsWrittenTheSame)
{
    // Written out without `minimal`, as nearly everything in it differs. The languages mix "de_DE"
    // and "de-de" so that a normalised value also makes the round trip.
    const QString full = ObjectText(With(
        {{"startupProduct",
          R"({"id": "zolva.suite", "packageId": "zolva.suite.packages", "version": "2025.1", "language": "de_DE"})"},
         {"display",
          R"({"localized": [{"language": "en-us", "title": "Suite"}, {"language": "de-de", "title": "S"}]})"},
         {"packages", R"([{"id": "zolva.a", "version": "1.0", "type": "component"},
                          {"id": "zolva.b", "version": "2", "type": "product", "language": "de-de"}])"}},
        {{"id", R"("zolva.download")"},
         {"version", R"("1.0")"},
         {"type", R"("downloadconfig")"},
         {"manifestVersion", R"("1.0.0.0")"}}));
    const auto written = [](const DownloadConfigurationManifest& manifest) {
        Core::Json::JsonDocument document;
        document.root.SetObject();
        ManifestWriter::FillByDownloadConfiguration(manifest, document);
        return document.root.Stringify(false);
    };
    // The first writing is compared with the second and not with the source text, which may differ
    // from it in form, as "de_DE" does from "de-de".
    for (const QString& text : {ObjectText(minimal), full}) {
        SCOPED_TRACE(text.toStdString());
        const auto loaded = ToConfiguration(text);
        ASSERT_NE(loaded, nullptr);
        const QString first = written(*loaded);
        const auto again = ToConfiguration(first);
        // Stops before the null pointer would be dereferenced and shows the written text that
        // failed to load.
        ASSERT_NE(again, nullptr) << first.toStdString();
        EXPECT_EQ(again->GetStartupProduct().GetId(), loaded->GetStartupProduct().GetId());
        EXPECT_EQ(again->GetStartupProduct().GetPackageId(), loaded->GetStartupProduct().GetPackageId());
        EXPECT_EQ(again->GetStartupProduct().GetLanguage(), loaded->GetStartupProduct().GetLanguage());
        EXPECT_EQ(again->GetPackages().size(), loaded->GetPackages().size());
        EXPECT_EQ(again->GetDisplay().GetAllLocalizedResources().keys(),
                  loaded->GetDisplay().GetAllLocalizedResources().keys());
        EXPECT_EQ(written(*again), first);
    }
}

} // namespace
