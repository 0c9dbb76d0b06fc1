/*
 * Checks how the IDE blocks of a manifest are converted: the integration block, the Eclipse,
 * Visual Studio and Xcode clients in it, and the packages and plugin dependencies they hold. Each
 * converter is called on its own small JSON text, so a nested block can be tested without the
 * documents around it. Good input is checked through the getters of the result, bad input through
 * tables that pair a text with the expected error. Where repeated entries are dropped, the main
 * log is compared as well, because the result alone would not show that the drop was reported.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/ide/eclipse.h"
#include "datamodel/ide/eclipse_package.h"
#include "datamodel/ide/ide_integration.h"
#include "datamodel/ide/plugin_dependency.h"
#include "datamodel/ide/visual_studio.h"
#include "datamodel/ide/vsix_package.h"
#include "datamodel/ide/xcode.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CoreException;
using Core::LogicErrorException;
using Core::Version;
using Core::VersionRange;
using DataModel::Eclipse;
using DataModel::EclipsePackage;
using DataModel::EclipsePluginTarget;
using DataModel::IDEIntegration;
using DataModel::PluginDependency;
using DataModel::VisualStudio;
using DataModel::VSIXPackage;
using DataModel::Xcode;

// Lists are compared by the text of their values, so a failure prints readable versions. Expected
// values go through the same ToString(), which keeps the tests independent of how a version or
// range is formatted.
template <class T> QStringList Texts(const QList<T>& values)
{
    QStringList texts;
    for (const T& value : values) {
        texts.append(value.ToString());
    }
    return texts;
}

// Each text holds the id and the version range, since two dependencies with one id and different
// ranges are different entries.
QStringList Ids(const QList<PluginDependency>& dependencies)
{
    QStringList texts;
    for (const PluginDependency& dependency : dependencies) {
        texts.append(dependency.GetId() + " " + dependency.GetVersion().ToString());
    }
    return texts;
}

// The main log is open in each test, so Logged() can show both an expected message and that
// nothing was logged.
class IDEConverterTest : public MainLogTest {};

TEST_F(IDEConverterTest, AnIntegrationBlockFillsOnlyTheClientsItNames)
{
    // The raw strings here use the delimiter j because an open range such as "[14.0,)" ends in a
    // parenthesis and a quote, which would close a plain raw string in the middle of the JSON.
    const IDEIntegration integration =
        Convert(&ManifestLoader::JsonObjectToIDEIntegration, R"j({"xcode": {"supportedVersion": "[14.0,)"}})j");
    // A client that the block does not name stays as constructed, with empty lists. This matters
    // for Visual Studio, which would be refused if it were converted from an empty object.
    EXPECT_EQ(Texts(integration.GetXcodeIDE().GetSupportedVersions()), Texts(QList{VersionRange("[14.0,)")}));
    EXPECT_TRUE(integration.GetEclipseIDE().GetSupportedVersions().isEmpty());
    EXPECT_TRUE(integration.GetEclipseIDE().GetPackages().isEmpty());
    EXPECT_TRUE(integration.GetVSIDE().GetSupportedVersions().isEmpty());
    EXPECT_TRUE(integration.GetVSIDE().GetSupportedBuildToolsVersions().isEmpty());

    const IDEIntegration empty = Convert(&ManifestLoader::JsonObjectToIDEIntegration, "{}");
    EXPECT_TRUE(empty.GetXcodeIDE().GetSupportedVersions().isEmpty());

    // A client that is named must be an object and must meet its own rules: the error of the
    // Visual Studio converter comes out of the integration converter unchanged.
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToIDEIntegration, R"j({"eclipse": []})j"),
              Thrown<LogicErrorException>("JSON value 'eclipse' is not object"));
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToIDEIntegration, R"j({"visualStudio": {"vsixPackages": []}})j"),
              Thrown<ManifestSchemaException>("Visual Studio supported versions not found"));
}

TEST_F(IDEConverterTest, EclipseClientReadsVersionsPathAndPackages)
{
    // Eclipse has no required member, unlike Xcode and Visual Studio, which both refuse an empty
    // object.
    const Eclipse empty = Convert(&ManifestLoader::JsonObjectToEclipse, "{}");
    EXPECT_TRUE(empty.GetSupportedVersions().isEmpty());
    EXPECT_TRUE(empty.GetPackages().isEmpty());
    EXPECT_EQ(empty.GetEmbeddedEclipsePath(), "");

    const Eclipse eclipse = Convert(&ManifestLoader::JsonObjectToEclipse, R"j({
        "supportedVersion": ["[4.20,4.30)", "[4.30]"], "embeddedEclipsePath": "[InstallDir]/eclipse",
        "eclipsePackages": [{"id": "com.zolva.one", "version": "1.0", "fileName": "one.zip"},
                            {"id": "com.zolva.two", "version": "2.0", "fileName": "two.zip"}]
    })j");
    EXPECT_EQ(Texts(eclipse.GetSupportedVersions()), Texts(QList{VersionRange("[4.20,4.30)"), VersionRange("[4.30]")}));
    EXPECT_EQ(eclipse.GetEmbeddedEclipsePath(), "[InstallDir]/eclipse");
    // An ASSERT, so that the index 1 below is not used on a shorter list.
    ASSERT_EQ(eclipse.GetPackages().size(), 2);
    EXPECT_EQ(eclipse.GetPackages()[1].GetId(), "com.zolva.two");

    // Both supportedVersion and eclipsePackages accept a single value in place of a list of one.
    const Eclipse single = Convert(&ManifestLoader::JsonObjectToEclipse, R"j({"supportedVersion": "[4.1,)",
        "eclipsePackages": {"id": "p", "version": "1", "fileName": "p.zip"}})j");
    EXPECT_EQ(single.GetSupportedVersions().size(), 1);
    EXPECT_EQ(single.GetPackages().size(), 1);
}

// Covers the full set of keys first, then a package with only the required ones.
TEST_F(IDEConverterTest, EclipsePackageReadsItsKeysAndAnEclipseStyleVersion)
{
    const EclipsePackage package = Convert(&ManifestLoader::JsonObjectToEclipsePackage, R"j({
        "id": "com.zolva.tools", "version": "1.2.3.v20230501", "fileName": "tools.zip", "displayName": "Tools",
        "dependencies": [{"id": "org.base", "version": "[1.0,2.0)"}, {"id": "org.other"}],
        "installCondition": {"expression": "[EclipseFound]"}, "removeCondition": {"expression": ""},
        "deprecatedPackages": {"id": "com.zolva.old", "version": "(,1.0]"},
        "supportedTarget": ["embedded", "custom"]
    })j");
    EXPECT_EQ(package.GetId(), "com.zolva.tools");
    // "1.2.3.v20230501" has a qualifier that the ordinary version parser does not take, so the
    // expected value comes from the Eclipse conversion. A version such as "3.1", further down,
    // gives the same value as the ordinary parser.
    EXPECT_EQ(package.GetVersion(), Version::ConvertFromEclipseVersion("1.2.3.v20230501"));
    EXPECT_EQ(package.GetFileName(), "tools.zip");
    EXPECT_EQ(package.GetDisplayName(), "Tools");
    // "org.other" gives no version and gets the range of a default-constructed dependency. The
    // expected text is taken from such an object and not spelled out.
    EXPECT_EQ(Ids(package.GetDependencies()), QStringList({"org.base " + VersionRange("[1.0,2.0)").ToString(),
                                                           "org.other " + PluginDependency().GetVersion().ToString()}));
    EXPECT_EQ(Ids(package.GetDeprecatedPackages()),
              QStringList({"com.zolva.old " + VersionRange("(,1.0]").ToString()}));
    EXPECT_EQ(package.GetInstallationCondition().GetExpression(), "[EclipseFound]");
    // An empty expression is valid as long as the key is there; a condition without the key is
    // refused, as EclipsePackageRefusals shows.
    EXPECT_EQ(package.GetRemoveCondition().GetExpression(), "");
    EXPECT_EQ(package.GetSupportedTargets(), QList({EclipsePluginTarget::embedded, EclipsePluginTarget::custom}));
    // Neither the Eclipse style version nor the optional keys leave a message in the log.
    EXPECT_TRUE(Logged().isEmpty());

    const EclipsePackage plain =
        Convert(&ManifestLoader::JsonObjectToEclipsePackage, R"j({"id": "p", "version": "3.1", "fileName": "p.zip"})j");
    EXPECT_EQ(plain.GetVersion(), Version("3.1"));
    EXPECT_TRUE(plain.GetSupportedTargets().isEmpty());
}

TEST_F(IDEConverterTest, RepeatedTargetsAndDependenciesKeepTheFirstWithAWarning)
{
    // The ranges "[1.0,)" and "[1.0.0,)" count as equal, so the second "d" is a repeat. "[2.0,)"
    // is another range and "D" another id, as ids are compared with regard to case.
    const EclipsePackage package = Convert(&ManifestLoader::JsonObjectToEclipsePackage, R"j({
        "id": "p", "version": "1", "fileName": "p.zip",
        "dependencies": [{"id": "d", "version": "[1.0,)"}, {"id": "d", "version": "[1.0.0,)"},
                         {"id": "d", "version": "[2.0,)"}, {"id": "D", "version": "[1.0,)"}],
        "deprecatedPackages": [{"id": "old"}, {"id": "old"}],
        "supportedTarget": ["custom", "embedded", "custom"]
    })j");
    // Four dependencies become three, in the order of the document.
    EXPECT_EQ(Ids(package.GetDependencies()),
              QStringList({"d " + VersionRange("[1.0,)").ToString(), "d " + VersionRange("[2.0,)").ToString(),
                           "D " + VersionRange("[1.0,)").ToString()}));
    // Both entries lack a version and so have the same default range, which makes the second a
    // repeat.
    EXPECT_EQ(package.GetDeprecatedPackages().size(), 1);
    EXPECT_EQ(package.GetSupportedTargets(), QList({EclipsePluginTarget::custom, EclipsePluginTarget::embedded}));
    // The three messages also fix the order of reading: dependencies, deprecated packages,
    // targets. The dependency message names the id alone, while the one for deprecated packages
    // adds the range.
    EXPECT_EQ(Logged(), QStringList({
                            "<IDEPlugin::PushBackDependency> IDEPlugin [p] already has dependency [d]",
                            "<IDEPlugin::PushBackDeprecatedPackage> IDEPlugin [p] already has deprecatedPackage "
                            "[old] with version [" +
                                PluginDependency().GetVersion().ToString() + "]",
                            "<Eclipse package p already has supported target custom",
                        }));
}

TEST_F(IDEConverterTest, ASupportedTargetThatIsNoArrayIsPassedOver)
{
    // The value is not looked at unless it is an array: "Custom" passes here, although the same
    // name inside an array is refused as unknown. The member is unlike dependencies, where a
    // single value stands for a list of one.
    for (const char* target : {R"("custom")", R"("Custom")", "1", "{}", "null"}) {
        const QString text =
            QString(R"j({"id": "p", "version": "1", "fileName": "f", "supportedTarget": %1})j").arg(target);
        EXPECT_TRUE(Convert(&ManifestLoader::JsonObjectToEclipsePackage, text).GetSupportedTargets().isEmpty())
            << target;
    }
    // The log stays empty, so such a member is passed over without any notice.
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(IDEConverterTest, EclipsePackageRefusals)
{
    // Names and keys are matched by exact case: the target "Custom" and the key "Expression" both
    // fail. An id may contain neither a space nor a slash, and the rule holds for nested
    // dependencies as for the package. A bare "org.base" is no short form for a dependency, which
    // has to be an object.
    const ConversionCase cases[] = {
        {R"j({"version": "1", "fileName": "f"})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "p", "fileName": "f"})j", Thrown<ManifestSchemaException>(MissingField("version"))},
        {R"j({"id": "p", "version": "1"})j", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "a b", "version": "1", "fileName": "f"})j",
         Thrown<LogicErrorException>("Incorrect id format: a b")},
        {R"j({"id": "a/b", "version": "1", "fileName": "f"})j",
         Thrown<LogicErrorException>("Incorrect id format: a/b")},
        {R"j({"id": "p", "version": "1", "fileName": "f", "supportedTarget": ["Custom"]})j",
         Thrown<CoreException>("'Custom' is unknown enum type name. Conversion to string is failed.")},
        {R"j({"id": "p", "version": "1", "fileName": "f", "supportedTarget": ["custom", 1]})j",
         Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"j({"id": "p", "version": "1", "fileName": "f", "dependencies": [{"version": "[1.0,)"}]})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "p", "version": "1", "fileName": "f", "dependencies": "org.base"})j",
         Thrown<LogicErrorException>("JSON value 'dependencies' is not object")},
        {R"j({"id": "p", "version": "1", "fileName": "f", "deprecatedPackages": [{"id": "x y"}]})j",
         Thrown<LogicErrorException>("Incorrect id format: x y")},
        {R"j({"id": "p", "version": "1", "fileName": "f", "installCondition": {"Expression": "true"}})j",
         Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"j({"id": "p", "version": "1", "fileName": "f", "removeCondition": "true"})j",
         Thrown<LogicErrorException>("JSON value 'removeCondition' is not object")},
        // The conditions are read between the two dependency lists.
        {R"j({"id": "p", "version": "1", "fileName": "f", "deprecatedPackages": {"id": "x y"},
              "removeCondition": {}})j",
         Thrown<ManifestSchemaException>(MissingField("expression"))},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToEclipsePackage, cases);
}

TEST_F(IDEConverterTest, ABadPluginIdIsACatchableCoreException)
{
    // Callers that guard a load with the core family must see it.
    for (const char* text : {R"j({"id": "bad id", "version": "1", "fileName": "f"})j",
                             R"j({"id": "p", "version": "1", "fileName": "f", "dependencies": {"id": "bad/id"}})j"}) {
        // Stays false when the conversion succeeds or the reason is another one, so both cases
        // fail the check below. An exception outside the core family is not caught here and fails
        // the test by itself.
        bool caught = false;
        try {
            Convert(&ManifestLoader::JsonObjectToEclipsePackage, text);
        } catch (const CoreException& e) {
            // The prefix stops after "bad" so that it fits both "bad id" and "bad/id".
            caught = e.GetReason().startsWith("Incorrect id format: bad");
        }
        EXPECT_TRUE(caught) << text;
    }
}

// Either supportedVersion or supportedBuildToolsVersion is enough, and what counts is that the key
// is present, not that its list has entries.
TEST_F(IDEConverterTest, VisualStudioNeedsOneOfItsVersionLists)
{
    // An empty array satisfies the rule, but "SupportedVersion" does not, as keys are
    // case-sensitive. A null value counts as present and then fails for not being a string, so it
    // does not give the "not found" message.
    const ConversionCase cases[] = {
        {R"j({})j", Thrown<ManifestSchemaException>("Visual Studio supported versions not found")},
        {R"j({"vsixPackages": [], "SupportedVersion": "17.0"})j",
         Thrown<ManifestSchemaException>("Visual Studio supported versions not found")},
        {R"j({"supportedVersion": []})j", Nothing()},
        {R"j({"supportedBuildToolsVersion": "17.4"})j", Nothing()},
        {R"j({"supportedVersion": null})j", Thrown<LogicErrorException>("JSON value 'supportedVersion' is not string")},
        {R"j({"supportedVersion": ["17.0", 17]})j", Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToVisualStudio, cases);

    const VisualStudio visualStudio = Convert(&ManifestLoader::JsonObjectToVisualStudio, R"j({
        "supportedVersion": ["16.0", "17.0", "16.0"], "supportedBuildToolsVersion": "17.4",
        "vsixPackages": {"id": "ext", "fileName": "ext.vsix", "vsVersion": "17.0"}
    })j");
    // The second "16.0" is kept: the client's version list does not drop repeats, while the
    // vsVersion list of a package does.
    EXPECT_EQ(Texts(visualStudio.GetSupportedVersions()),
              Texts(QList{Version("16.0"), Version("17.0"), Version("16.0")}));
    EXPECT_EQ(Texts(visualStudio.GetSupportedBuildToolsVersions()), Texts(QList{Version("17.4")}));
    // The single package object is read as a list of one; the ASSERT guards the index below.
    ASSERT_EQ(visualStudio.GetPackages().size(), 1);
    EXPECT_EQ(visualStudio.GetPackages()[0].GetFileName(), "ext.vsix");
}

TEST_F(IDEConverterTest, VsixPackageReadsItsKeysWithAnOptionalVersion)
{
    // The smallest package has an id, a file name and vsVersion. The version may be absent and
    // then equals a default-constructed one.
    const VSIXPackage bare = Convert(&ManifestLoader::JsonObjectToVSIXPackage,
                                     R"j({"id": "ext", "fileName": "e.vsix", "vsVersion": "17.0"})j");
    EXPECT_EQ(bare.GetVersion(), Version());
    EXPECT_EQ(Texts(bare.GetVSVersions()), Texts(QList{Version("17.0")}));
    EXPECT_TRUE(bare.GetCertificateFileNames().isEmpty());

    const VSIXPackage full = Convert(&ManifestLoader::JsonObjectToVSIXPackage, R"j({
        "id": "ext", "version": "2.5", "fileName": "e.vsix", "vsVersion": ["16.0", "17.0", "17.0.0"],
        "displayName": "Extension", "dependencies": {"id": "base"}, "installCondition": {"expression": "[VS2022]"},
        "removeCondition": {"expression": "true"}, "certificateFileNames": ["a.cer", "a.cer"]
    })j");
    EXPECT_EQ(full.GetVersion(), Version("2.5"));
    EXPECT_EQ(full.GetDisplayName(), "Extension");
    // "17.0.0" equals "17.0" and is dropped, so three entries give two versions.
    EXPECT_EQ(Texts(full.GetVSVersions()), Texts(QList{Version("16.0"), Version("17.0")}));
    EXPECT_EQ(full.GetDependencies().size(), 1);
    EXPECT_EQ(full.GetInstallationCondition().GetExpression(), "[VS2022]");
    EXPECT_EQ(full.GetRemoveCondition().GetExpression(), "true");
    // Certificate names are plain strings and keep their repeats, without a message.
    EXPECT_EQ(full.GetCertificateFileNames(), QList<QString>({"a.cer", "a.cer"}));
    // The message shows the dropped version as the document wrote it, "17.0.0", and not the equal
    // one already held. As this is the whole log, it also shows that the bare package and the
    // repeated certificate logged nothing.
    EXPECT_EQ(Logged(), QStringList({"<VSIXPackage::PushBackVSVersion>. Package ext already has VSVersion 17.0.0"}));

    // vsVersion must be present but may be an empty array, the same rule as for the version lists
    // of the clients. A lone certificate name may stand without an array, so the number 1 is
    // refused for not being a string.
    const ConversionCase cases[] = {
        {R"j({"fileName": "f", "vsVersion": "17"})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "e", "vsVersion": "17"})j", Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {R"j({"id": "e", "fileName": "f"})j", Thrown<ManifestSchemaException>(MissingField("vsVersion"))},
        {R"j({"id": "e", "fileName": "f", "vsVersion": []})j", Nothing()},
        {R"j({"id": "e", "fileName": "f", "vsVersion": "17", "certificateFileNames": 1})j",
         Thrown<LogicErrorException>("JSON value 'certificateFileNames' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToVSIXPackage, cases);
    // A version that does not parse fails with the parser's error; there is
    // no Eclipse fall-back here.
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToVSIXPackage,
                         R"j({"id": "e", "version": "1.2.3.v2023", "fileName": "f", "vsVersion": "17"})j")
                  .type,
              typeid(LogicErrorException).name());
}

// The key is required, yet its list may be empty, so a client that loads can still have no
// supported versions.
TEST_F(IDEConverterTest, XcodeRequiresItsSupportedVersions)
{
    const Xcode xcode =
        Convert(&ManifestLoader::JsonObjectToXcode, R"j({"supportedVersion": ["[13.0,14.0)", "[15.0,)"]})j");
    EXPECT_EQ(Texts(xcode.GetSupportedVersions()), Texts(QList{VersionRange("[13.0,14.0)"), VersionRange("[15.0,)")}));

    // The second text differs from a valid one by a single letter's case in the key and is
    // reported as if the key were missing.
    const ConversionCase cases[] = {
        {R"j({})j", Thrown<ManifestSchemaException>(MissingField("supportedVersion"))},
        {R"j({"supportedversion": "[1.0,)"})j", Thrown<ManifestSchemaException>(MissingField("supportedVersion"))},
        {R"j({"supportedVersion": []})j", Nothing()},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToXcode, cases);
    // Compares the type of the error and leaves the wording of the range parser open.
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToXcode, R"j({"supportedVersion": "not a range"})j").type,
              typeid(LogicErrorException).name());
}

TEST_F(IDEConverterTest, PluginDependencyAcceptsAnyVersionWhenNoneIsGiven)
{
    const PluginDependency any = Convert(&ManifestLoader::JsonObjectToPluginDependency, R"j({"id": "org.base"})j");
    EXPECT_EQ(any.GetId(), "org.base");
    // With no version given, the range matches any version, so the dependency is tied to the id
    // alone.
    EXPECT_TRUE(any.GetVersion().IsMatchAnyVersion());
    const PluginDependency ranged =
        Convert(&ManifestLoader::JsonObjectToPluginDependency, R"j({"id": "org.base", "version": "[1.0,2.0)"})j");
    EXPECT_EQ(ranged.GetVersion(), VersionRange("[1.0,2.0)"));

    // An empty id is present but malformed: it fails the format check, whose message then ends
    // after the colon, and not the check for a missing field. A numeric version is refused and not
    // turned into text.
    const ConversionCase cases[] = {
        {R"j({"version": "[1.0,)"})j", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "a b"})j", Thrown<LogicErrorException>("Incorrect id format: a b")},
        {R"j({"id": ""})j", Thrown<LogicErrorException>("Incorrect id format: ")},
        {R"j({"id": "x", "version": 1})j", Thrown<LogicErrorException>("JSON value 'version' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPluginDependency, cases);
}

} // namespace
