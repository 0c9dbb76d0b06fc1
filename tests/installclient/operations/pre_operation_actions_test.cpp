// The extra back-end properties that the pre-actions collect for a component.
#include "installclient/operations/pre_operation_actions.h"

#include "datamodel/package/arp.h"
#include "tests/installclient/operations/action_node.h"

#include <gtest/gtest.h>

namespace pre_operation_actions_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using ZolvaInstaller::InstallClient::Operations::IPreOperationAction;
using ZolvaInstaller::InstallClient::Operations::PreInstallAction;
using ZolvaInstaller::InstallClient::Operations::PreRemoveAction;
using ZolvaInstaller::InstallClient::Operations::PreRepairAction;

namespace {

using Properties = QHash<QString, QString>;

// What the component's manifest integrates.
struct Integrates {
    // The flags stand in the order in which kEverything lists its values, so a flag moved or put
    // in between changes what that constant means.
    bool visualStudio = false;
    bool buildTools = false;
    bool eclipse = false;
    bool xcode = false;
    bool arp = false;
};

// Adds the integrations to the base from ActionManifest. The three IDE parts are set in every case
// and are merely empty when their flag is off, while the ARP part is set only on its flag. An
// action therefore has to judge an IDE by its lists, not by whether the part is there.
std::shared_ptr<DataModel::UnifiedPackageManifest> ManifestThatIntegrates(const Integrates& integrates)
{
    auto manifest = ActionManifest();
    DataModel::VisualStudio visualStudio;
    if (integrates.visualStudio) {
        visualStudio.PushBackSupportedVersion("2019");
    }
    // Visual Studio and its build tools share one object. With buildTools alone it holds a build
    // tools version and no supported IDE version, which lets a case tell the two kinds of NEED_
    // variables apart.
    if (integrates.buildTools) {
        visualStudio.PushBackSupportedBuildToolsVersion("2022");
    }
    DataModel::Eclipse eclipse;
    if (integrates.eclipse) {
        // A default package is enough here, since it makes the package list non-empty.
        eclipse.PushBackPackage(DataModel::EclipsePackage());
    }
    DataModel::Xcode xcode;
    if (integrates.xcode) {
        xcode.PushBackSupportedVersion("[14.0,)");
    }
    DataModel::IDEIntegration ide;
    ide.SetVSIDE(visualStudio);
    ide.SetEclipseIDE(eclipse);
    ide.SetXcodeIDE(xcode);
    manifest->SetIDEIntegration(ide);
    if (integrates.arp) {
        DataModel::ARP arp;
        arp.SetId("prod.arp");
        manifest->SetARP(arp);
    }
    return manifest;
}

enum class Kind { Install, Repair, Remove };

// The node stays the caller's and has to outlive the action. It may be null, which the last test
// of the file relies on.
std::unique_ptr<IPreOperationAction> NewAction(Kind kind, ActionNode* node)
{
    switch (kind) {
    case Kind::Install:
        return std::make_unique<PreInstallAction>(node);
    case Kind::Repair:
        return std::make_unique<PreRepairAction>(node);
    case Kind::Remove:
        // Remove leaves the switch for the return below it, so the function returns an action on
        // every path.
        break;
    }
    return std::make_unique<PreRemoveAction>(node);
}

// One run of an action: `integrates` shapes the manifest, `variables` go to the node, and
// `expected` is the whole resulting table, so one property too many fails a case just as a missing
// one does.
struct PropertyCase {
    const char* name;
    Kind kind;
    Integrates integrates;
    QMap<QString, QString> variables;
    Properties expected;
};

// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const PropertyCase& c, std::ostream* os)
{
    *os << c.name;
}

const QMap<QString, QString> kCacheRoot{{"InstallerCacheRootPath", "/cache/installer"}};

// Works on its own copy of the map. Should a case bring its own InstallerCacheRootPath, the value
// from kCacheRoot replaces it.
QMap<QString, QString> WithCacheRoot(QMap<QString, QString> variables)
{
    variables.insert(kCacheRoot);
    return variables;
}

Properties CacheRootAnd(Properties properties)
{
    // This has to be the same path as in kCacheRoot, because the actions are expected to hand the
    // variable on unchanged.
    properties.insert("InstallerCacheRootPath", "/cache/installer");
    return properties;
}

class PreOperationActionTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PreOperationActionTest, PropertiesReplaceTheTableAndFollowTheManifestAndTheVariables)
{
    const PropertyCase& c = GetParam();
    std::unique_ptr<ActionNode> node = NewActionNode(ManifestThatIntegrates(c.integrates), c.variables);
    // No case expects the stale entry, so an action that adds to the table without emptying it
    // first fails every case.
    Properties properties{{"Stale", "from an earlier run"}};

    NewAction(c.kind, node.get())->RetreiveProperties(properties);

    EXPECT_EQ(properties, c.expected);
}

const Integrates kNothing{};
// The values follow the field order of Integrates. A flag added to the struct would stay false
// here until it gets a value of its own.
const Integrates kEverything{true, true, true, true, true};

// A NEED_ variable passes only as exactly "1": with "true" for 2017, "1" for 2019 and "01" for
// 2022, just 2019 comes through. The manifest decides on the kind, not on the year: it lists build
// tools 2022, yet the 2017 variable passes. Eclipse and Xcode sources match in any case of
// letters; on install "none" or an unset EclipseSource withholds EclipsePath, while on removal the
// paths pass whatever the source says. A property that is due but has no variable is passed empty,
// as InstallerFilePath beside ArpSize "123".
INSTANTIATE_TEST_SUITE_P(
    Cases, PreOperationActionTest,
    ::testing::Values(
        PropertyCase{"NothingIntegratedGivesOnlyTheCacheRoot", Kind::Install, kNothing,
                     WithCacheRoot({{"NEED_VS2019_INTEGRATION", "1"}, {"EclipseSource", "custom"}}),
                     CacheRootAnd({})},
        PropertyCase{"CacheRootWithoutValueIsEmpty", Kind::Install, kNothing, {}, {{"InstallerCacheRootPath", ""}}},
        PropertyCase{"VisualStudioOnlyForExactlyOne", Kind::Install, Integrates{.visualStudio = true},
                     WithCacheRoot({{"NEED_VS2017_INTEGRATION", "true"},
                                    {"NEED_VS2019_INTEGRATION", "1"},
                                    {"NEED_VS2022_INTEGRATION", "01"},
                                    {"NEED_VS2022_BuildTools_INTEGRATION", "1"}}),
                     CacheRootAnd({{"NEED_VS2019_INTEGRATION", "1"}})},
        PropertyCase{"BuildToolsOnlyWhenTheManifestListsThem", Kind::Repair, Integrates{.buildTools = true},
                     WithCacheRoot({{"NEED_VS2017_BuildTools_INTEGRATION", "1"},
                                    {"NEED_VS2019_BuildTools_INTEGRATION", "0"},
                                    {"NEED_VS2019_INTEGRATION", "1"}}),
                     CacheRootAnd({{"NEED_VS2017_BuildTools_INTEGRATION", "1"}})},
        PropertyCase{"EclipseEmbeddedInAnyCase", Kind::Install, Integrates{.eclipse = true},
                     WithCacheRoot({{"EclipseSource", "Embedded"}, {"EclipsePath", "/opt/eclipse"}}),
                     CacheRootAnd({{"EclipsePath", "/opt/eclipse"}})},
        PropertyCase{"EclipseCustomWithoutPathPassesItEmpty", Kind::Install, Integrates{.eclipse = true},
                     WithCacheRoot({{"EclipseSource", "CUSTOM"}}), CacheRootAnd({{"EclipsePath", ""}})},
        PropertyCase{"EclipseNone", Kind::Install, Integrates{.eclipse = true},
                     WithCacheRoot({{"EclipseSource", "none"}, {"EclipsePath", "/opt/eclipse"}}), CacheRootAnd({})},
        PropertyCase{"EclipseSourceNotSet", Kind::Install, Integrates{.eclipse = true},
                     WithCacheRoot({{"EclipsePath", "/opt/eclipse"}}), CacheRootAnd({})},
        PropertyCase{"XcodeCustomInCapitals", Kind::Install, Integrates{.xcode = true},
                     WithCacheRoot({{"XcodeSource", "CUSTOM"}, {"XcodeVersion", "15.1"}}),
                     CacheRootAnd({{"XcodeVersion", "15.1"}})},
        PropertyCase{"XcodeOtherSource", Kind::Install, Integrates{.xcode = true},
                     WithCacheRoot({{"XcodeSource", "embedded"}, {"XcodeVersion", "15.1"}}), CacheRootAnd({})},
        PropertyCase{"AddRemoveProgramsData", Kind::Install, Integrates{.arp = true},
                     WithCacheRoot({{"ArpSize", "123"}}),
                     CacheRootAnd({{"ArpSize", "123"}, {"InstallerFilePath", ""}})},
        PropertyCase{"RemovalPassesIdeLocationsWhateverTheChoiceButNoVisualStudio", Kind::Remove, kEverything,
                     WithCacheRoot({{"NEED_VS2019_INTEGRATION", "1"},
                                    {"EclipseSource", "none"},
                                    {"EclipsePath", "/opt/eclipse"},
                                    {"XcodeSource", "embedded"},
                                    {"XcodeVersion", "15.1"},
                                    {"ArpSize", "7"},
                                    {"InstallerFilePath", "/i"}}),
                     CacheRootAnd({{"EclipsePath", "/opt/eclipse"},
                                   {"XcodeVersion", "15.1"},
                                   {"ArpSize", "7"},
                                   {"InstallerFilePath", "/i"}})},
        PropertyCase{"RemovalOfAComponentWithoutIntegration", Kind::Remove, kNothing,
                     WithCacheRoot({{"EclipsePath", "/opt/eclipse"}}), CacheRootAnd({})}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

TEST(PreOperationActionWithoutSources, NoNodeOrAnUnloadableManifestLeavesTheTableEmpty)
{
    auto manifest = ActionManifest();
    auto source = std::make_unique<InMemoryManifestSource>(manifest);
    // The failure has to be set before the source is moved into the node, as the local pointer is
    // empty afterwards.
    source->failure = "cannot be read";
    ActionNode unloadable(std::move(source), nullptr, InstallClient::SignedFileSize());
    // A readable manifest would bring at least this path into the table, as the cases above show.
    // With the variable set, an empty result can only come from the failed load and not from a
    // lack of values.
    unloadable.metaVariables->SetVariable("InstallerCacheRootPath", "/cache/installer");

    for (Kind kind : {Kind::Install, Kind::Remove}) {
        // The cast gives both list elements the same type; a bare nullptr beside &unloadable would
        // leave the loop's list without a type to deduce. With two kinds and two nodes the body
        // runs four times.
        for (ActionNode* node : {static_cast<ActionNode*>(nullptr), &unloadable}) {
            // A fresh table with a stale entry for each pass, so that every combination has to do
            // the emptying itself.
            Properties properties{{"Stale", "x"}};
            NewAction(kind, node)->RetreiveProperties(properties);
            EXPECT_TRUE(properties.isEmpty()) << properties.keys().join(',').toStdString();
        }
    }
}

} // namespace

}  // namespace pre_operation_actions_test
