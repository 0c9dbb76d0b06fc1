/*
 * Pins the tables that map manifest texts to enumeration values, together with the two ways of
 * reading them. Each TableCase pairs a table with its strict converter, the full list of expected
 * entries and texts to be refused, and CheckTable runs them all through the same checks. Strict
 * conversion wants the exact text, while ManifestLoader::SetValue ignores letter case and lets the
 * list of required keys decide whether an unknown text is dropped or refused. Manifest types have
 * a converter with its own error text and are tested separately at the end.
 */
#include "manifestloader/manifest_loader.h"

#include "core/json/json_value_base.h"
#include "datamodel/enum_texts.h"
#include "tests/manifestloader/loader_test_support.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;

// An owner with one enumeration field, for the table form of SetValue.
template <class Enum> struct EnumField {
    void Set(const Enum& given) { value = given; }
    // No table holds -1, so a field that still has it was never set. The braces compile only for
    // an enumeration with a fixed underlying type that can represent -1; an unsigned one would
    // break the build here.
    Enum value{-1};
};

// What a table must hold and how it must be read.
template <class Enum> struct TableCase {
    const char* name;
    // Held by reference, so the table must outlive the case; the ones passed below are members of
    // the loader or belong to the data model.
    const QHash<QString, Enum>& table;
    Enum (*strict)(const JsonValueBase&);
    // Expected texts with their numeric values. An initializer_list does not own its elements, and
    // here they last only for the call expression they are written in, so a TableCase must not be
    // kept beyond that call.
    std::initializer_list<std::pair<const char*, int>> entries;
    // The strict form's failure: a ManifestSchemaException text, or empty
    // for the core's enum-conversion CoreException.
    QString unknown;
    // Texts that only look right: the strict form refuses them all.
    QStringList rejected;
};

// First compares the table with the expected entries, then reads each known text strictly and
// leniently, then does the same with texts that should fail, and finally tries values that are not
// strings.
template <class Enum> void CheckTable(const TableCase<Enum>& given)
{
    SCOPED_TRACE(given.name);
    // Together with the contains() check in the loop this proves equality: with distinct expected
    // texts, an extra entry in the table changes the size and a missing one fails the lookup.
    EXPECT_EQ(given.table.size(), qsizetype(given.entries.size()));
    // Builds the expected failure for one text. The ManifestSchemaException reason is fixed per
    // table, while the CoreException reason quotes the offending text, so "Installed" must appear
    // in it unchanged.
    const auto strictFailure = [&](const QString& text) {
        return given.unknown.isEmpty()
                   ? Thrown<Core::CoreException>(
                         QString("'%1' is unknown enum type name. Conversion to string is failed.").arg(text))
                   : Thrown<ManifestSchemaException>(given.unknown);
    };
    for (const auto& [text, value] : given.entries) {
        SCOPED_TRACE(text);
        // QHash::value() returns a default value for an absent key, which would pass for an entry
        // numbered 0, so presence is established first. A failed ASSERT leaves only this
        // CheckTable call; the other tables are still checked.
        ASSERT_TRUE(given.table.contains(text));
        EXPECT_EQ(int(given.table.value(text)), value);

        // Strict: exact text, read from an array element and by key.
        const Json json(QString(R"({"k": "%1", "list": ["%1", "%2"]})").arg(text, QString(text).toUpper()));
        const JsonValueBase list = json.Object().At("list");
        EXPECT_EQ(int(given.strict(list.At(0ul))), value);
        EXPECT_EQ(int(given.strict(json.Object().At("k"))), value);
        // Texts without letters, such as "2019", equal their upper-case form and would be
        // accepted, so the refusal is expected only where the two differ.
        if (QString(text) != QString(text).toUpper()) {
            EXPECT_EQ(Attempt([&] { given.strict(list.At(1ul)); }), strictFailure(QString(text).toUpper()));
        }

        // Lenient: any letter case, through the binders.
        EnumField<Enum> field;
        // The last argument lists the required keys. The value is given in upper case, for
        // instance "OPTIONAL-REMOVE", which must still arrive as 0.
        ManifestLoader::SetValue("k", &field, Json(QString(R"({"k": "%1"})").arg(QString(text).toUpper())).Object(),
                                 &EnumField<Enum>::Set, given.table, {"k"});
        EXPECT_EQ(int(field.value), value);
    }

    // The empty text and an arbitrary word are tried against each table besides its own near
    // misses.
    for (const QString& text : given.rejected + QStringList{"", "nonsense"}) {
        SCOPED_TRACE(text.toStdString());
        const Json json(QString(R"({"k": "%1"})").arg(text));
        EXPECT_EQ(Attempt([&] { given.strict(json.Object().At("k")); }), strictFailure(text));

        // Leniently a text in another letter case is taken; any other is
        // dropped under an optional key and refused under a required one.
        EnumField<Enum> field;
        ManifestLoader::SetValue("k", &field, json.Object(), &EnumField<Enum>::Set, given.table, {});
        // The expected texts are lower case, so this lookup predicts whether the lenient reading
        // succeeds. "Ubuntu" becomes "ubuntu" and is stored as 8; "mac os" is still unknown after
        // lowering and goes on to the checks below.
        if (given.table.contains(text.toLower())) {
            EXPECT_EQ(field.value, given.table.value(text.toLower()));
            continue;
        }
        // With no required keys, an unknown text throws nothing and leaves the field as it was.
        EXPECT_EQ(int(field.value), -1);
        // The same text now throws because "k" is among the required keys. It stands second in the
        // list, so the search has to go past the first name, and the absent "other" raises no
        // complaint of its own.
        EXPECT_EQ(Attempt([&] {
                      ManifestLoader::SetValue("k", &field, json.Object(), &EnumField<Enum>::Set, given.table,
                                               {"other", "k"});
                  }),
                  Thrown<ManifestSchemaException>(NotAllowed("k")));
    }

    // A wrong JSON type is reported before the table matters, so the failure is the same for all
    // tables. The array element has no key, which leaves the name in its message empty.
    const Json wrongType(R"({"k": 1, "list": [null]})");
    EXPECT_EQ(Attempt([&] { given.strict(wrongType.Object().At("k")); }),
              Thrown<LogicErrorException>("JSON value 'k' is not string"));
    EXPECT_EQ(Attempt([&] { given.strict(wrongType.Object().At("list").At(0ul)); }),
              Thrown<LogicErrorException>("JSON value '' is not string"));
}

// The numbers fix the values of the enumerators, so reordering an enumeration fails here even if
// its table still names the right enumerators.
TEST(EnumerationTablesTest, EveryTextConvertsStrictlyAndLeniently)
{
    using L = ManifestLoader;
    CheckTable<DataModel::OperatingSystem>({"operatingSystem",
                                            L::operatingSystem,
                                            &L::ConvertToEnumOS,
                                            {{"unknown", 0},
                                             {"macos", 1},
                                             {"windowsclient", 2},
                                             {"windowsserver", 3},
                                             {"centos", 4},
                                             {"debian", 5},
                                             {"fedora", 6},
                                             {"redhat", 7},
                                             {"ubuntu", 8},
                                             {"sles", 9},
                                             {"vantalinux", 10},
                                             {"amazonlinux", 11},
                                             {"kalilinux", 12},
                                             {"rockylinux", 13}},
                                            "Unknown OS!",
                                            {"macOS", "mac os", "windows", "Ubuntu"}});
    CheckTable<DataModel::IDE>({"ide",
                                L::ide,
                                &L::ConvertToEnumIDE,
                                {{"unknown", 0},
                                 {"eclipse", 1},
                                 {"vs2010", 2},
                                 {"vs2013", 3},
                                 {"vs2015", 4},
                                 {"vs2017", 5},
                                 {"vs2019", 6},
                                 {"vs2022", 7}},
                                "Unknown IDE!",
                                {"xcode", "visualstudio2019", "Eclipse"}});
    // Fills the same enumeration as the table before it, from bare years: "2019" and "vs2019" both
    // mean 6. The two spellings are not interchangeable, and " 2019" shows that blanks are not
    // trimmed. Numbering starts at 2 because "unknown" and "eclipse" have no year.
    CheckTable<DataModel::IDE>({"visualStudio",
                                L::visualStudio,
                                &L::ConvertToEnumIDEVisualStudio,
                                {{"2010", 2}, {"2013", 3}, {"2015", 4}, {"2017", 5}, {"2019", 6}, {"2022", 7}},
                                "Unknown VisualStudio!",
                                {"vs2019", "2012", " 2019"}});
    CheckTable<Core::ChecksumAlgorithm>({"checksumAlgorithm",
                                         L::checksumAlgorithm,
                                         &L::ConvertToEnumChecksumAlgorithm,
                                         {{"sha256", 0}, {"sha384", 1}, {"sha512", 2}},
                                         "Unknown Checksum Algorithm!",
                                         {"sha1", "md5", "SHA-256"}});
    CheckTable<DataModel::CoexistenceAction>({"coexistenceAction",
                                              L::coexistenceAction,
                                              &L::ConvertToEnumCoexistenceAction,
                                              {{"optional-remove", 0}, {"remove", 1}},
                                              "Unknown Coexistence Action!",
                                              {"optionalremove", "keep"}});
    // Starts at 1, and the value 0 has no text. "none", "download" and "update" are refused in
    // both readings, while "Install" fails only the strict one.
    CheckTable<Core::InstallMode>({"installMode",
                                   L::installMode,
                                   &L::ConvertToEnumInstallMode,
                                   {{"install", 1}, {"modify", 2}, {"repair", 3}, {"remove", 4}},
                                   "Unknown Install Mode!",
                                   {"none", "download", "consoleWriter", "update", "Install"}});
    CheckTable<DataModel::PreRequisiteType>(
        {"preRequisiteType",
         L::preRequisiteType,
         &L::ConvertToEnumPreRequestType,
         {{"critical", 0}, {"critical-retry", 1}, {"warning", 2}, {"warning-retry", 3}},
         "Unknown PreRequisite Type!",
         {"criticalretry", "error"}});
    // Case may vary in the lenient reading but the hyphens may not: "After-Loading" is taken as 0,
    // "after loading" is dropped.
    CheckTable<DataModel::PreRequisiteSequence>(
        {"preRequisiteSequence",
         L::preRequisiteSequence,
         &L::ConvertToEnumPreRequisiteSequence,
         {{"after-loading", 0}, {"after-component-selection", 1}, {"before-install", 2}},
         "Unknown PreRequisite Sequence!",
         {"After-Loading", "after loading"}});
    CheckTable<DataModel::ReleaseType>({"releaseType",
                                        L::releaseType,
                                        &L::ConvertToEnumReleaseType,
                                        {{"alpha", 0}, {"beta", 1}, {"gold", 2}, {"prerelease", 3}, {"nda", 4}},
                                        "Unknown Release Type!",
                                        {"Gold", "release", "pre-release"}});
    // Only the two exact names count; common synonyms such as "amd64" and "x86_64" are not mapped
    // to x64.
    CheckTable<DataModel::HostArchitecture>({"hostArchitecture",
                                             L::hostArchitecture,
                                             &L::ConvertToEnumArchitecture,
                                             {{"x86", 0}, {"x64", 1}},
                                             "Unknown Host Architecture!",
                                             {"X64", "amd64", "x86_64", "arm64"}});
    CheckTable<DataModel::DependencyType>({"dependencyType",
                                           L::dependencyType,
                                           &L::ConvertToEnumDependencyType,
                                           {{"recommended", 0}, {"required", 1}, {"optional", 2}},
                                           "Unknown Dependency Type!",
                                           {"Required", "mandatory"}});
    CheckTable<DataModel::ExecutionType>(
        {"executionType",
         L::executionType,
         &L::ConvertToEnumExecutionType,
         {{"pre-install", 0}, {"post-install", 1}, {"pre-remove", 2}, {"post-remove", 3}},
         "Unknown Execution Type!",
         {"preinstall", "Post-Install"}});
    // The empty reason selects the CoreException branch in CheckTable. This table and the next one
    // come from the data model and not from ManifestLoader.
    CheckTable<DataModel::InstallationState>({"installationStateMap",
                                              DataModel::installationStateMap,
                                              &L::ConvertToEnumInstallationState,
                                              {{"installed", 0}, {"notinstalled", 1}},
                                              {},
                                              {"Installed", "not-installed"}});
    CheckTable<DataModel::EclipsePluginTarget>({"eclipsePluginTargetMap",
                                                DataModel::eclipsePluginTargetMap,
                                                &L::ConvertToEnumEclipsePluginTarget,
                                                {{"custom", 0}, {"embedded", 1}},
                                                {},
                                                {"Embedded", "bundled"}});
}

TEST(EnumerationTablesTest, ManifestTypesConvertExactly)
{
    // The second list element differs from the first only in letter case, which is enough for the
    // strict converter to refuse it.
    const Json json(R"({"type": "sessionmanifest", "list": ["filelistmanifest", "FileListManifest"]})");
    EXPECT_EQ(ManifestLoader::GetManifestType(json.Object()), DataModel::ManifestType::sessionmanifest);
    const JsonValueBase list = json.Object().At("list");
    EXPECT_EQ(ManifestLoader::ConvertToEnumManifestType(list.At(0ul)), DataModel::ManifestType::filelistmanifest);
    EXPECT_EQ(Attempt([&] { ManifestLoader::ConvertToEnumManifestType(list.At(1ul)); }),
              Thrown<Core::CoreException>(
                  "'FileListManifest' is unknown manifest type name. Conversion to manifest type is failed."));

    // Neither another key holding a valid type name nor an id makes up for the missing `type`.
    const Json untyped(R"({"id": "a", "kind": "installer"})");
    EXPECT_EQ(Attempt([&] { ManifestLoader::GetManifestType(untyped.Object()); }),
              Thrown<ManifestSchemaException>(MissingField("type")));
    // A number is not looked up as an enumerator value; it fails as a value that is not a string.
    const Json numeric(R"({"type": 3})");
    EXPECT_EQ(Attempt([&] { ManifestLoader::GetManifestType(numeric.Object()); }),
              Thrown<LogicErrorException>("JSON value 'type' is not string"));
}

} // namespace
