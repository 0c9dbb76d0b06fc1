/*
 * Checks the searcher, one object that can hold the criteria of many kinds of search, and how it
 * decides which kind applies. DetectSearcherType goes through the criteria in a fixed order and
 * takes the first one that is filled, whatever the order of the setter calls. A table of cases
 * applies small setter functions to a fresh searcher and compares the detected type. The remaining
 * tests cover refused texts, lists, emptied criteria and access through the base classes.
 */
#include "datamodel/searchers/searcher.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

#include <functional>
#include <memory>

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Has its braces and 38 characters, so mid(1, 36) gives the same GUID without braces for a refused
// case.
const QString guid = "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}";

// A criterion to set on a searcher.
using Criterion = std::function<void(Searcher&)>;

// This function and those after it each fill one criterion with a text that its setter accepts, so
// a case can be written as a plain list of them.
const Criterion fileName = [](Searcher& s) { s.SetFileName("[InstallDir]/bin/tool"); };
const Criterion customFile = [](Searcher& s) { s.SetCustomFileName("probe"); };
const Criterion registryKey = [](Searcher& s) { s.SetRegistryKey("HKLM\\Software"); };
const Criterion environment = [](Searcher& s) { s.SetEnvironmentVar("HOME"); };
// A component code is enough to make an MSI search, just as the product code in the next function
// is; the table uses both.
const Criterion msiComponent = [](Searcher& s) { s.PushBackMsiComponentCode(guid); };
const Criterion msiProduct = [](Searcher& s) { s.SetMsiProductCode(guid); };
const Criterion rpm = [](Searcher& s) { s.SetRpmName("libfoo"); };
const Criterion deb = [](Searcher& s) { s.SetDebName("libfoo"); };
const Criterion up = [](Searcher& s) { s.SetUpName("sample.component"); };
const Criterion graphUp = [](Searcher& s) { s.SetGraphUpName("sample.component"); };
// A default value makes a search of its own only when nothing else is filled; beside another
// criterion it leaves the type to that one.
const Criterion defaultValue = [](Searcher& s) { s.SetDefaultValue("42"); };

struct DetectCase {
    const char* name;
    // Applied from left to right. Each pair in the table names the losing criterion first, so a
    // searcher that went by the first call would fail.
    std::vector<Criterion> criteria;
    SearcherType type;
    friend void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }
};

class DetectSearcherTypeTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectSearcherTypeTest, FirstCriterionInTheFixedOrderDecides)
{
    Searcher searcher;
    for (const Criterion& set : GetParam().criteria) {
        set(searcher);
    }
    EXPECT_EQ(searcher.DetectSearcherType(), GetParam().type);
}

// Each pair compares two neighbours, and together they give the whole order: File, Custom,
// Registry, Environment, Msi, Rpm, Deb, Up, GraphUp, FixedValue, and Unknown when nothing is
// filled. A new type needs a pair with the one before it and the one after it, or its place in the
// order is not tested.
INSTANTIATE_TEST_SUITE_P(
    Criteria, DetectSearcherTypeTest,
    ::testing::Values(DetectCase{"Nothing", {}, SearcherType::Unknown},
                      DetectCase{"DefaultValueOnly", {defaultValue}, SearcherType::FixedValue},
                      DetectCase{"EnvironmentWithDefault", {defaultValue, environment}, SearcherType::Environment},
                      DetectCase{"FileBeforeCustom", {customFile, fileName}, SearcherType::File},
                      DetectCase{"CustomBeforeRegistry", {registryKey, customFile}, SearcherType::Custom},
                      DetectCase{"RegistryBeforeEnvironment", {environment, registryKey}, SearcherType::Registry},
                      DetectCase{"EnvironmentBeforeMsi", {msiProduct, environment}, SearcherType::Environment},
                      DetectCase{"MsiByComponentCodeOnly", {msiComponent}, SearcherType::Msi},
                      DetectCase{"MsiBeforeRpm", {rpm, msiProduct}, SearcherType::Msi},
                      DetectCase{"RpmBeforeDeb", {deb, rpm}, SearcherType::Rpm},
                      DetectCase{"DebBeforeUp", {up, deb}, SearcherType::Deb},
                      DetectCase{"UpBeforeGraphUp", {graphUp, up}, SearcherType::Up},
                      DetectCase{"GraphUpBeforeDefault", {defaultValue, graphUp}, SearcherType::GraphUp}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearcherTest, FreshDefinitionIsUnknownAndMatchesAnyVersion)
{
    const Searcher searcher;
    EXPECT_EQ(searcher.DetectSearcherType(), SearcherType::Unknown);
    EXPECT_TRUE(searcher.GetId().isEmpty());
    // The initializer list holds copies of the ranges, so one loop can check them all. A range
    // that was never set excludes no version.
    for (const auto& range : {searcher.GetFileVersion(), searcher.GetMsiProductVersion(), searcher.GetUpVersion(),
                              searcher.GetUpProductVersion(), searcher.GetGraphUpVersion(), searcher.GetDebVersion(),
                              searcher.GetRpmVersion()}) {
        EXPECT_TRUE(range.IsMatchAnyVersion());
    }
}

TEST(SearcherTest, ValidatedCriteria)
{
    // Each entry pairs one setter call with the exact message expected from it. The empty text is
    // refused for DEB, RPM and graph names, and the message then ends after the colon and the
    // space.
    const struct {
        Criterion set;
        QString reason;
    } refused[] = {
        {[](Searcher& s) { s.SetDebName("lib_foo"); }, "Incorrect DEB name format: lib_foo"},
        {[](Searcher& s) { s.SetDebName(""); }, "Incorrect DEB name format: "},
        {[](Searcher& s) { s.SetRpmName(""); }, "Incorrect RPM name format: "},
        {[](Searcher& s) { s.SetRpmName("lib foo"); }, "Incorrect RPM name format: lib foo"},
        {[](Searcher& s) { s.SetMsiProductCode(guid.mid(1, 36)); },
         "Incorrect MSI product code format: " + guid.mid(1, 36)},
        {[](Searcher& s) { s.SetMsiUpgradeCode("{}"); }, "Incorrect MSI upgrade code format: {}"},
        {[](Searcher& s) { s.PushBackMsiComponentCode("x"); }, "Incorrect MSI component code format: x"},
        {[](Searcher& s) { s.SetUpName("a b"); }, "Incorrect id format: a b"},
        {[](Searcher& s) { s.SetGraphUpName(""); }, "Incorrect id format: "},
        {[](Searcher& s) { s.SetFileVersion("[2.0,1.0]"); },
         "Invalid version range format, minimal version is greater than maximal version: [2.0,1.0]"},
    };
    for (const auto& c : refused) {
        // A new searcher for each case, so an Unknown type afterwards shows that the refused text
        // was not stored; otherwise it would have activated its kind of search.
        Searcher searcher;
        EXPECT_TRUE(ThrowsLogicError([&] { c.set(searcher); }, c.reason));
        EXPECT_EQ(searcher.DetectSearcherType(), SearcherType::Unknown) << c.reason.toStdString();
        // A file version does not take part in the detected type, so a refused range has to be
        // looked for separately.
        EXPECT_TRUE(searcher.GetFileVersion().IsMatchAnyVersion());
        EXPECT_TRUE(searcher.GetMsiComponentCodes().isEmpty());
    }

    Searcher searcher;
    // The two name formats differ in the underscore: it is allowed here, while "lib_foo" was
    // refused as a DEB name above. Both take dots, plus signs and hyphens.
    searcher.SetRpmName("lib_foo+1.x-y");
    searcher.SetDebName("lib.foo+1-y");
    searcher.SetUpName("{A}.b_c-d");
    // A product name is free text, unlike the name set just before it, which follows the id format
    // and refuses spaces.
    searcher.SetUpProductName("any text, spaces too");
    searcher.SetMsiProductCode(guid.toLower());
    EXPECT_EQ(searcher.GetRpmName(), "lib_foo+1.x-y");
    EXPECT_EQ(searcher.GetDebName(), "lib.foo+1-y");
    EXPECT_EQ(searcher.GetUpName(), "{A}.b_c-d");
    EXPECT_EQ(searcher.GetUpProductName(), "any text, spaces too");
    EXPECT_EQ(searcher.GetMsiProductCode(), guid.toLower());
}

TEST(SearcherTest, ListsKeepEveryEntryAndLanguagesAreNormalised)
{
    Searcher searcher;
    searcher.PushBackId("First");
    searcher.PushBackId("Second");
    // The third id repeats the first and is kept. GetId returns the first entry of the list, so
    // later ids do not change it.
    searcher.PushBackId("First");
    searcher.PushBackMsiComponentCode(guid);
    searcher.PushBackMsiComponentCode(guid);
    searcher.PushBackCustomParameter("-v");
    searcher.PushBackCustomParameter("-v");
    searcher.SetUpLanguage("de_DE");
    // An empty language becomes the neutral tag and does not stay empty, and the bare "fr" in the
    // next call gains its country.
    searcher.SetUpProductLanguage("");
    searcher.SetGraphUpLanguage("fr");
    // The four ranges use different notations: an open upper end, one exact version, no lower
    // limit and no upper limit. Each must read back in the form it was given.
    searcher.SetUpVersion("[1.0,2.0)");
    searcher.SetUpProductVersion("[3.0]");
    searcher.SetGraphUpVersion("(,5.0]");
    searcher.SetMsiProductVersion("[1.0,)");

    EXPECT_EQ(searcher.GetIds(), QStringList({"First", "Second", "First"}));
    EXPECT_EQ(searcher.GetId(), "First");
    EXPECT_EQ(searcher.GetMsiComponentCodes().size(), 2);
    EXPECT_EQ(searcher.GetCustomParameters(), QStringList({"-v", "-v"}));
    EXPECT_EQ(searcher.GetUpLanguage(), "de-de");
    EXPECT_EQ(searcher.GetUpProductLanguage(), "en-us");
    EXPECT_EQ(searcher.GetGraphUpLanguage(), "fr-fr");
    EXPECT_EQ(searcher.GetUpVersion().ToString(), "[1.0,2.0)");
    EXPECT_EQ(searcher.GetUpProductVersion().ToString(), "[3.0]");
    EXPECT_EQ(searcher.GetGraphUpVersion().ToString(), "(,5.0]");
    EXPECT_EQ(searcher.GetMsiProductVersion().ToString(), "[1.0,)");
}

TEST(SearcherTest, EmptiedCriterionNoLongerActivates)
{
    Searcher searcher;
    searcher.SetFileName("tool");
    searcher.SetRegistryKey("key");
    EXPECT_TRUE(searcher.IsFileSearcherActivated());
    // Detection looks at the present values and not at which setters were called, so emptying the
    // file name hands the decision to the registry key. This works for a file name because its
    // setter accepts an empty text; the DEB, RPM and graph names throw on one and cannot be
    // cleared this way.
    searcher.SetFileName("");
    EXPECT_FALSE(searcher.IsFileSearcherActivated());
    EXPECT_EQ(searcher.DetectSearcherType(), SearcherType::Registry);
}

TEST(SearcherTest, CarriedFieldsAndEveryBase)
{
    auto searcher = std::make_unique<Searcher>();
    // These fields are details carried along with a search. They are stored as given, and the
    // registry type stays a text.
    searcher->SetGlobal(true);
    searcher->SetRegistryValue("value");
    searcher->SetRegistryType("REG_SZ");
    searcher->SetRegistryData("data");
    searcher->SetMsiInstallPath("C:\\Program Files");
    searcher->SetCustomFunction("Find");
    searcher->SetCustomOutputFormat("json");
    searcher->PushBackCertificateFileName("cert.pem");
    EXPECT_TRUE(searcher->GetGlobal());
    EXPECT_EQ(searcher->GetRegistryValue(), "value");
    EXPECT_EQ(searcher->GetRegistryType(), "REG_SZ");
    EXPECT_EQ(searcher->GetRegistryData(), "data");
    EXPECT_EQ(searcher->GetMsiInstallPath(), "C:\\Program Files");
    EXPECT_EQ(searcher->GetCustomFunction(), "Find");
    EXPECT_EQ(searcher->GetCustomOutputFormat(), "json");

    // The package criteria are reachable through their own bases.
    DebSearcher& asDeb = *searcher;
    // The reference and the pointer name the same object, so a name set through the base activates
    // the searcher as seen from the whole.
    asDeb.SetDebName("libfoo");
    RpmSearcher& asRpm = *searcher;
    asRpm.SetRpmVersion("[1.0,)");
    EXPECT_TRUE(searcher->IsDebSearcherActivated());
    EXPECT_EQ(searcher->GetRpmVersion().ToString(), "[1.0,)");
    // Ownership moves to a pointer of another base and searcher becomes null, while asDeb and
    // asRpm still refer to the living object. It is later deleted through Certificate, which
    // requires a virtual destructor there.
    std::unique_ptr<Certificate> asCertificate = std::move(searcher);
    EXPECT_EQ(asCertificate->GetCertificateFileNames(), QStringList({"cert.pem"}));
}

} // namespace
