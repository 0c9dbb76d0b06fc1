/*
 * Defines the program's fixed strings: file and folder names, meta-variable names, lock files and
 * the Visual Studio names. Simple ones are literals; composed ones are joined from constants
 * defined higher up, with + or with IO::JoinPath, which therefore runs during static
 * initialisation. Within one source file that initialisation follows the order of definition, so a
 * part must stay above every constant that uses it. Including core_constants.h, which declares
 * these names extern, gives the const objects external linkage; a const without such a declaration
 * would be private to this file.
 */
#include "core/core_constants.h"

#include "core/io/join_path.h"

namespace ZolvaInstaller::Core {

// Architecture names.
const QString hostArchitecturex64 = QStringLiteral("x64");
const QString hostArchitecturex86 = QStringLiteral("x86");

// Manifest and cache file names: a manifest file is named by its base name and the extension.
const QString manifestFileExtension = QStringLiteral(".json");
// Gives "bootstrapper.json". The shared extension supplies the dot, so the base names in this
// group carry none. bootstrapperManifestLocationInPackage further down is built from this
// constant, so a new value here also changes the path inside the package.
const QString bootstrapperManifestFileName = QStringLiteral("bootstrapper") + manifestFileExtension;
const QString channelManifestFileName = QStringLiteral("channelmanifest") + manifestFileExtension;
const QString fileListManifestFileName = QStringLiteral("filelist") + manifestFileExtension;
const QString installerManifestFileName = QStringLiteral("installer") + manifestFileExtension;
const QString manifestFileName = QStringLiteral("manifest") + manifestFileExtension;
const QString stowkeeperManifestFileName = QStringLiteral("stowkeeper") + manifestFileExtension;
const QString packageManifestFileName = QStringLiteral("packagemanifest") + manifestFileExtension;
const QString stateManifestFileName = QStringLiteral("state") + manifestFileExtension;
const QString sharedManifestFileName = QStringLiteral("shared") + manifestFileExtension;
// Names a folder, so it takes no extension although it stands among the manifest files.
const QString backEndScratchFolderName = QStringLiteral("stowkeeper-scratch");
const QString downloadConfigurationManifestFileName = QStringLiteral("downloadconfig") + manifestFileExtension;
// The ending is part of the literal, so changing manifestFileExtension leaves this name alone. The
// base name is the same as in "filelist.json" above; only the ending tells the two apart.
const QString fileListCacheFileName = QStringLiteral("filelist.cache");

// Names of meta-variables, as manifests reference them in square brackets.
const QString consoleModeVariableName = QStringLiteral("ConsoleMode");
// The values in this group are bare names. The square brackets belong to the reference and are
// added where one is composed, as the paths further down do with "[" + name + "]".
const QString parentProcessNameVariableName = QStringLiteral("ParentProcessName");
const QString hostArchitectureVariableName = QStringLiteral("HostArchitecture");
const QString hostArchitectureNameVariableName = QStringLiteral("HostArchitectureName");
const QString operatingSystemVersionVariableName = QStringLiteral("OperatingSystemVersion");
const QString operatingSystemTypeVariableName = QStringLiteral("OperatingSystemType");
const QString operatingSystemFamilyVariableName = QStringLiteral("OperatingSystemFamily");
const QString operatingSystemFriendlyNameVariableName = QStringLiteral("OperatingSystemFriendlyName");
const QString applicationCacheVariableName = QStringLiteral("ApplicationCache");
const QString commonApplicationDataVariableName = QStringLiteral("CommonApplicationData");
const QString commonFiles32FolderVariableName = QStringLiteral("CommonFiles32Folder");
const QString installDirVariableName = QStringLiteral("InstallDir");
const QString localApplicationDataVariableName = QStringLiteral("LocalApplicationData");
const QString payloadVariableName = QStringLiteral("Payload");
const QString programFiles32FolderVariableName = QStringLiteral("ProgramFiles32Folder");
const QString systemDriveVariableName = QStringLiteral("SystemDrive");
const QString systemFolderVariableName = QStringLiteral("SystemFolder");
const QString system32FolderVariableName = QStringLiteral("System32Folder");
const QString windowsFolderVariableName = QStringLiteral("WindowsFolder");
const QString tempFolderVariableName = QStringLiteral("TempFolder");
const QString userHomeVariableName = QStringLiteral("UserHome");
// Separate from UserHome: yopaDirectory starts from this variable, while installerCachePath starts
// from UserHome. Swapping one for the other changes which variable decides the folder.
const QString effectiveUserHomeVariableName = QStringLiteral("EffectiveUserHome");
const QString commonStartMenuVariableName = QStringLiteral("CommonStartMenu");
const QString commonStartMenuProgramsVariableName = QStringLiteral("CommonStartMenuPrograms");
const QString commonStartMenuProgramsStartUpVariableName = QStringLiteral("CommonStartMenuProgramsStartUp");
const QString localStartMenuVariableName = QStringLiteral("LocalStartMenu");
const QString localStartMenuProgramsVariableName = QStringLiteral("LocalStartMenuPrograms");
const QString localStartMenuProgramsStartUpVariableName = QStringLiteral("LocalStartMenuProgramsStartUp");
// For this and the next two constants the text lacks the "user" of the C++ name: a manifest writes
// [Desktop], [Documents] or [Downloads]. The public counterparts below do keep their prefix, as in
// [PublicDesktop].
const QString userDesktopVariableName = QStringLiteral("Desktop");
const QString userDocumentsVariableName = QStringLiteral("Documents");
const QString userDownloadsVariableName = QStringLiteral("Downloads");
const QString publicVariableName = QStringLiteral("Public");
const QString publicDesktopVariableName = QStringLiteral("PublicDesktop");
const QString publicDocumentsVariableName = QStringLiteral("PublicDocuments");
const QString publicDownloadsVariableName = QStringLiteral("PublicDownloads");
const QString userProfilesVariableName = QStringLiteral("UserProfiles");
const QString downloadCacheVariableName = QStringLiteral("DownloadCache");
// Has the same text as installerCacheFolderName below, but this one names a variable and that one
// a folder. Keep them as two constants, so that renaming the folder does not rename the variable.
const QString installerCacheVariableName = QStringLiteral("InstallerCache");
const QString unifiedPackagesCacheVariableName = QStringLiteral("UnifiedPackagesCache");
const QString instanceIdVariableName = QStringLiteral("InstanceId");
const QString installerLocationVariableName = QStringLiteral("InstallerLocation");
const QString adminInstallerLocationVariableName = QStringLiteral("AdminInstallerLocation");
const QString installerExecutableFileVariableName = QStringLiteral("InstallerExecutableFileName");
// Holds the name of a variable, not a path, although the constant lacks the VariableName ending of
// its neighbours.
const QString installerCacheRootPath = QStringLiteral("InstallerCacheRootPath");
const QString eclipsePathVariableName = QStringLiteral("EclipsePath");
// The text is "EclipseUIPath", shorter than the C++ name suggests. The next two differ as well:
// "EclipseDefaultPath" and "EclipseSource". Search for the text, not the constant's name, when
// looking for uses in manifests.
const QString eclipseUserVisiblePathVariableName = QStringLiteral("EclipseUIPath");
const QString eclipseDefaultCustomPathVariableName = QStringLiteral("EclipseDefaultPath");
const QString eclipseUserSelectionVariableName = QStringLiteral("EclipseSource");
const QString xcodeVersionVariableName = QStringLiteral("XcodeVersion");
const QString xcodePathVariableName = QStringLiteral("XcodePath");
const QString xcodeUserSelectionVariableName = QStringLiteral("XcodeSource");
const QString arpSizeVariableName = QStringLiteral("ArpSize");
const QString installerFilePathVariableName = QStringLiteral("InstallerFilePath");
// Begins with a lower-case letter, unlike the other variable names here. Manifests refer to the
// text as it is spelled, so changing the case to match its neighbours would change an external
// name.
const QString userLogFilePathVariableName = QStringLiteral("userLogFilePath");
const QString productLockDirectoryVariableName = QStringLiteral("ProductLockDirectory");

// Suffixes that, appended to a component-graph node's id, name its per-node variables.
const QString nodeIsEnabledSuffix = QStringLiteral("_IsEnabled");
// The underscore is part of the suffix, so it is appended to the id directly: a node with the id
// "tools" gets "tools_IsInstalled".
const QString nodeIsInstalledSuffix = QStringLiteral("_IsInstalled");
const QString nodeIsSelectedSuffix = QStringLiteral("_IsSelected");

// Folder names, paths and file names. Paths may hold unexpanded meta-variable references such as [UserHome].
const QString zolvaFolderName = QStringLiteral("Zolva");
// Used for yopaDirectory, while the cache and download paths use the capitalised form. On a
// case-sensitive file system the two spellings are different folders, so they are not
// interchangeable.
const QString zolvaFolderNameLowCase = QStringLiteral("zolva");
const QString installerCacheFolderName = QStringLiteral("InstallerCache");
const QString installerInstancesFolderName = QStringLiteral("instances");
const QString packagesDirName = QStringLiteral("packages");
const QString installerCachePath =
    IO::JoinPath("[" + userHomeVariableName + "]", zolvaFolderName, installerCacheFolderName);
const QString yopaFileName = QStringLiteral("yopa");
// Joins "[EffectiveUserHome]" and "zolva". The bracketed part is still a reference, so the value
// has to be expanded before it can serve as a real directory; the same holds for
// installerCachePath above and zolvaDownloadPath below.
const QString yopaDirectory = IO::JoinPath("[" + effectiveUserHomeVariableName + "]", zolvaFolderNameLowCase);
// Starts with "[Downloads]", not "[UserDownloads]", because the text of userDownloadsVariableName
// is "Downloads".
const QString zolvaDownloadPath = IO::JoinPath("[" + userDownloadsVariableName + "]", zolvaFolderName);
const QString userLogFileFolderName = QStringLiteral("logs");
const QString defaultLogFolderPrefixName = QStringLiteral("ZolvaInstaller");
// An absolute macOS path with no variable in it, so it needs no expansion.
const QString xcodeDefaultPath = QStringLiteral("/Applications/Xcode.app");
// Relative to the root of the package and laid out as a macOS application bundle: the executable
// lies under Contents/MacOS, the manifest below under Contents/Resources. Both literals spell out
// the bundle name, so renaming the bundle means changing both.
const QString bootstrapperExecutableLocationInPackage = QStringLiteral("bootstrapper.app/Contents/MacOS/bootstrapper");
const QString bootstrapperManifestLocationInPackage =
    QStringLiteral("bootstrapper.app/Contents/Resources/") + bootstrapperManifestFileName;

// Lock-file names of the single-instance locks.
const QString bootstrapperLockFileName = QStringLiteral(".bootstrapper_lock_file");
// Each program has a lock name of its own, so holding one lock does not block another program even
// when the files share a folder. The leading dot hides the files in ordinary Unix listings.
const QString buildtoolLockFileName = QStringLiteral(".buildtool_lock_file");
const QString installerLockFileName = QStringLiteral(".installer_lock_file");
const QString stowkeeperLockFileName = QStringLiteral(".stowkeeper_lock_file");

// A line of 100 hyphens that separates sections of a log.
const QString dashLineLogSeparator = QString(100, u'-');

// Visual Studio names, built from a prefix, a year and suffixes.
const QString visualStudioPrefix = QStringLiteral("VS");
// Gives "VS2017". The macro below forms the identifier visualStudio2017Prefix by pasting the year
// between "visualStudio" and "Prefix", so the year constants must keep this naming pattern.
const QString visualStudio2017Prefix = visualStudioPrefix + QStringLiteral("2017");
const QString visualStudio2019Prefix = visualStudioPrefix + QStringLiteral("2019");
const QString visualStudio2022Prefix = visualStudioPrefix + QStringLiteral("2022");
// Suffixes bring their own leading underscore and are chained without a separator: "VS2019" +
// "_BuildTools" + "_Installed" gives "VS2019_BuildTools_Installed".
const QString visualStudioBuildToolsSuffix = QStringLiteral("_BuildTools");
const QString visualStudioDevenvSuffix = QStringLiteral("_Devenv");
const QString visualStudioInstallDirSuffix = QStringLiteral("_InstallDir");
const QString visualStudioInstalledSuffix = QStringLiteral("_Installed");
const QString visualStudioIsCompleteSuffix = QStringLiteral("_IsComplete");
const QString visualStudioInstalledInternalSuffix = QStringLiteral("_InstalledInternal");
// Together with the suffix below it encloses the product name: "NEED_VS2022_INTEGRATION", or
// "NEED_VS2022_BuildTools_INTEGRATION" for the build tools.
const QString visualStudioNeedIntegrationPrefix = QStringLiteral("NEED_");
const QString visualStudioNeedIntegrationSuffix = QStringLiteral("_INTEGRATION");
const QString visualStudioRunningSuffix = QStringLiteral("_Running");
// Extends the running suffix to "_Running_CurrentUser", so a change to visualStudioRunningSuffix
// reaches the per-user names of every year as well.
const QString visualStudioRunningCurrentUserSuffix = visualStudioRunningSuffix + QStringLiteral("_CurrentUser");
const QString visualStudioRunningOtherUsersSuffix = visualStudioRunningSuffix + QStringLiteral("_OtherUsers");
const QString visualStudioVCInstallDirSuffix = QStringLiteral("_VC_InstallDir");
const QString visualStudioVCInstalledSuffix = QStringLiteral("_VC_Installed");
// Carries no year: the value is "VS_Running_OtherUsers", next to per-year names such as
// "VS2017_Running_OtherUsers".
const QString visualStudioRunningOtherUsers = visualStudioPrefix + visualStudioRunningOtherUsersSuffix;
// Supporting another year takes more than an entry here: it also needs a year prefix above, a line
// that expands the macro below, and the matching extern declarations in the header.
const QStringList visualStudioVersionsSupported = {visualStudio2017Prefix, visualStudio2019Prefix,
                                                   visualStudio2022Prefix};
// Holds the same entries as the list above, so they are plain year prefixes such as "VS2017"
// without "_BuildTools"; a reader that wants a build tools name has to append the suffix.
const QStringList vsBuildToolsVersionsSupported = visualStudioVersionsSupported;

// The sixteen names of one Visual Studio year.
#define ZOLVA_DEFINE_VISUAL_STUDIO_NAMES(year)                                                                         \
    const QString visualStudio##year##BuildToolsInstallDir =                                                           \
        visualStudio##year##Prefix + visualStudioBuildToolsSuffix + visualStudioInstallDirSuffix;                      \
    const QString visualStudio##year##BuildToolsInstalled =                                                            \
        visualStudio##year##Prefix + visualStudioBuildToolsSuffix + visualStudioInstalledSuffix;                       \
    const QString visualStudio##year##BuildToolsVCInstallDir =                                                         \
        visualStudio##year##Prefix + visualStudioBuildToolsSuffix + visualStudioVCInstallDirSuffix;                    \
    const QString visualStudio##year##BuildToolsVCInstalled =                                                          \
        visualStudio##year##Prefix + visualStudioBuildToolsSuffix + visualStudioVCInstalledSuffix;                     \
    const QString visualStudio##year##Devenv = visualStudio##year##Prefix + visualStudioDevenvSuffix;                  \
    const QString visualStudio##year##InstallDir = visualStudio##year##Prefix + visualStudioInstallDirSuffix;          \
    const QString visualStudio##year##Installed = visualStudio##year##Prefix + visualStudioInstalledSuffix;            \
    const QString visualStudio##year##IsComplete = visualStudio##year##Prefix + visualStudioIsCompleteSuffix;          \
    const QString visualStudio##year##InstalledInternal =                                                              \
        visualStudio##year##Prefix + visualStudioInstalledInternalSuffix;                                              \
    const QString visualStudio##year##Running = visualStudio##year##Prefix + visualStudioRunningSuffix;                \
    const QString visualStudio##year##RunningCurrentUser =                                                             \
        visualStudio##year##Prefix + visualStudioRunningCurrentUserSuffix;                                             \
    const QString visualStudio##year##RunningOtherUsers =                                                              \
        visualStudio##year##Prefix + visualStudioRunningOtherUsersSuffix;                                              \
    const QString visualStudio##year##VCInstallDir = visualStudio##year##Prefix + visualStudioVCInstallDirSuffix;      \
    const QString visualStudio##year##VCInstalled = visualStudio##year##Prefix + visualStudioVCInstalledSuffix;        \
    const QString visualStudio##year##NeedIntegration =                                                                \
        visualStudioNeedIntegrationPrefix + visualStudio##year##Prefix + visualStudioNeedIntegrationSuffix;            \
    const QString visualStudio##year##BuildToolsNeedIntegration =                                                      \
        visualStudioNeedIntegrationPrefix + visualStudio##year##Prefix + visualStudioBuildToolsSuffix +                \
        visualStudioNeedIntegrationSuffix;

// For 2017 this defines, among others, visualStudio2017BuildToolsVCInstallDir as
// "VS2017_BuildTools_VC_InstallDir". The macro body ends with its own semicolon, so these lines
// take none. They must stay below all prefixes and suffixes, whose values are read when the names
// are built.
ZOLVA_DEFINE_VISUAL_STUDIO_NAMES(2017)
ZOLVA_DEFINE_VISUAL_STUDIO_NAMES(2019)
ZOLVA_DEFINE_VISUAL_STUDIO_NAMES(2022)

#undef ZOLVA_DEFINE_VISUAL_STUDIO_NAMES

} // namespace ZolvaInstaller::Core
