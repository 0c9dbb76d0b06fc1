/*
 * Tests the IDE integration part of the data model, from single plugin packages up to the
 * IDEIntegration object that holds the Eclipse, Visual Studio and Xcode settings. Setters are fed
 * good and bad input, then the getters show what was kept. Bad formats must throw, whereas a
 * repeated entry in a plugin's lists is dropped with a warning, which the tests read back through
 * Warnings(). The lists of the IDE clients differ: they keep repeated entries.
 */
#include "datamodel/ide/ide_integration.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Leaves the version untouched when no range is given, so the dependency keeps its default. The
// test is for null, not empty: an explicit "" would still reach SetVersion.
PluginDependency Needs(const QString& id, const QString& range = QString())
{
    PluginDependency dependency;
    dependency.SetId(id);
    if (!range.isNull()) {
        dependency.SetVersion(range);
    }
    return dependency;
}

// LoggedTest supplies Warnings(). The client tests further down do not need it and use another
// suite name, as GoogleTest allows only one fixture class per suite.
class IDEPluginTest : public LoggedTest {};

TEST_F(IDEPluginTest, IdsAreCheckedWithACoreException)
{
    IDEPlugin plugin;
    PluginDependency dependency;
    // Shows the punctuation an id may contain: dots, braces, underscore and hyphen.
    plugin.SetId("com.sample.{tools}_1-x");
    dependency.SetId("org.eclipse.core");
    for (const QString id : {"", "com sample", "com/sample", "com.sample!"}) {
        EXPECT_TRUE(ThrowsLogicError([&] { plugin.SetId(id); }, "Incorrect id format: " + id));
        EXPECT_TRUE(ThrowsLogicError([&] { dependency.SetId(id); }, "Incorrect id format: " + id));
    }
    // The refused ids must not have replaced the earlier ones, so a throwing SetId leaves the
    // object as it was.
    EXPECT_EQ(plugin.GetId(), "com.sample.{tools}_1-x");
    EXPECT_EQ(dependency.GetId(), "org.eclipse.core");
}

TEST_F(IDEPluginTest, DependenciesAndDeprecatedPackagesRefuseTheSameIdAndRange)
{
    IDEPlugin plugin;
    plugin.SetId("com.sample.tools");
    plugin.PushBackDependency(Needs("org.eclipse.core", "[3.0,4.0)"));
    plugin.PushBackDependency(Needs("org.eclipse.core", "[3.0,4.0)"));
    // Another range makes this a separate dependency, and so does the other letter case of the id
    // on the next line. Of the four pushes only the exact repeat is dropped, which leaves 3.
    plugin.PushBackDependency(Needs("org.eclipse.core", "[3.5,4.0)"));
    plugin.PushBackDependency(Needs("ORG.eclipse.core", "[3.0,4.0)"));
    plugin.PushBackDeprecatedPackage(Needs("com.sample.old"));
    plugin.PushBackDeprecatedPackage(Needs("com.sample.old"));

    EXPECT_EQ(plugin.GetDependencies().size(), 3);
    // ASSERT stops the test here, because the next check indexes the list.
    ASSERT_EQ(plugin.GetDeprecatedPackages().size(), 1);
    EXPECT_TRUE(plugin.GetDeprecatedPackages()[0].GetVersion().IsMatchAnyVersion());
    EXPECT_EQ(Warnings(), QStringList({"<IDEPlugin::PushBackDependency> IDEPlugin [com.sample.tools] already has "
                                       "dependency [org.eclipse.core]",
                                       "<IDEPlugin::PushBackDeprecatedPackage> IDEPlugin [com.sample.tools] already "
                                       "has deprecatedPackage [com.sample.old] with version "
                                       "[[0.0.0.0-0,2147483647.2147483647.2147483647.2147483647]]"}));
}

// A qualifier such as v20230501 in the fourth place is read as the release part, but only by
// EclipsePackage. Calling through an IDEPlugin reference proves that SetVersion is overridden and
// not merely hidden.
TEST_F(IDEPluginTest, EclipseVersionsWithQualifiersAreReadOnlyByEclipsePackages)
{
    const QString qualified = "4.2.1.v20230501";
    auto eclipsePackage = std::make_unique<EclipsePackage>();
    IDEPlugin& viaBase = *eclipsePackage;
    viaBase.SetVersion(qualified); // through the virtual table, as the loader does
    EXPECT_EQ(eclipsePackage->GetVersion().GetMajor(), 4);
    EXPECT_EQ(eclipsePackage->GetVersion().GetRelease(), "v20230501");

    IDEPlugin plain;
    VSIXPackage vsix;
    EXPECT_TRUE(ThrowsLogicError([&] { plain.SetVersion(qualified); }, "Incorrect version format: " + qualified));
    EXPECT_TRUE(ThrowsLogicError([&] { vsix.SetVersion(qualified); }, "Incorrect version format: " + qualified));
    // A failed SetVersion must keep the earlier version, which the next check reads back.
    EXPECT_ANY_THROW(eclipsePackage->SetVersion("v1"));
    EXPECT_EQ(eclipsePackage->GetVersion().GetRelease(), "v20230501");

    // Comes last because the move leaves eclipsePackage null. Deleting the object through this
    // pointer requires a virtual destructor in IDEPlugin.
    std::unique_ptr<IDEPlugin> asPlugin = std::move(eclipsePackage); // deleted through the base
}

TEST_F(IDEPluginTest, SupportedTargetsAndVsVersionsAreListedOnce)
{
    EclipsePackage eclipsePackage;
    eclipsePackage.SetId("com.sample.eclipse");
    eclipsePackage.PushBackSupportedTarget(EclipsePluginTarget::custom);
    eclipsePackage.PushBackSupportedTarget(EclipsePluginTarget::embedded);
    eclipsePackage.PushBackSupportedTarget(EclipsePluginTarget::custom);
    // A number without a text is still stored once, and its repeat is reported as 9 where the
    // known target is reported as "custom".
    eclipsePackage.PushBackSupportedTarget(static_cast<EclipsePluginTarget>(9));
    eclipsePackage.PushBackSupportedTarget(static_cast<EclipsePluginTarget>(9));

    VSIXPackage vsix;
    vsix.SetId("Sample.Extension");
    vsix.PushBackVSVersion("17.0");
    // "17" and "17.0" count as the same version, so this one is dropped and the warning says 17.
    vsix.PushBackVSVersion("17");
    vsix.PushBackVSVersion("16.0");
    // Throws without adding anything, so the list stays at 17.0 and 16.0 and index 1 below is
    // 16.0.
    EXPECT_ANY_THROW(vsix.PushBackVSVersion("seventeen"));
    vsix.PushBackCertificateFileName("vsix.cer");

    EXPECT_EQ(eclipsePackage.GetSupportedTargets().size(), 3);
    ASSERT_EQ(vsix.GetVSVersions().size(), 2);
    EXPECT_EQ(vsix.GetVSVersions()[1].ToString(), "16.0");
    EXPECT_EQ(vsix.GetCertificateFileNames(), QStringList({"vsix.cer"}));
    EXPECT_EQ(Warnings(), QStringList({"<Eclipse package com.sample.eclipse already has supported target custom",
                                       "<Eclipse package com.sample.eclipse already has supported target 9",
                                       "<VSIXPackage::PushBackVSVersion>. Package Sample.Extension already has "
                                       "VSVersion 17"}));
}

TEST_F(IDEPluginTest, PluginFieldsAndConditions)
{
    IDEPlugin plugin;
    Condition install;
    install.SetExpression("[EclipseFound]");
    Condition remove;
    remove.SetExpression("[Uninstall]");
    plugin.SetFileName("plugins/tools.jar");
    plugin.SetDisplayName("Sample Tools");
    // The two conditions get different expressions, so mixing them up in a setter or getter would
    // show.
    plugin.SetInstallationCondition(install);
    plugin.SetRemoveCondition(remove);
    EXPECT_EQ(plugin.GetFileName(), "plugins/tools.jar");
    EXPECT_EQ(plugin.GetDisplayName(), "Sample Tools");
    EXPECT_EQ(plugin.GetInstallationCondition().GetExpression(), "[EclipseFound]");
    EXPECT_EQ(plugin.GetRemoveCondition().GetExpression(), "[Uninstall]");
}

// Repeated versions and packages are kept here, so two equal pushes give a size of 2.
TEST(IDEIntegrationTest, ClientsKeepVersionsAndPackagesInOrder)
{
    Eclipse eclipse;
    eclipse.PushBackSupportedVersion("[4.20,)");
    eclipse.PushBackSupportedVersion("[4.20,)");
    // Eclipse expects a range, so a bare version throws. Visual Studio is the reverse: it takes
    // "17.0" and refuses "[17.0,)".
    EXPECT_ANY_THROW(eclipse.PushBackSupportedVersion("4.20"));
    eclipse.SetEmbeddedEclipsePath("[InstallDir]/eclipse");
    EclipsePackage eclipsePackage;
    eclipsePackage.SetId("com.sample.eclipse");
    eclipse.PushBackPackage(eclipsePackage);
    eclipse.PushBackPackage(eclipsePackage);

    VisualStudio visualStudio;
    visualStudio.PushBackSupportedVersion("17.0");
    EXPECT_ANY_THROW(visualStudio.PushBackSupportedVersion("[17.0,)"));
    visualStudio.PushBackSupportedBuildToolsVersion("14.3");
    visualStudio.PushBackSupportedBuildToolsVersion("14.3");
    // A package without an id is accepted; the list does not check its entries.
    visualStudio.PushBackPackage(VSIXPackage());

    Xcode xcode;
    xcode.PushBackSupportedVersion("[14.0,)");

    IDEIntegration integration;
    integration.SetEclipseIDE(eclipse);
    integration.SetVSIDE(visualStudio);
    integration.SetXcodeIDE(xcode);
    // Changing the local object after it was handed over must not reach the integration, which
    // therefore has to hold its own copy.
    eclipse.SetEmbeddedEclipsePath("changed");

    EXPECT_EQ(integration.GetEclipseIDE().GetSupportedVersions().size(), 2);
    EXPECT_EQ(integration.GetEclipseIDE().GetEmbeddedEclipsePath(), "[InstallDir]/eclipse");
    ASSERT_EQ(integration.GetEclipseIDE().GetPackages().size(), 2);
    EXPECT_EQ(integration.GetEclipseIDE().GetPackages()[1].GetId(), "com.sample.eclipse");
    EXPECT_EQ(integration.GetVSIDE().GetSupportedVersions()[0].ToString(), "17.0");
    EXPECT_EQ(integration.GetVSIDE().GetSupportedBuildToolsVersions().size(), 2);
    EXPECT_EQ(integration.GetVSIDE().GetPackages().size(), 1);
    EXPECT_EQ(integration.GetXcodeIDE().GetSupportedVersions()[0].ToString(), "[14.0,)");
    EXPECT_TRUE(integration.GetXcodeIDE().GetPackages().isEmpty());
    // A fresh integration can be asked for its Eclipse settings without any setter call and
    // answers with an empty list.
    EXPECT_TRUE(IDEIntegration().GetEclipseIDE().GetSupportedVersions().isEmpty());
}

} // namespace
