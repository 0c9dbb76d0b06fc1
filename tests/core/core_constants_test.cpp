/*
 * Pins the values of the shared name and path constants, many of which are composed from other
 * constants. Expected values are mostly written out as literals, so a change to a common part
 * shows up here. Where names follow a rule, the rule is checked for each Visual Studio year, with
 * a few literals beside it.
 */
#include "core/core_constants.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;

namespace {

TEST(CoreConstants, ManifestFileNamesAreBaseNameAndExtension)
{
    // The pairs hold references to the constants, so nothing is copied. Each name is compared in
    // full and must also end in the shared manifest extension.
    const std::pair<const QString&, const char*> names[] = {
        {bootstrapperManifestFileName, "bootstrapper.json"},
        {channelManifestFileName, "channelmanifest.json"},
        {fileListManifestFileName, "filelist.json"},
        {installerManifestFileName, "installer.json"},
        {manifestFileName, "manifest.json"},
        {stowkeeperManifestFileName, "stowkeeper.json"},
        {packageManifestFileName, "packagemanifest.json"},
        {stateManifestFileName, "state.json"},
        {sharedManifestFileName, "shared.json"},
        {downloadConfigurationManifestFileName, "downloadconfig.json"},
    };
    for (const auto& [constant, text] : names) {
        EXPECT_EQ(constant, text);
        EXPECT_TRUE(constant.endsWith(manifestFileExtension));
    }
    EXPECT_EQ(fileListCacheFileName, "filelist.cache");
    // The cache shares its base name with the file list manifest but must not look like a manifest
    // to code that goes by the extension.
    EXPECT_FALSE(fileListCacheFileName.endsWith(manifestFileExtension));
    EXPECT_EQ(bootstrapperManifestLocationInPackage,
              "bootstrapper.app/Contents/Resources/" + bootstrapperManifestFileName);
}

TEST(CoreConstants, PathsKeepVariableReferencesAndOneSeparatorBetweenParts)
{
    // The names in brackets must still be there unexpanded: the constants hold references to
    // variables, not finished paths.
    EXPECT_EQ(installerCachePath, "[UserHome]/Zolva/InstallerCache");
    EXPECT_EQ(yopaDirectory, "[EffectiveUserHome]/zolva");
    EXPECT_EQ(zolvaDownloadPath, "[Downloads]/Zolva");
    EXPECT_EQ(xcodeDefaultPath, "/Applications/Xcode.app");
}

TEST(CoreConstants, NamesThatDifferFromTheirConstant)
{
    // The values here cannot be derived from the names of the constants. Renaming a constant must
    // leave its value alone, or whatever looks the variable up by its text would no longer find
    // it.
    EXPECT_EQ(userDesktopVariableName, "Desktop");
    EXPECT_EQ(eclipseUserVisiblePathVariableName, "EclipseUIPath");
    EXPECT_EQ(eclipseDefaultCustomPathVariableName, "EclipseDefaultPath");
    EXPECT_EQ(eclipseUserSelectionVariableName, "EclipseSource");
    EXPECT_EQ(xcodeUserSelectionVariableName, "XcodeSource");
    EXPECT_EQ(installerExecutableFileVariableName, "InstallerExecutableFileName");
    EXPECT_EQ(userLogFilePathVariableName, "userLogFilePath");
    EXPECT_EQ(installerCacheRootPath, "InstallerCacheRootPath");
    EXPECT_EQ(installerLockFileName, ".installer_lock_file");
    EXPECT_EQ(stowkeeperLockFileName, ".stowkeeper_lock_file");
}

TEST(CoreConstants, LogSeparatorIsAHundredHyphens)
{
    // The size and the count are both needed: together they show that there are 100 characters and
    // that each of them is a hyphen.
    EXPECT_EQ(dashLineLogSeparator.size(), 100);
    EXPECT_EQ(dashLineLogSeparator.count(u'-'), 100);
}

TEST(CoreConstants, VisualStudioNamesAreComposedByRule)
{
    EXPECT_EQ(visualStudioVersionsSupported, QStringList({"VS2017", "VS2019", "VS2022"}));
    EXPECT_EQ(vsBuildToolsVersionsSupported, visualStudioVersionsSupported);
    // Unlike the name for the current user, this one carries no year, so a single variable serves
    // all versions.
    EXPECT_EQ(visualStudioRunningOtherUsers, "VS_Running_OtherUsers");

    // The constants of one year. The rows below are filled by position and all fields have the
    // same type, so the compiler cannot notice two swapped entries; the order here and there must
    // agree.
    struct Year {
        const QString& prefix;
        const QString& buildToolsInstallDir;
        const QString& runningCurrentUser;
        const QString& vcInstalled;
        const QString& needIntegration;
        const QString& buildToolsNeedIntegration;
    };
    const Year years[] = {
        {visualStudio2017Prefix, visualStudio2017BuildToolsInstallDir, visualStudio2017RunningCurrentUser,
         visualStudio2017VCInstalled, visualStudio2017NeedIntegration, visualStudio2017BuildToolsNeedIntegration},
        {visualStudio2019Prefix, visualStudio2019BuildToolsInstallDir, visualStudio2019RunningCurrentUser,
         visualStudio2019VCInstalled, visualStudio2019NeedIntegration, visualStudio2019BuildToolsNeedIntegration},
        {visualStudio2022Prefix, visualStudio2022BuildToolsInstallDir, visualStudio2022RunningCurrentUser,
         visualStudio2022VCInstalled, visualStudio2022NeedIntegration, visualStudio2022BuildToolsNeedIntegration},
    };
    // For the prefix "VS2019" the rules give "VS2019_BuildTools_InstallDir",
    // "VS2019_Running_CurrentUser", "VS2019_VC_Installed", "NEED_VS2019_INTEGRATION" and
    // "NEED_VS2019_BuildTools_INTEGRATION".
    for (const Year& y : years) {
        EXPECT_EQ(y.buildToolsInstallDir, y.prefix + "_BuildTools_InstallDir");
        EXPECT_EQ(y.runningCurrentUser, y.prefix + "_Running_CurrentUser");
        EXPECT_EQ(y.vcInstalled, y.prefix + "_VC_Installed");
        EXPECT_EQ(y.needIntegration, "NEED_" + y.prefix + "_INTEGRATION");
        EXPECT_EQ(y.buildToolsNeedIntegration, "NEED_" + y.prefix + "_BuildTools_INTEGRATION");
    }
    // The loop compares against each year's own prefix and would accept a wrong prefix used
    // throughout. These literals tie the 2017 and 2022 prefixes to their real text.
    EXPECT_EQ(visualStudio2017BuildToolsInstallDir, "VS2017_BuildTools_InstallDir");
    EXPECT_EQ(visualStudio2022BuildToolsNeedIntegration, "NEED_VS2022_BuildTools_INTEGRATION");
    // This name is not part of the table above, so its full text is checked on its own.
    EXPECT_EQ(visualStudio2019InstalledInternal, "VS2019_InstalledInternal");
}

} // namespace
