<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[CannotCreateFolderFileInTheWay|Entry[%1]]</source>
        <translation>'%1' is a file, not a folder: move it away or name another folder.</translation>
    </message>
    <message>
        <source>[UpdateCheckFileUnusable|File[%1]|Address[%2]|Arrived[%3]|Reason[%4]]</source>
        <translation>The file %1 downloaded from %2 cannot be used (%3 bytes arrived): %4</translation>
    </message>
    <message>
        <source>[UpdateCheckFileNotReceived|File[%1]|Address[%2]|Arrived[%3]]</source>
        <translation>The file %1 could not be downloaded from %2 (%3 bytes arrived): the check cannot use it.</translation>
    </message>
    <message>
        <source>[UpdateArchiveNotReceived|File[%1]|Address[%2]]</source>
        <translation>The update's archive %1 could not be downloaded from %2: nothing of the update is started, and the installed product stays as it is.</translation>
    </message>
    <message>
        <source>[UpdateArchiveUnusable|File[%1]|Address[%2]|Reason[%3]]</source>
        <translation>The update's archive %1 downloaded from %2 matches its checksum but cannot be unpacked: %3. Nothing of the update is started, and the installed product stays as it is.</translation>
    </message>
    <message>
        <source>[InstallationFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The installation did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[InstallationFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The installation did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[ModificationFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The modification did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[ModificationFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The modification did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[RepairFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The repair did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[RepairFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The repair did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[RemovalFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The removal did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[RemovalFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The removal did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[DownloadFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The download did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[DownloadFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The download did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[UpdateFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The update did not complete. The log files are in the folder %1. For help, visit the &lt;a href="%2"&gt;community forum&lt;/a&gt; or, with priority support, open a request in the &lt;a href="%3"&gt;service centre&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>[UpdateFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]</source>
        <translation>The update did not complete. The log files are in the folder %1. For help, visit the community forum at %2 or, with priority support, open a request in the service centre at %3.</translation>
    </message>
    <message>
        <source>[DisabledByPreventDowngradeDescription|Version[%1]]</source>
        <translation>A newer version (%1) of this component is already installed. It cannot be replaced by an older version.</translation>
    </message>
    <message>
        <source>[DisabledByPreventDowngradeTitle]</source>
        <translation>A newer version is installed</translation>
    </message>
    <message>
        <source>[ComponentLeftOutByInstallConditionBrief]</source>
        <translation>its install condition, which does not hold on this machine</translation>
    </message>
    <message>
        <source>[ComponentLeftOutByInstallConditionFull]</source>
        <translation>The package installs this component only where its install condition holds, and it does not hold on this machine (the log names the condition and its result).</translation>
    </message>
    <message>
        <source>[EndSecondLevelComponent|Component[%1]]</source>
        <translation>  └─ %1</translation>
    </message>
    <message>
        <source>[MiddleSecondLevelComponent|Component[%1]]</source>
        <translation>  ├─ %1</translation>
    </message>
    <message>
        <source>[EclipseErrorPathNotEclipseFile|Path[%1]]</source>
        <translation>'%1' is not an Eclipse launcher.</translation>
    </message>
    <message>
        <source>[EclipseErrorPathNotExecutable|Path[%1]]</source>
        <translation>The Eclipse launcher '%1' cannot be run: it is not executable.</translation>
    </message>
    <message>
        <source>[MissingRequiredDependency|Dependency[%1]|Version[%2]|Component[%3]]</source>
        <translation>'%3' requires '%1' in the version range %2, but the package has no component that matches it.</translation>
    </message>
    <message>
        <source>[RemovedProductCannotBeRestored|Product[%1]|Version[%2]]</source>
        <translation>%1 %2 was removed to upgrade it and cannot be restored. Install %1 %2 again.</translation>
    </message>
    <message>
        <source>[EclipseErrorPathNotFound|Path[%1]]</source>
        <translation>The Eclipse launcher '%1' does not exist.</translation>
    </message>
    <message>
        <source>[FinalizingInstallation]</source>
        <translation>Finalizing installation. It may take up to 5 minutes...</translation>
    </message>
    <message>
        <source>[FinalizingModification]</source>
        <translation>Finalizing modification. It may take up to 5 minutes...</translation>
    </message>
    <message>
        <source>[FinalizingRepair]</source>
        <translation>Finalizing repair. It may take up to 5 minutes...</translation>
    </message>
    <message>
        <source>[PreparingModification]</source>
        <translation>Preparing modification...</translation>
    </message>
    <message>
        <source>[UndoingPreparationsOnly]</source>
        <translation>Nothing was installed yet; undoing the preparations of the run...</translation>
    </message>
    <message>
        <source>[UndoingPreparationsOfADownload]</source>
        <translation>The download stops: the files downloaded so far stay in the download folder; undoing the preparations of the run...</translation>
    </message>
    <message>
        <source>[StoppingWithNothingToUndo]</source>
        <translation>Stopping. What is already done is kept...</translation>
    </message>
    <message>
        <source>[IDENameEclipse]</source>
        <translation>Eclipse IDE</translation>
    </message>
    <message>
        <source>[IDENameVisualStudio]</source>
        <translation>Microsoft Visual Studio</translation>
    </message>
    <message>
        <source>[IDENameVisualStudioBuildTools]</source>
        <translation>Microsoft C++ Build Tools</translation>
    </message>
    <message>
        <source>[IDENameVisualStudioBuildToolsVersion|Version[%1]]</source>
        <translation>Microsoft C++ Build Tools %1</translation>
    </message>
    <message>
        <source>[IDENameVisualStudioVersion|Version[%1]]</source>
        <translation>Microsoft Visual Studio %1</translation>
    </message>
    <message>
        <source>[XcodeErrorNoApplicationContents|Path[%1]]</source>
        <translation>'%1' is not an Xcode application: it has no Contents folder.</translation>
    </message>
    <message>
        <source>[XcodeErrorNoApplicationPlist|Path[%1]]</source>
        <translation>'%1' is not an Xcode application: it has no Contents/version.plist.</translation>
    </message>
    <message>
        <source>[XcodeErrorNotReadApplicationContents|Path[%1]]</source>
        <translation>The Contents folder of the Xcode application '%1' cannot be read.</translation>
    </message>
    <message>
        <source>[XcodeErrorNotReadApplicationPlist|Path[%1]]</source>
        <translation>The version.plist of the Xcode application '%1' cannot be read.</translation>
    </message>
    <message>
        <source>[XcodeErrorNotReadVersion|Path[%1]]</source>
        <translation>The Xcode version cannot be read from '%1'.</translation>
    </message>
    <message>
        <source>[XcodeErrorNotSupportedVersion|Version[%1]]</source>
        <translation>Xcode %1 is not supported by this product.</translation>
    </message>
    <message>
        <source>[BackEndFolderMissing|Folder[%1]]</source>
        <translation>The back end (stowkeeper) is missing: the folder '%1', where this installer looks for it, does not exist. Unpack the installer again together with the stowkeeper folder it came with.</translation>
    </message>
    <message>
        <source>[BackEndManifestMissing|Manifest[%1]]</source>
        <translation>The back end (stowkeeper) is missing: its manifest '%1', where this installer looks for it, does not exist. Unpack the installer again together with the stowkeeper folder it came with.</translation>
    </message>
    <message>
        <source>[BackEndProgramMissing|Program[%1]|Manifest[%2]]</source>
        <translation>The back end (stowkeeper) is missing: its program '%1', which its manifest '%2' lists, does not exist. Unpack the installer again together with the stowkeeper folder it came with.</translation>
    </message>
    <message>
        <source>[PackageFolderNotFound|Folder[%1]|Manifest[%2]]</source>
        <translation>The package folder '%1' does not exist. Give the folder that holds the package's %2.</translation>
    </message>
    <message>
        <source>[PackagePathIsAFile|Path[%1]|Manifest[%2]]</source>
        <translation>'%1' is a file, not a package folder. Give the folder that holds the package's %2.</translation>
    </message>
    <message>
        <source>[DownloadOnlyWithoutBootstrapper]</source>
        <translation>This package includes no bootstrapper, so its products cannot be downloaded for a later installation (download only): a download-only folder carries the bootstrapper that installs from it. Install the product from this package instead, or use a package that includes a bootstrapper.</translation>
    </message>
    <message>
        <source>[MissingPayloadFromPackageOnly]</source>
        <translation>Only a package folder that holds the file can bring it: run the installer again with --package-path and that folder.</translation>
    </message>
</context>
</TS>
