// What a packager reads when a package manifest breaks a rule: the file, the
// member's path in the document, what it held and what it may hold, never
// the name of a class of the program. One valid package manifest, broken
// one way per case, read from a file as the installer reads it.
#include "manifestloader/manifest_loader.h"

#include "datamodel/documents/package_manifest.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/temp_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

// The package manifest of a product with one zip component, as the guide
// writes one.
QJsonObject ValidPackageManifest()
{
    // Each list in the document holds a single element, so the member paths in the cases use index
    // 0 unless a case puts in a longer list of its own.
    const QJsonObject display{{"localized", QJsonArray{QJsonObject{{"language", "en-us"}, {"title", "Notes"}}}}};
    const QJsonObject component{{"id", "example.notes.core"},
                                {"version", "1.0"},
                                {"type", "zip"},
                                {"visible", true},
                                {"display", display},
                                {"payloads", QJsonArray{QJsonObject{{"fileName", "core.zip"}, {"size", 10}}}}};
    // An include is a package entry with an id, a version, a type and payloads. The
    // IncludeWrittenAsAPayload case replaces it with a bare file name and size and is refused for
    // the missing type.
    const QJsonObject include{
        {"id", "example.notes.content"},
        {"version", "1.0"},
        {"type", "contentmanifest"},
        {"payloads", QJsonArray{QJsonObject{{"fileName", "contentmanifest.json"}, {"size", 20}}}}};
    // Has to load without failure as it stands: a second broken rule in here could be reported in
    // place of the one a case breaks. A required member added to the loader therefore has to be
    // added here as well.
    return {{"id", "example.notes.package"},      {"version", "1.0"},
            {"type", "packagemanifest"},          {"buildDate", "2026-01-15T12:00:00"},
            {"productDisplayVersion", "1.0"},     {"productLineId", "example.notes"},
            {"productLineName", "Example Notes"}, {"productLineVersion", "1"},
            {"productRelease", "gold"},           {"packages", QJsonArray{component}},
            {"includes", QJsonArray{include}}};
}

struct LoaderErrorCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters,
    // digits and underscores.
    const char* name;
    // Edits the document in place, starting from its root; InFirst wraps a change that is meant
    // for a list element.
    std::function<void(QJsonObject&)> breakIt;
    // The member's path, and texts the message holds after it (what was
    // found, what is allowed).
    QString member;
    // Each text is looked for on its own, anywhere in the message, so their order is not checked
    // and long lists of allowed values can be given in part.
    QStringList holds;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoaderErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Applies `change` to the first element of the array `key`.
std::function<void(QJsonObject&)> InFirst(const QString& key, std::function<void(QJsonObject&)> change)
{
    // Qt's JSON accessors return copies, so the changed element goes back into the list and the
    // list back into the root; without either step the change would be lost. `key` and `change`
    // are captured by value because the returned function outlives this call. The array must have
    // at least one element.
    return [key, change](QJsonObject& root) {
        QJsonArray list = root.value(key).toArray();
        QJsonObject first = list.at(0).toObject();
        change(first);
        list[0] = first;
        root.insert(key, list);
    };
}

std::function<void(QJsonObject&)> Without(const QString& key)
{
    // Removing a key that is not there does nothing, so a misspelt key would leave the manifest
    // valid and the test would stop at its check that something was thrown.
    return [key](QJsonObject& object) { object.remove(key); };
}

std::function<void(QJsonObject&)> Setting(const QString& key, const QJsonValue& value)
{
    // Inserting replaces an existing value as a whole. Setting `payloads` to an object with only a
    // size thus drops the file name, while setting `preRequisites`, which the valid component
    // lacks, adds it.
    return [key, value](QJsonObject& object) { object.insert(key, value); };
}

// Needs neither log capture nor a trusted root, because its test uses the plain load alone.
class LoaderError : public ::testing::TestWithParam<LoaderErrorCase> {};

TEST_P(LoaderError, NamesTheFileTheMemberWhatWasFoundAndWhatIsAllowed)
{
    // Every case breaks its own new copy, so no change carries over to another.
    QJsonObject manifest = ValidPackageManifest();
    GetParam().breakIt(manifest);
    // Has to stay in scope until the load is done, since the manifest lies in this tree.
    const TempTree folder;
    // QJsonObject keeps its keys sorted, so the members stand in the file in that order, not in
    // the order written above.
    const QString path = folder.WriteFile("packagemanifest.json", QJsonDocument(manifest).toJson());

    const Outcome outcome = Attempt([&] { ManifestLoader::FromFile<DataModel::PackageManifest>(path); });

    // Stops here if the load succeeded, because there would be no message for the checks below to
    // examine.
    ASSERT_NE(outcome, Nothing());
    // The closing quote after the member makes the path match in full: a message about
    // `packages[0].payloads[0].size` does not satisfy a case that expects
    // `packages[0].payloads[0]`.
    const QString start = QString("The manifest '%1' cannot be used: at '%2': ").arg(path, GetParam().member);
    EXPECT_TRUE(outcome.reason.startsWith(start)) << outcome.reason.toStdString();
    for (const QString& text : GetParam().holds) {
        EXPECT_TRUE(outcome.reason.contains(text)) << text.toStdString() << "\n" << outcome.reason.toStdString();
    }
    // The first alternative catches a mangled type name, as typeid gives with GCC and Clang:
    // `ZolvaInstaller` has 14 letters, so a name nested in it contains `N14ZolvaInstaller`. The
    // second catches the namespace in readable form. The file's path is part of the message, so it
    // must not contain these texts either.
    EXPECT_FALSE(outcome.reason.contains(QRegularExpression("N\\d+ZolvaInstaller|DataModel")))
        << outcome.reason.toStdString();
}

// Indices count from zero and name the element that failed: CheckerModeInCapitals puts a valid
// `install` first, so the path ends in `executeAtMode[1]`. DisplayWrittenFlat has two members
// unknown at that place, `title` and `license`, and expects `license`, the first in sorted order.
// The allowed values depend on the failure: an unknown document type gets the list of known names,
// whereas a known but unexpected one gets just `packagemanifest`. SizeAsText shows that digits in
// quotes are not taken as a number. New cases should break one rule each, so that the expected
// path stays unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderError,
    ::testing::Values(
        LoaderErrorCase{"NoId", Without("id"), "id", {"the required member 'id' is missing"}},
        LoaderErrorCase{"NoVersion", Without("version"), "version", {"the required member 'version' is missing"}},
        LoaderErrorCase{"NoType", Without("type"), "type", {"the required member 'type' is missing"}},
        LoaderErrorCase{
            "NoBuildDate", Without("buildDate"), "buildDate", {"the required member 'buildDate' is missing"}},
        LoaderErrorCase{"NoProductDisplayVersion",
                        Without("productDisplayVersion"),
                        "productDisplayVersion",
                        {"the required member 'productDisplayVersion' is missing"}},
        LoaderErrorCase{"NoProductLineId",
                        Without("productLineId"),
                        "productLineId",
                        {"the required member 'productLineId' is missing"}},
        LoaderErrorCase{"NoProductLineName",
                        Without("productLineName"),
                        "productLineName",
                        {"the required member 'productLineName' is missing"}},
        LoaderErrorCase{"NoProductLineVersion",
                        Without("productLineVersion"),
                        "productLineVersion",
                        {"the required member 'productLineVersion' is missing"}},
        LoaderErrorCase{"NoProductRelease",
                        Without("productRelease"),
                        "productRelease",
                        {"the required member 'productRelease' is missing"}},
        LoaderErrorCase{"UnknownProductRelease",
                        Setting("productRelease", "final"),
                        "productRelease",
                        {"found a string \"final\"", "allowed: alpha, beta, gold, nda, prerelease"}},
        LoaderErrorCase{"OtherDocumentType",
                        Setting("type", "contentmanifest"),
                        "type",
                        {"doesn't match expected type 'packagemanifest'", "allowed: packagemanifest"}},
        LoaderErrorCase{"UnknownDocumentType",
                        Setting("type", "package"),
                        "type",
                        {"found a string \"package\"", "allowed: bootstrapper, channelmanifest, component"}},
        LoaderErrorCase{"PackageWithoutType",
                        InFirst("packages", Without("type")),
                        "packages[0].type",
                        {"the required member 'type' is missing"}},
        LoaderErrorCase{"PackageOfAnUnknownType",
                        InFirst("packages", Setting("type", "tar.gz")),
                        "packages[0].type",
                        {"found a string \"tar.gz\"", "allowed: bootstrapper", "tgz, zip"}},
        LoaderErrorCase{"PayloadWithoutName",
                        InFirst("packages", Setting("payloads", QJsonArray{QJsonObject{{"size", 1}}})),
                        "packages[0].payloads[0].fileName",
                        {"the required member 'fileName' is missing"}},
        LoaderErrorCase{
            "SizeAsText",
            InFirst("packages", Setting("payloads", QJsonArray{QJsonObject{{"fileName", "a.zip"}, {"size", "10"}}})),
            "packages[0].payloads[0].size",
            {"is not int64", "found a string \"10\""}},
        LoaderErrorCase{"DisplayWrittenFlat",
                        InFirst("packages", Setting("display", QJsonObject{{"title", "Notes"}, {"license", "x"}})),
                        "packages[0].display.license",
                        {"the member 'license' is not known here", "allowed: icon, icons, localized"}},
        LoaderErrorCase{"DisplayAsText",
                        InFirst("packages", Setting("display", "Notes")),
                        "packages[0].display",
                        {"is not object", "found a string \"Notes\""}},
        LoaderErrorCase{
            "LocalizedEntryWithoutTitle",
            InFirst("packages",
                    Setting("display", QJsonObject{{"localized", QJsonArray{QJsonObject{{"language", "en-us"}}}}})),
            "packages[0].display.localized[0].title",
            {"the required member 'title' is missing"}},
        LoaderErrorCase{
            "IncludeWrittenAsAPayload",
            Setting("includes", QJsonArray{QJsonObject{{"fileName", "contentmanifest.json"}, {"size", 20}}}),
            "includes[0].type",
            {"the required member 'type' is missing"}},
        LoaderErrorCase{"IncludeOfAnotherType",
                        InFirst("includes", Setting("type", "product")),
                        "includes[0].type",
                        {"found the type 'product'", "allowed: channelmanifest, contentmanifest, bootstrapper"}},
        LoaderErrorCase{"IncludesAsOneObject",
                        Setting("includes", QJsonObject{{"id", "a"}}),
                        "includes",
                        {"is not array", "found an object {\"id\":\"a\"}"}},
        LoaderErrorCase{"CheckerModeInCapitals",
                        InFirst("packages", Setting("preRequisites", QJsonObject{{"custom", QJsonArray{QJsonObject{
                                                                         {"executeAtMode", QJsonArray{"install", "Install"}}}}}})),
                        "packages[0].preRequisites.custom[0].executeAtMode[1]",
                        {"Unknown Install Mode!", "found a string \"Install\"", "allowed: install, modify, remove, repair"}},
        LoaderErrorCase{"CheckerSequenceMisspelt",
                        InFirst("packages", Setting("preRequisites", QJsonObject{{"custom", QJsonArray{QJsonObject{
                                                                         {"executeAtSequence", QJsonArray{"before-installation"}}}}}})),
                        "packages[0].preRequisites.custom[0].executeAtSequence[0]",
                        {"Unknown PreRequisite Sequence!", "found a string \"before-installation\"",
                         "allowed: after-component-selection, after-loading, before-install"}},
        LoaderErrorCase{"DependencyRangeWithAnOperator",
                        InFirst("packages", Setting("dependencies", QJsonArray{QJsonObject{
                                                                        {"id", "example.notes.base"},
                                                                        {"version", ">=1.0"},
                                                                        {"type", "required"}}})),
                        "packages[0].dependencies[0].version",
                        {"Incorrect version range format", "found a string \">=1.0\"",
                         "allowed: a version range: [1.0,) for 1.0 or later"}},
        LoaderErrorCase{"HostArchitectureInCapitals",
                        InFirst("packages", Setting("installCondition",
                                                    QJsonObject{{"supportedHostArchitecture", QJsonArray{"X64"}}})),
                        "packages[0].installCondition.supportedHostArchitecture[0]",
                        {"Unknown Host Architecture!", "found a string \"X64\"", "allowed: x64, x86"}},
        LoaderErrorCase{"InstallDirForLinuxAsText",
                        InFirst("packages", Setting("installDir", QJsonObject{{"linux", "/opt/notes"}})),
                        "packages[0].installDir.linux",
                        {"is not object", "found a string \"/opt/notes\""}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
