// The package's IDE choices: how the stored IDE data becomes package
// variables, how the setters validate, how the getters read the variables
// back, and what a later run finds in the written state manifest.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_notation.h"
#include "tests/support/ide_applications.h"
#include "tests/support/log_test_support.h"
#include "tests/support/recording_searcher.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::Version;
using DataModel::EclipsePluginTarget;
using DataModel::EclipseSource;
using DataModel::XCodeSource;
using MetaVariables::MetaVariablesManager;
using Testing::TempTree;

// Builds the expected message from the key in the same form as the setters' error text, with the
// value filled in for the first marker.
QString Translated(const char* key, const QString& value)
{
    return Core::UserVisibleStringsBase::Translate(key).arg(value);
}

// Data as the IDE integration data filter builds it: an embedded Eclipse
// whose path still names its component's folder, Xcode, and Visual Studio
// 2019 (selected) and 2022 (not) with the 2019 Build Tools.
IDEIntegrationData FullData()
{
    IDEIntegrationData data;
    // The bracketed variable stays as text in the data and is replaced only by
    // ResolveEmbeddedEclipsePath.
    data.SetEmbeddedEclipsePath("[InstallDir]/eclipse/eclipse");
    data.SetEclipseSelection(EclipseSource::embedded);
    data.PushBackEclipseVersionRange(Core::VersionRange("[4.0,5.0)"));
    data.PushBackEclipseSupportedTarget(EclipsePluginTarget::embedded);
    data.SetXcodePath("/Applications/Xcode.app");
    data.SetXcodeSelection(XCodeSource::custom);
    data.PushBackXcodeVersionRange(Core::VersionRange("[14.0,16.0)"));
    // The newer version is entered first, so that a list in ascending order later cannot simply
    // mirror the order of entry.
    data.SetVisualStudioVersionSelectedState(Version("2022"), false);
    data.SetVisualStudioVersionSelectedState(Version("2019"), true);
    data.SetVisualStudioVersionSelectedState(Version("2017"), true);
    // 2017 is selected and incomplete at once. The store must then give it no flag, although the
    // selection says true.
    data.PushBackVisualStudioVersionIncomplete(Version("2017"));
    data.SetVisualStudioBuildToolsVersionSelectedState(Version("2019"), true);
    return data;
}

// Most tests here share one package that never loads its content: the choices live in package
// variables, so the setters and getters work without a manifest. Only the state manifest test
// creates packages with real files.
class PackageIdeTest : public Testing::MainLogTest {
protected:
    // The own entry of a variable; null when the package has none.
    const MetaVariables::MetaVariableValue* Entry(const QString& name) const
    {
        // Looks only in the package's own table. A value set in a parent is therefore not seen
        // here, while the package's getters do find it. Use the returned pointer before the
        // variables are changed again.
        const auto& table = package.GetPackageVariables()->GetVariables();
        const auto found = table.constFind(name);
        return found == table.cend() ? nullptr : &found.value();
    }

    QString Text(const QString& name) const
    {
        const MetaVariables::MetaVariableValue* entry = Entry(name);
        // The marker separates a variable that is missing from one that exists with an empty text;
        // several tests depend on that difference.
        return entry ? entry->value.toString() : QString("<unset>");
    }

    // What the user-facing choices look like, for comparing before and after.
    QStringList Choices() const
    {
        QStringList texts;
        // The Visual Studio flags are not part of the comparison; it covers what the two path
        // setters could disturb.
        for (const char* name :
             {"EclipsePath", "EclipseUIPath", "EclipseSource", "XcodePath", "XcodeVersion", "XcodeSource"}) {
            texts << QString(name) + "=" + Text(name);
        }
        return texts;
    }

    QString EclipseLauncher(const QString& relative, QFileDevice::Permissions permissions)
    {
        return Testing::EclipseLauncher(tree, relative, permissions);
    }
    QString XcodeApplication(const QString& name, const QString& version)
    {
        return Testing::XcodeApplication(tree, name, version);
    }

    // Differs from the next constant only in the owner's execute permission, so a refusal can be
    // traced to that one bit.
    static constexpr QFileDevice::Permissions executable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions notExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Declared before the package because members are initialised in this order and the package's
    // initialiser uses it.
    std::shared_ptr<MetaVariablesManager> root = std::make_shared<MetaVariablesManager>();
    // The manifest path names no real file; creating the package does not depend on one.
    Package package{"/nonexistent/package.xml", root};
    TempTree tree;
};

TEST_F(PackageIdeTest, ANewPackageHasNoChoices)
{
    // Without variables the getters fall back to none, an empty text, an empty list or false.
    EXPECT_EQ(package.GetEclipseSource(), EclipseSource::none);
    EXPECT_TRUE(package.GetEclipsePath(false).isEmpty());
    EXPECT_TRUE(package.GetEclipsePath(true).isEmpty());
    EXPECT_TRUE(package.GetXcodePath().isEmpty());
    EXPECT_EQ(package.GetXcodeSource(), XCodeSource::none);
    EXPECT_TRUE(package.GetAvailableVisualStudioVersions().isEmpty());
    EXPECT_TRUE(package.GetAvailableVisualStudioBuildToolsVersions().isEmpty());
    EXPECT_FALSE(package.IsVisualStudioVersionSelected(Version("2019")));
    EXPECT_FALSE(package.IsEmbeddedEclipseAvailable());
    // Reading the choices above must not create settings either, or they would end up in a written
    // state manifest.
    EXPECT_TRUE(package.GetPackageVariables()->GetSettings().isEmpty());
}

// The store rewrites every choice from the data as a setting, removes the
// path the user typed and the flags of versions the data no longer lists,
// and leaves the Xcode version alone.
TEST_F(PackageIdeTest, StoringDataRewritesTheChoicesAndDropsStaleFlags)
{
    MetaVariablesManager& variables = *package.GetPackageVariables();
    // Set without the setting mark, as a typed path is; the store is expected to remove it.
    variables.SetVariable("EclipseUIPath", "/typed/eclipse");
    // The last argument marks the variable as a setting. The store does not touch this variable,
    // so the checks in the table below see exactly what is written here.
    variables.SetVariable("XcodeVersion", "15.2", {}, false, true);
    package.SetVisualStudioVersionSelected(Version("2017"), true);
    package.SetVisualStudioBuildToolsVersionSelected(Version("2022"), true);

    package.StoreIDEIntegrationData(FullData());

    struct Expected {
        const char* name;
        const char* value;
    };
    const QList<Expected> expected{
        {"EclipsePath", "[InstallDir]/eclipse/eclipse"},
        {"EclipseSource", "embedded"},
        {"XcodePath", "/Applications/Xcode.app"},
        {"XcodeSource", "custom"},
        {"XcodeVersion", "15.2"},
        {"NEED_VS2019_INTEGRATION", "1"},
        {"NEED_VS2022_INTEGRATION", "0"},
        {"NEED_VS2019_BuildTools_INTEGRATION", "1"},
    };
    // Besides its text, each entry must be a setting that is not updatable and has no searcher.
    // Being a setting is what carries a choice into the state manifest.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const MetaVariables::MetaVariableValue* entry = Entry(e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value.toString(), e.value);
        EXPECT_TRUE(entry->setting);
        EXPECT_FALSE(entry->updatable);
        EXPECT_EQ(entry->searcher, nullptr);
    }
    // Three reasons to be removed: the typed path belongs to the choice being replaced, 2017 is
    // incomplete in the data, and the data does not list Build Tools 2022. The last two were
    // switched on before the store.
    for (const char* gone : {"EclipseUIPath", "NEED_VS2017_INTEGRATION", "NEED_VS2022_BuildTools_INTEGRATION"}) {
        EXPECT_EQ(Entry(gone), nullptr) << gone;
    }

    EXPECT_EQ(package.GetEclipseSource(), EclipseSource::embedded);
    // With false the getter reads EclipsePath, with true the path as typed from EclipseUIPath. The
    // stored path still shows its variable unresolved.
    EXPECT_EQ(package.GetEclipsePath(false), "[InstallDir]/eclipse/eclipse");
    EXPECT_TRUE(package.GetEclipsePath(true).isEmpty());
    EXPECT_EQ(package.GetXcodePath(), "/Applications/Xcode.app");
    EXPECT_EQ(package.GetXcodeSource(), XCodeSource::custom);
    // In the order of the supported lists, whatever order the data keeps.
    EXPECT_EQ(package.GetAvailableVisualStudioVersions(), (QList<Version>{Version("2019"), Version("2022")}));
    EXPECT_TRUE(package.IsVisualStudioVersionSelected(Version("2019")));
    EXPECT_FALSE(package.IsVisualStudioVersionSelected(Version("2022")));
    // The data does mark 2017 as selected, but without a flag variable the answer is false.
    EXPECT_FALSE(package.IsVisualStudioVersionSelected(Version("2017")));
    EXPECT_EQ(package.GetAvailableVisualStudioBuildToolsVersions(), QList<Version>{Version("2019")});
    EXPECT_TRUE(package.IsVisualStudioBuildToolsVersionSelected(Version("2019")));
    EXPECT_FALSE(package.IsVisualStudioBuildToolsVersionSelected(Version("2022")));

    // What is possible comes from the stored copy.
    EXPECT_EQ(package.GetIncompleteVisualStudioVersions(), QList<Version>{Version("2017")});
    EXPECT_TRUE(package.GetDisabledVisualStudioVersions().isEmpty());
    EXPECT_EQ(package.GetSupportedEclipseVersions(), QList<Core::VersionRange>{Core::VersionRange("[4.0,5.0)")});
    EXPECT_EQ(package.GetSupportedEclipseTargets(), QList<EclipsePluginTarget>{EclipsePluginTarget::embedded});
    EXPECT_TRUE(package.IsEmbeddedEclipseAvailable());
    EXPECT_EQ(package.GetSupportedXcodeVersions(), QList<Core::VersionRange>{Core::VersionRange("[14.0,16.0)")});

    // Data without any IDE leaves nothing available and the sources at none.
    package.StoreIDEIntegrationData(IDEIntegrationData());
    // The flags written by the first store must go, because the new data lists no versions.
    EXPECT_TRUE(package.GetAvailableVisualStudioVersions().isEmpty());
    EXPECT_TRUE(package.GetAvailableVisualStudioBuildToolsVersions().isEmpty());
    EXPECT_FALSE(package.IsVisualStudioVersionSelected(Version("2019")));
    EXPECT_EQ(Text("EclipseSource"), "none");
    EXPECT_EQ(Text("XcodeSource"), "none");
    // The entry remains with an empty text. Had the store removed it, Text would return the
    // "<unset>" marker instead.
    EXPECT_EQ(Text("EclipsePath"), "");
    EXPECT_EQ(Text("XcodeVersion"), "15.2");
    EXPECT_FALSE(package.IsEmbeddedEclipseAvailable());
}

// A flag selects only with the text "1"; any value makes its version
// available, a flag without value does not. Flags and sources are read like
// every variable, the parents included.
TEST_F(PackageIdeTest, FlagsAndSourcesAreReadAsText)
{
    struct Case {
        QVariant value;
        // True sets the variable in the root manager instead of the package's own.
        bool inParent;
        bool available;
        bool selected;
    };
    // The value is compared as text: the number 1 becomes "1" and selects, while the boolean true
    // becomes "true" and does not. A leading blank is not trimmed. An empty text is still a value
    // and makes the version available; an invalid QVariant is none.
    const QList<Case> cases{
        {QVariant("1"), false, true, true},   {QVariant(1), false, true, true},
        {QVariant("0"), false, true, false},  {QVariant("true"), false, true, false},
        {QVariant(true), false, true, false}, {QVariant(" 1"), false, true, false},
        {QVariant(""), false, true, false},   {QVariant(), false, false, false},
        {QVariant("1"), true, true, true},
    };
    // The Build Tools follow the same rules under their own variable name, so the whole table is
    // run for both kinds.
    for (const bool buildTools : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value.toString().toStdString() + (c.value.isValid() ? "" : " <no value>") +
                         (c.inParent ? " in the parent" : "") + (buildTools ? " build tools" : ""));
            const QString name = buildTools ? "NEED_VS2022_BuildTools_INTEGRATION" : "NEED_VS2022_INTEGRATION";
            (c.inParent ? *root : *package.GetPackageVariables()).SetVariable(name, c.value);
            const QList<Version> available = buildTools ? package.GetAvailableVisualStudioBuildToolsVersions()
                                                        : package.GetAvailableVisualStudioVersions();
            const bool selected = buildTools ? package.IsVisualStudioBuildToolsVersionSelected(Version("2022"))
                                             : package.IsVisualStudioVersionSelected(Version("2022"));
            // No other flag is set in this test, so an available version is the single entry of
            // the list.
            EXPECT_EQ(available, c.available ? QList<Version>{Version("2022")} : QList<Version>{});
            EXPECT_EQ(selected, c.selected);
            // The name is removed at both levels; a flag left in the parent would otherwise be
            // found by the following case.
            root->UnsetVariable(name);
            package.GetPackageVariables()->UnsetVariable(name);
        }
    }

    struct Source {
        const char* text;
        EclipseSource eclipse;
        XCodeSource xcode;
    };
    // Upper and lower case do not matter. "Embedded" is a source for Eclipse only, so Xcode reads
    // it as none, and a number is not accepted in place of a name.
    const QList<Source> sources{
        {"custom", EclipseSource::custom, XCodeSource::custom},
        {"CUSTOM", EclipseSource::custom, XCodeSource::custom},
        {"Embedded", EclipseSource::embedded, XCodeSource::none},
        {"none", EclipseSource::none, XCodeSource::none},
        {"2", EclipseSource::none, XCodeSource::none},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.text);
        package.GetPackageVariables()->SetVariable("EclipseSource", s.text);
        package.GetPackageVariables()->SetVariable("XcodeSource", s.text);
        EXPECT_EQ(package.GetEclipseSource(), s.eclipse);
        EXPECT_EQ(package.GetXcodeSource(), s.xcode);
    }
    package.SetEclipseSelection(EclipseSource::custom);
    package.SetXcodeSelection(XCodeSource::custom);
    // Whatever spelling was read before, the setters write the lower-case name.
    EXPECT_EQ(Text("EclipseSource"), "custom");
    EXPECT_EQ(Text("XcodeSource"), "custom");
    // The loop above stored both texts without the setting mark, so it is the selection setters
    // that make them settings.
    EXPECT_TRUE(Entry("EclipseSource")->setting);
    EXPECT_TRUE(Entry("XcodeSource")->setting);
}

// An empty path is taken without validation; a refused one changes nothing
// and says why; the path as typed is kept only when asked, and not as a
// setting.
TEST_F(PackageIdeTest, SetEclipsePathValidatesAndStoresThePaths)
{
    // This one file serves two cases, which differ only in whether the path is also kept as the
    // typed one.
    const QString launcher = EclipseLauncher("ide/eclipse", executable);
    struct Case {
        QString path;
        bool userVisible;
        const char* reason; // null: accepted
    };
    // The refusals show the separate checks. "launcher" is an executable file with the wrong name,
    // and a folder named "eclipse" is refused with the same reason. "MyEclipse" passes the name
    // check despite its prefix and capital letter and fails only on the missing execute
    // permission. The last path has a fitting name but does not exist.
    const QList<Case> cases{
        {"", true, nullptr},
        {launcher, false, nullptr},
        {launcher, true, nullptr},
        {EclipseLauncher("ide/launcher", executable), true, "[EclipseErrorPathNotEclipseFile|Path[%1]]"},
        {tree.MakeDir("folder/eclipse"), true, "[EclipseErrorPathNotEclipseFile|Path[%1]]"},
        {EclipseLauncher("ide/MyEclipse", notExecutable), true, "[EclipseErrorPathNotExecutable|Path[%1]]"},
        {tree.Join("ide/missing-eclipse"), true, "[EclipseErrorPathNotFound|Path[%1]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.userVisible ? " user visible" : ""));
        MetaVariablesManager& variables = *package.GetPackageVariables();
        // Both paths are reset for each case, so that neither an accepted path of an earlier case
        // nor its typed form can affect the next.
        variables.SetVariable("EclipsePath", "/before/eclipse", {}, false, true);
        variables.SetVariable("EclipseUIPath", "/before/typed");
        const QStringList before = Choices();
        // Filled beforehand so that a refusal has to replace the text rather than append to it or
        // leave it alone.
        QString error = "stale";

        const bool accepted = package.SetEclipsePath(c.path, error, c.userVisible);

        EXPECT_EQ(accepted, c.reason == nullptr);
        if (!accepted) {
            EXPECT_EQ(error, Translated(c.reason, c.path));
            // The comparison takes in the typed path and the Xcode choices as well, so a refusal
            // may not even store what the user typed.
            EXPECT_EQ(Choices(), before);
            continue;
        }
        ASSERT_NE(Entry("EclipsePath"), nullptr);
        EXPECT_EQ(Text("EclipsePath"), c.path);
        EXPECT_TRUE(Entry("EclipsePath")->setting);
        EXPECT_EQ(package.GetEclipsePath(false), c.path);
        // When the path is not user visible, the earlier typed path stays: the launcher is then in
        // EclipsePath while "/before/typed" is still returned here.
        EXPECT_EQ(package.GetEclipsePath(true), c.userVisible ? c.path : QString("/before/typed"));
        EXPECT_EQ(Text("EclipseUIPath"), c.userVisible ? c.path : QString("/before/typed"));
        // Since it is not a setting, the typed path stays out of the settings and so out of the
        // state manifest.
        EXPECT_FALSE(Entry("EclipseUIPath")->setting);
        EXPECT_FALSE(variables.GetSettings().contains("EclipseUIPath"));
    }
}

// The Xcode path is checked against the supported versions of the stored
// data; a refused one leaves path and version as they were.
TEST_F(PackageIdeTest, SetXcodePathStoresPathAndVersionOfASupportedXcode)
{
    package.StoreIDEIntegrationData(FullData()); // supports [14.0,16.0)
    // 15.2 lies within [14.0,16.0), while the 12.4 below is under the lower bound.
    const QString supported = XcodeApplication("new/Xcode.app", "15.2");
    const QString old = XcodeApplication("old/Xcode.app", "12.4");
    // The application folder gets an empty Contents folder. MakeDir returns the path of that inner
    // folder, so the case below takes its parent as the application path.
    const QString noPlist = tree.MakeDir("bare/Xcode.app/Contents");
    QString error;

    ASSERT_TRUE(package.SetXcodePath(supported, error)) << error.toStdString();
    EXPECT_EQ(Text("XcodePath"), supported);
    // The version is not passed in by the caller; it is taken from the application and stored
    // together with the path.
    EXPECT_EQ(Text("XcodeVersion"), "15.2");
    EXPECT_TRUE(Entry("XcodePath")->setting);
    EXPECT_TRUE(Entry("XcodeVersion")->setting);
    EXPECT_EQ(package.GetXcodePath(), supported);

    struct Refused {
        QString path;
        QString reason;
    };
    // One case for each check: the version is outside the range, there is no Contents folder, and
    // there is a Contents folder without a property list. The first message names the version
    // found, the other two name the path.
    const QList<Refused> refused{
        {old, Translated("[XcodeErrorNotSupportedVersion|Version[%1]]", "12.4")},
        {tree.Join("none/Xcode.app"),
         Translated("[XcodeErrorNoApplicationContents|Path[%1]]", tree.Join("none/Xcode.app"))},
        {QFileInfo(noPlist).path(), Translated("[XcodeErrorNoApplicationPlist|Path[%1]]", QFileInfo(noPlist).path())},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_FALSE(package.SetXcodePath(r.path, error));
        EXPECT_EQ(error, r.reason);
        // Path and version must stay together: storing the path before the version check would
        // leave a path that does not match "15.2".
        EXPECT_EQ(Text("XcodePath"), supported);
        EXPECT_EQ(Text("XcodeVersion"), "15.2");
    }

    // Without supported versions nothing passes.
    package.StoreIDEIntegrationData(IDEIntegrationData());
    package.GetPackageVariables()->SetVariable("XcodePath", supported, {}, false, true);
    // The same application was accepted at the start of the test. Only the stored data has
    // changed: its list of supported versions is now empty, which means none and not any.
    EXPECT_FALSE(package.SetXcodePath(supported, error));
    EXPECT_EQ(error, Translated("[XcodeErrorNotSupportedVersion|Version[%1]]", "15.2"));

    // An empty path is accepted even now, because it is not validated. It also clears the version,
    // which would otherwise describe an application that is no longer chosen.
    EXPECT_TRUE(package.SetXcodePath("", error));
    EXPECT_EQ(Text("XcodePath"), "");
    EXPECT_EQ(Text("XcodeVersion"), "");
}

// The embedded path is resolved against its component's variables (and
// their parents), and only with the source embedded and a path that
// resolves.
TEST_F(PackageIdeTest, ResolveEmbeddedEclipsePathUsesTheComponentsVariables)
{
    // Builds a product P that requires the component E. The graph has its own package variables,
    // separate from those of the package under test.
    Testing::MemoryGraph memory("P(product): E req");
    ComponentNode* component = memory.Node("E");
    // InstallDir gets a different value at three levels. The component's own must win; either of
    // the other two in the result would show that the lookup began in the wrong place.
    component->metaVariables->SetVariable("InstallDir", "/opt/zolva/eclipse-component");
    memory.packageVariables->SetVariable("InstallDir", "/parent/level");
    // Vendor is set only at the parent level, so resolving it shows that the parents are searched
    // as well.
    memory.packageVariables->SetVariable("Vendor", "zolva");
    package.GetPackageVariables()->SetVariable("InstallDir", "/package/level");
    // Asking for the variable Broken makes this searcher throw, which stands for a lookup that
    // fails instead of finding nothing.
    auto failing = std::make_shared<Testing::RecordingSearcher>(
        component->metaVariables.get(), QList<QString>{"Broken"},
        [](const QString&) -> QHash<QString, QVariant> { throw Core::CoreException("searcher failed"); });
    component->metaVariables->AddSearcher(failing);

    struct Case {
        const char* embeddedPath;
        bool withComponent;
        EclipseSource source;
        const char* expected;
    };
    // In the first two cases the path resolves: [InstallDir]/[Vendor]/eclipse becomes
    // /opt/zolva/eclipse-component/zolva/eclipse. The others keep the custom path, because the
    // source is not embedded, there is no component, the name is unknown or its lookup throws.
    const QList<Case> cases{
        {"[InstallDir]/eclipse/eclipse", true, EclipseSource::embedded, "/opt/zolva/eclipse-component/eclipse/eclipse"},
        {"[InstallDir]/[Vendor]/eclipse", true, EclipseSource::embedded, "/opt/zolva/eclipse-component/zolva/eclipse"},
        {"[InstallDir]/eclipse/eclipse", true, EclipseSource::custom, "/custom/eclipse"},
        {"[InstallDir]/eclipse/eclipse", true, EclipseSource::none, "/custom/eclipse"},
        {"[InstallDir]/eclipse/eclipse", false, EclipseSource::embedded, "/custom/eclipse"},
        {"[NoSuchName]/eclipse", true, EclipseSource::embedded, "/custom/eclipse"},
        {"[Broken]/eclipse", true, EclipseSource::embedded, "/custom/eclipse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.embeddedPath) + (c.withComponent ? "" : " without component") + " source " +
                     DataModel::EclipseSourceToString(c.source).toStdString());
        // The order matters: storing the data rewrites both EclipsePath and EclipseSource, so the
        // custom path and the source of the case are set only after it.
        IDEIntegrationData data;
        data.SetEmbeddedEclipsePath(c.embeddedPath);
        data.SetEmbeddedEclipseComponent(c.withComponent ? component : nullptr);
        package.StoreIDEIntegrationData(data);
        package.GetPackageVariables()->SetVariable("EclipsePath", "/custom/eclipse", {}, false, true);
        package.SetEclipseSelection(c.source);

        // For [Broken] the searcher's exception must be handled inside the call and end like an
        // unresolved path, not reach the caller.
        EXPECT_NO_THROW(package.ResolveEmbeddedEclipsePath());

        EXPECT_EQ(Text("EclipsePath"), c.expected);
        // A resolved path has to be written as a setting too, or it would be lost for the state
        // manifest.
        EXPECT_TRUE(Entry("EclipsePath")->setting);
    }
}

// The choices reach the "settings" of the written state manifest as texts,
// the typed path does not, and a later run reads them back.
TEST_F(PackageIdeTest, TheChoicesAreWrittenAsSettingsOfTheStateManifest)
{
    // The fixture derives from MainLogTest, whose set-up is not extended here, so this test has to
    // trust the root itself before it loads a written package.
    Testing::TrustTestRoot();
    const Testing::TestPackage written(Testing::InstallerPackageDescription());
    // The member package has no state manifest, so this test works with a package of its own.
    Package withState(written.PackageManifestPath(), written.StateManifestPath(), root);
    ASSERT_NE(withState.GetStateManifest(), nullptr);
    withState.LoadContent();
    // The data comes first, since a store would overwrite the choices made below. From it remain
    // the Visual Studio flags, the source of Xcode and the supported range that SetXcodePath
    // needs.
    withState.StoreIDEIntegrationData(FullData());
    const QString launcher = EclipseLauncher("ide/eclipse", executable);
    const QString xcode = XcodeApplication("Xcode.app", "15.2");
    QString error;
    ASSERT_TRUE(withState.SetEclipsePath(launcher, error, true)) << error.toStdString();
    // Replaces the "embedded" that the store has just written.
    withState.SetEclipseSelection(EclipseSource::custom);
    ASSERT_TRUE(withState.SetXcodePath(xcode, error)) << error.toStdString();
    // The data does not list this version, so the flag exists only through this call. A choice of
    // false must be written as "0" and not left out.
    withState.SetVisualStudioBuildToolsVersionSelected(Version("2022"), false);

    ASSERT_EQ(withState.WriteStateManifest(), Core::ReturnCode::Success);

    // The file is parsed by Python's own JSON module, which exits with an error on malformed text.
    // The test therefore needs python3 on the search path.
    QProcess jsonTool;
    jsonTool.start("python3", {"-m", "json.tool", written.StateManifestPath()});
    // Waits up to 60 seconds; the exit code below means something only once the process has ended.
    ASSERT_TRUE(jsonTool.waitForFinished(60000));
    ASSERT_EQ(jsonTool.exitCode(), 0) << jsonTool.readAllStandardError().toStdString();
    const QJsonObject settings =
        QJsonDocument::fromJson(jsonTool.readAllStandardOutput()).object().value("settings").toObject();
    // The values come from different steps: the paths, the version and the Eclipse source from the
    // setters, the 2019 and 2022 flags from the stored data, and Build Tools 2022 from the
    // explicit call.
    const QMap<QString, QString> expected{
        {"EclipsePath", launcher},
        {"EclipseSource", "custom"},
        {"XcodePath", xcode},
        {"XcodeVersion", "15.2"},
        {"XcodeSource", "custom"},
        {"NEED_VS2019_INTEGRATION", "1"},
        {"NEED_VS2022_INTEGRATION", "0"},
        {"NEED_VS2019_BuildTools_INTEGRATION", "1"},
        {"NEED_VS2022_BuildTools_INTEGRATION", "0"},
    };
    for (auto e = expected.cbegin(); e != expected.cend(); ++e) {
        SCOPED_TRACE(e.key().toStdString());
        // Flags and versions must be JSON strings: a bare number 1 or 15.2 would fail here.
        ASSERT_TRUE(settings.value(e.key()).isString());
        EXPECT_EQ(settings.value(e.key()).toString(), e.value());
    }
    EXPECT_FALSE(settings.contains("EclipseUIPath"));
    // 2017 was selected in the data but incomplete, so no flag was stored and none may be written,
    // not even as "0".
    EXPECT_FALSE(settings.contains("NEED_VS2017_INTEGRATION"));

    // Opened on the same two files without loading the content, so the settings can come only from
    // the state manifest on disk.
    Package later(written.PackageManifestPath(), written.StateManifestPath(), root);
    ASSERT_NE(later.GetStateManifest(), nullptr);
    const QHash<QString, QString> readBack = later.GetStateManifest()->GetSettings();
    for (auto e = expected.cbegin(); e != expected.cend(); ++e) {
        // A missing key would give an empty text, and since none of the expected texts is empty,
        // it would be noticed.
        EXPECT_EQ(readBack.value(e.key()), e.value()) << e.key().toStdString();
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
