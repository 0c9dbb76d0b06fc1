/*
 * Checks how the manifest loader turns JSON objects into installation directories, download
 * directories and pairs of per-machine and per-user texts. For the two directory records, a table
 * row supplies the JSON and the expected outcome; the converted record is flattened into a map
 * from JSON key to text and compared with the row's map as a whole. The same map then tells what
 * the record should give as the running system's path. The text pair needs no map: its test loops
 * over a small table of its own and compares both texts directly.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/directories/download_directory.h"
#include "datamodel/directories/installation_directory.h"
#include "datamodel/directories/role_dependent_data.h"
#include "tests/manifestloader/loader_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using Fields = QMap<QString, QString>;

// "per machine|per user", blank when both are empty.
QString Describe(const DataModel::RoleDependentData<QString>& texts)
{
    // Without this early return two empty texts would become "|", which Filled would keep, and
    // rows would have to list systems that their JSON leaves out.
    if (texts.GetPerMachine().isEmpty() && texts.GetPerUser().isEmpty()) {
        return {};
    }
    // The bar stays when one side is empty and so shows which side was set: a lone per-user
    // "~/Zolva" gives "|~/Zolva", a lone per-machine path gives the path followed by a bar.
    return texts.GetPerMachine() + "|" + texts.GetPerUser();
}

// The non-empty fields, under the JSON keys that feed them.
Fields Filled(const Fields& all)
{
    // Two maps are equal only when their keys and values all match. Dropping blanks lets a row
    // list just what it expects, while a field filled by mistake still shows up as an extra key.
    // The price is that an empty text and an absent one look the same.
    Fields filled;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value().isEmpty()) {
            filled.insert(it.key(), it.value());
        }
    }
    return filled;
}

Fields Describe(const DataModel::InstallationDirectory& directory)
{
    // A false flag becomes blank and is dropped, so "fixed" can only appear as "true".
    // Restrictions get dotted keys such as "mac.notAllowedSymbols" because the inner JSON key is
    // the same for the three systems; the test builds these names from the system's name.
    return Filled({
        {"id", directory.GetId()},
        {"linux", Describe(directory.GetLinuxPath())},
        {"windows", Describe(directory.GetWindowsPath())},
        {"mac", Describe(directory.GetMacPath())},
        {"fixed", directory.GetFixed() ? "true" : ""},
        {"linux.notAllowedSymbols", directory.GetLinuxPathRestrictions()},
        {"mac.notAllowedSymbols", directory.GetMacPathRestrictions()},
        {"windows.notAllowedSymbols", directory.GetWindowsPathRestrictions()},
    });
}

Fields Describe(const DataModel::DownloadDirectory& directory)
{
    // The path keys are the same as for an installation directory, which lets both tests share one
    // row type.
    return Filled({
        {"linux", Describe(directory.GetLinuxPath())},
        {"windows", Describe(directory.GetWindowsPath())},
        {"mac", Describe(directory.GetMacPath())},
    });
}

// One table row for either directory test. The defaults let a successful row omit its outcome, and
// a row without fields expects a record that describes as blank. Rows use designated initializers,
// so they must name these members in the order declared here.
struct DirectoryCase {
    const char* name;
    const char* json;
    Outcome outcome = Nothing();
    Fields fields = {};
};

class JsonObjectToInstallationDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(JsonObjectToInstallationDirectoryTest, Converts)
{
    const DirectoryCase& c = GetParam();
    const auto directory = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToInstallationDirectory);
    // A row that expects an exception has no record to look at, and the dereferences below rely on
    // this exit.
    if (!directory) {
        return;
    }
    EXPECT_EQ(Describe(*directory), c.fields);
    // The running system's entries are Linux's where the record has them,
    // macOS's otherwise.
    const bool linux = QString(c.json).contains(R"("linux")");
    // The key is searched for as quoted text anywhere in the JSON, so "linux": {} counts as an
    // entry although it holds nothing. A new row that used "linux" as a value would be counted as
    // well.
    EXPECT_EQ(directory->HasLinuxEntry(), linux);
    const QString system = linux ? "linux" : "mac";
    // value() gives an empty text for a key the row doesn't list, which equals a blank
    // description. In RestrictionsWithoutPaths the empty linux object makes the system "linux", so
    // path and restrictions must both be blank; the "#%" of mac must not step in.
    EXPECT_EQ(Describe(directory->GetPath()), c.fields.value(system));
    EXPECT_EQ(directory->GetPathRestrictions(), c.fields.value(system + ".notAllowedSymbols"));
}

// Paths are expected exactly as written, with bracketed names and "~" left unexpanded. The doubled
// backslashes in the raw strings are JSON escapes and those in the expected texts are C++ escapes;
// both stand for one backslash. A wrong type is refused with the name of the innermost key, and an
// id that is present but empty is refused while a missing one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToInstallationDirectoryTest,
    ::testing::Values(DirectoryCase{.name = "EmptyObject", .json = "{}"},
                      DirectoryCase{.name = "EveryKey",
                                    .json = R"({"id": "zolva.studio.dir", "fixed": true,
                        "linux": {"perMachine": "/opt/zolva", "perUser": "[Home]/zolva", "notAllowedSymbols": ":"},
                        "windows": {"perMachine": "[ProgramFiles]\\Zolva", "perUser": "[LocalAppData]\\Zolva",
                                    "notAllowedSymbols": "<>|?*"},
                        "mac": {"perMachine": "/Applications/Zolva [Version]", "perUser": "~/Applications/Zolva",
                                "notAllowedSymbols": " ;"}})",
                                    .fields = {{"id", "zolva.studio.dir"},
                                               {"fixed", "true"},
                                               {"linux", "/opt/zolva|[Home]/zolva"},
                                               {"windows", "[ProgramFiles]\\Zolva|[LocalAppData]\\Zolva"},
                                               {"mac", "/Applications/Zolva [Version]|~/Applications/Zolva"},
                                               {"linux.notAllowedSymbols", ":"},
                                               {"mac.notAllowedSymbols", " ;"},
                                               {"windows.notAllowedSymbols", "<>|?*"}}},
                      DirectoryCase{.name = "OnlyThePerUserPath",
                                    .json = R"({"mac": {"perUser": "~/Zolva"}})",
                                    .fields = {{"mac", "|~/Zolva"}}},
                      DirectoryCase{.name = "OnlyLinux",
                                    .json = R"({"linux": {"perMachine": "/opt/zolva", "perUser": "~/zolva",
                                                          "notAllowedSymbols": ":"}})",
                                    .fields = {{"linux", "/opt/zolva|~/zolva"}, {"linux.notAllowedSymbols", ":"}}},
                      DirectoryCase{.name = "RestrictionsWithoutPaths",
                                    .json = R"({"mac": {"notAllowedSymbols": "#%"}, "linux": {}})",
                                    .fields = {{"mac.notAllowedSymbols", "#%"}}},
                      DirectoryCase{.name = "TopLevelRestrictionsAreIgnored",
                                    .json = R"({"notAllowedSymbols": "#", "perMachine": "/opt", "fixed": false})"},
                      DirectoryCase{.name = "EmptyId",
                                    .json = R"({"id": ""})",
                                    .outcome = Thrown<LogicErrorException>("Incorrect id format: ")},
                      DirectoryCase{.name = "IdWithASlash",
                                    .json = R"({"id": "zolva/dir"})",
                                    .outcome = Thrown<LogicErrorException>("Incorrect id format: zolva/dir")},
                      DirectoryCase{.name = "SystemAsAString",
                                    .json = R"({"linux": "/opt/zolva", "mac": {"perMachine": "/Applications"}})",
                                    .outcome = Thrown<LogicErrorException>("JSON value 'linux' is not object")},
                      DirectoryCase{.name = "FixedAsAString",
                                    .json = R"({"fixed": "yes"})",
                                    .outcome = Thrown<LogicErrorException>("JSON value 'fixed' is not bool")},
                      DirectoryCase{
                          .name = "RestrictionsAsAnArray",
                          .json = R"({"windows": {"notAllowedSymbols": ["<", ">"]}})",
                          .outcome = Thrown<LogicErrorException>("JSON value 'notAllowedSymbols' is not string")},
                      DirectoryCase{.name = "PathAsANumber",
                                    .json = R"({"mac": {"perMachine": 1}})",
                                    .outcome = Thrown<LogicErrorException>("JSON value 'perMachine' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

class JsonObjectToDownloadDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(JsonObjectToDownloadDirectoryTest, Converts)
{
    const DirectoryCase& c = GetParam();
    const auto directory = Converted(c.json, c.outcome, ManifestLoader::JsonObjectToDownloadDirectory);
    // As above, a failed conversion leaves nothing to describe.
    if (!directory) {
        return;
    }
    EXPECT_EQ(Describe(*directory), c.fields);
    const bool linux = QString(c.json).contains(R"("linux")");
    EXPECT_EQ(directory->HasLinuxEntry(), linux);
    // With only a mac entry the key is "mac", so OnlyMac expects "|~/Library/Caches/Zolva" from
    // GetPath as well as from the mac path.
    EXPECT_EQ(Describe(directory->GetPath()), c.fields.value(linux ? "linux" : "mac"));
}

// EverySystem carries "id", "fixed" and "notAllowedSymbols" to show that this converter passes
// over them. Its "fixed" is a string, which the installation converter would refuse as not bool.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonObjectToDownloadDirectoryTest,
    ::testing::Values(DirectoryCase{.name = "EmptyObject", .json = "{}"},
                      DirectoryCase{
                          .name = "EverySystem",
                          .json = R"({"linux": {"perMachine": "/var/cache/zolva", "perUser": "[Home]/.cache/zolva"},
                                  "windows": {"perMachine": "C:\\Zolva"},
                                  "mac": {"perMachine": "/Library/Caches/Zolva", "perUser": "~/Library/Caches/Zolva",
                                          "notAllowedSymbols": "#"},
                                  "id": "ignored", "fixed": "ignored too"})",
                          .fields = {{"linux", "/var/cache/zolva|[Home]/.cache/zolva"},
                                     {"windows", "C:\\Zolva|"},
                                     {"mac", "/Library/Caches/Zolva|~/Library/Caches/Zolva"}}},
                      DirectoryCase{.name = "OnlyMac",
                                    .json = R"({"mac": {"perUser": "~/Library/Caches/Zolva"}})",
                                    .fields = {{"mac", "|~/Library/Caches/Zolva"}}},
                      DirectoryCase{.name = "SystemAsAnArray",
                                    .json = R"({"mac": [{"perUser": "~"}]})",
                                    .outcome = Thrown<LogicErrorException>("JSON value 'mac' is not object")},
                      DirectoryCase{.name = "PathAsABoolean",
                                    .json = R"({"windows": {"perUser": false}})",
                                    .outcome = Thrown<LogicErrorException>("JSON value 'perUser' is not string")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoleDependentStringTest, BothTextsAreOptionalAndVerbatim)
{
    // The null row differs from the empty object: a missing key leaves its text blank, but a key
    // holding null is an error. The spaces and the "/../" show that texts are neither trimmed nor
    // normalized.
    const struct {
        const char* json;
        QString perMachine;
        QString perUser;
        Outcome outcome;
    } cases[] = {
        {"{}", "", "", Nothing()},
        {R"({"perMachine": " /Library/Zolva/ ", "perUser": "[Home]/../Zolva", "other": 1})", " /Library/Zolva/ ",
         "[Home]/../Zolva", Nothing()},
        {R"({"perUser": ""})", "", "", Nothing()},
        {R"({"perMachine": null})", "", "", Thrown<LogicErrorException>("JSON value 'perMachine' is not string")},
    };
    for (const auto& c : cases) {
        const Json json(c.json);
        // Declared inside the loop so that no text carries over from the previous row. When the
        // conversion throws, the assignment below doesn't happen and both texts keep their initial
        // blank state, which is what the null row expects.
        DataModel::RoleDependentData<QString> texts;
        EXPECT_EQ(Attempt([&] { texts = ManifestLoader::JsonObjectToRoleDependentString(json.Object()); }), c.outcome)
            << c.json;
        // These two checks have to follow the attempt above, which fills the pair through the
        // lambda's reference capture.
        EXPECT_EQ(texts.GetPerMachine(), c.perMachine) << c.json;
        EXPECT_EQ(texts.GetPerUser(), c.perUser) << c.json;
    }
}

} // namespace
