#pragma once

#include <QString>
#include <QStringList>

// The fixed names that the installer and stowkeeper share: manifest file
// names, meta-variable names, folder and lock-file names, the Visual Studio
// names of the IDE integration and the architecture names. They name files on
// disk and the variables that manifests reference, so their values are part
// of the system's external form; code refers to them by name.
//
// Each is one program-wide value built before main() from the definitions in
// core_constants.cpp (composed ones after their parts). Do not read them from
// another unit's static initialiser, which may run first.
namespace ZolvaInstaller::Core {

// Architecture names.
extern const QString hostArchitecturex64;
extern const QString hostArchitecturex86;

// Manifest and cache file names: a manifest file is named by its base name and the extension.
extern const QString manifestFileExtension;
extern const QString bootstrapperManifestFileName;
extern const QString channelManifestFileName;
extern const QString fileListManifestFileName;
extern const QString installerManifestFileName;
extern const QString manifestFileName;
extern const QString stowkeeperManifestFileName;
extern const QString packageManifestFileName;
extern const QString stateManifestFileName;
extern const QString sharedManifestFileName;
// The back end's scratch folder, beside its database: the journals of its
// installations and what else a run keeps there until its end.
extern const QString backEndScratchFolderName;
extern const QString downloadConfigurationManifestFileName;
extern const QString fileListCacheFileName;

// Names of meta-variables, as manifests reference them in square brackets.
extern const QString consoleModeVariableName;
extern const QString parentProcessNameVariableName;
extern const QString hostArchitectureVariableName;
extern const QString hostArchitectureNameVariableName;
extern const QString operatingSystemVersionVariableName;
extern const QString operatingSystemTypeVariableName;
extern const QString operatingSystemFamilyVariableName;
extern const QString operatingSystemFriendlyNameVariableName;
extern const QString applicationCacheVariableName;
extern const QString commonApplicationDataVariableName;
extern const QString commonFiles32FolderVariableName;
extern const QString installDirVariableName;
extern const QString localApplicationDataVariableName;
extern const QString payloadVariableName;
extern const QString programFiles32FolderVariableName;
extern const QString systemDriveVariableName;
extern const QString systemFolderVariableName;
extern const QString system32FolderVariableName;
extern const QString windowsFolderVariableName;
extern const QString tempFolderVariableName;
extern const QString userHomeVariableName;
extern const QString effectiveUserHomeVariableName;
extern const QString commonStartMenuVariableName;
extern const QString commonStartMenuProgramsVariableName;
extern const QString commonStartMenuProgramsStartUpVariableName;
extern const QString localStartMenuVariableName;
extern const QString localStartMenuProgramsVariableName;
extern const QString localStartMenuProgramsStartUpVariableName;
extern const QString userDesktopVariableName;
extern const QString userDocumentsVariableName;
extern const QString userDownloadsVariableName;
extern const QString publicVariableName;
extern const QString publicDesktopVariableName;
extern const QString publicDocumentsVariableName;
extern const QString publicDownloadsVariableName;
extern const QString userProfilesVariableName;
extern const QString downloadCacheVariableName;
extern const QString installerCacheVariableName;
extern const QString unifiedPackagesCacheVariableName;
extern const QString instanceIdVariableName;
extern const QString installerLocationVariableName;
extern const QString adminInstallerLocationVariableName;
extern const QString installerExecutableFileVariableName;
extern const QString installerCacheRootPath;
extern const QString eclipsePathVariableName;
extern const QString eclipseUserVisiblePathVariableName;
extern const QString eclipseDefaultCustomPathVariableName;
extern const QString eclipseUserSelectionVariableName;
extern const QString xcodeVersionVariableName;
extern const QString xcodePathVariableName;
extern const QString xcodeUserSelectionVariableName;
extern const QString arpSizeVariableName;
extern const QString installerFilePathVariableName;
extern const QString userLogFilePathVariableName;
extern const QString productLockDirectoryVariableName;

// Suffixes that, appended to a component-graph node's id, name its per-node variables.
extern const QString nodeIsEnabledSuffix;
extern const QString nodeIsInstalledSuffix;
extern const QString nodeIsSelectedSuffix;

// Folder names, paths and file names. Paths may hold unexpanded meta-variable references such as [UserHome].
extern const QString zolvaFolderName;
extern const QString zolvaFolderNameLowCase;
extern const QString installerCacheFolderName;
extern const QString installerInstancesFolderName;
extern const QString packagesDirName;
extern const QString installerCachePath;
extern const QString yopaFileName;
extern const QString yopaDirectory;
extern const QString zolvaDownloadPath;
extern const QString userLogFileFolderName;
extern const QString defaultLogFolderPrefixName;
extern const QString xcodeDefaultPath;
extern const QString bootstrapperExecutableLocationInPackage;
extern const QString bootstrapperManifestLocationInPackage;

// Lock-file names of the single-instance locks.
extern const QString bootstrapperLockFileName;
extern const QString buildtoolLockFileName;
extern const QString installerLockFileName;
extern const QString stowkeeperLockFileName;

// A line of 100 hyphens that separates sections of a log.
extern const QString dashLineLogSeparator;

// Visual Studio names, built from a prefix, a year and suffixes.
extern const QString visualStudioPrefix;
extern const QString visualStudio2017Prefix;
extern const QString visualStudio2019Prefix;
extern const QString visualStudio2022Prefix;
extern const QString visualStudioBuildToolsSuffix;
extern const QString visualStudioDevenvSuffix;
extern const QString visualStudioInstallDirSuffix;
extern const QString visualStudioInstalledSuffix;
extern const QString visualStudioIsCompleteSuffix;
extern const QString visualStudioInstalledInternalSuffix;
extern const QString visualStudioNeedIntegrationPrefix;
extern const QString visualStudioNeedIntegrationSuffix;
extern const QString visualStudioRunningSuffix;
extern const QString visualStudioRunningCurrentUserSuffix;
extern const QString visualStudioRunningOtherUsersSuffix;
extern const QString visualStudioVCInstallDirSuffix;
extern const QString visualStudioVCInstalledSuffix;
extern const QString visualStudioRunningOtherUsers;
extern const QStringList visualStudioVersionsSupported;
extern const QStringList vsBuildToolsVersionsSupported;

// Visual Studio 2017.
extern const QString visualStudio2017BuildToolsInstallDir;
extern const QString visualStudio2017BuildToolsInstalled;
extern const QString visualStudio2017BuildToolsVCInstallDir;
extern const QString visualStudio2017BuildToolsVCInstalled;
extern const QString visualStudio2017Devenv;
extern const QString visualStudio2017InstallDir;
extern const QString visualStudio2017Installed;
extern const QString visualStudio2017IsComplete;
extern const QString visualStudio2017InstalledInternal;
extern const QString visualStudio2017Running;
extern const QString visualStudio2017RunningCurrentUser;
extern const QString visualStudio2017RunningOtherUsers;
extern const QString visualStudio2017VCInstallDir;
extern const QString visualStudio2017VCInstalled;
extern const QString visualStudio2017NeedIntegration;
extern const QString visualStudio2017BuildToolsNeedIntegration;

// Visual Studio 2019.
extern const QString visualStudio2019BuildToolsInstallDir;
extern const QString visualStudio2019BuildToolsInstalled;
extern const QString visualStudio2019BuildToolsVCInstallDir;
extern const QString visualStudio2019BuildToolsVCInstalled;
extern const QString visualStudio2019Devenv;
extern const QString visualStudio2019InstallDir;
extern const QString visualStudio2019Installed;
extern const QString visualStudio2019IsComplete;
extern const QString visualStudio2019InstalledInternal;
extern const QString visualStudio2019Running;
extern const QString visualStudio2019RunningCurrentUser;
extern const QString visualStudio2019RunningOtherUsers;
extern const QString visualStudio2019VCInstallDir;
extern const QString visualStudio2019VCInstalled;
extern const QString visualStudio2019NeedIntegration;
extern const QString visualStudio2019BuildToolsNeedIntegration;

// Visual Studio 2022.
extern const QString visualStudio2022BuildToolsInstallDir;
extern const QString visualStudio2022BuildToolsInstalled;
extern const QString visualStudio2022BuildToolsVCInstallDir;
extern const QString visualStudio2022BuildToolsVCInstalled;
extern const QString visualStudio2022Devenv;
extern const QString visualStudio2022InstallDir;
extern const QString visualStudio2022Installed;
extern const QString visualStudio2022IsComplete;
extern const QString visualStudio2022InstalledInternal;
extern const QString visualStudio2022Running;
extern const QString visualStudio2022RunningCurrentUser;
extern const QString visualStudio2022RunningOtherUsers;
extern const QString visualStudio2022VCInstallDir;
extern const QString visualStudio2022VCInstalled;
extern const QString visualStudio2022NeedIntegration;
extern const QString visualStudio2022BuildToolsNeedIntegration;
} // namespace ZolvaInstaller::Core
