<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[SilentErrorDescriptionAdminRights]</source>
        <translation>Administrator rights are required to run this installation. Run the installer again as an administrator.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionConfigurationManifests]</source>
        <translation>The installer configuration could not be loaded.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionEULANotAccepted]</source>
        <translation>The license agreement was not accepted. Pass --eula accept to accept it.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadCacheLocationChanged|Path[%1]]</source>
        <translation>The download cache location was changed to '%1'.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadCacheLocationIsLocked|Path[%1]|LockedPath[%2]]</source>
        <translation>The download cache location cannot be changed to '%1': it is locked to '%2'.</translation>
    </message>
    <message>
        <source>[SilentMessageFailLoadPackage|Path[%1]]</source>
        <translation>The package '%1' could not be loaded.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionProductIDIsNotSet]</source>
        <translation>No product is given. Pass the product with --product-id.</translation>
    </message>
    <message>
        <source>[SilentMessageFailAmbiguousVersions|Number[%1]]</source>
        <translation>%1 versions of the product are installed. Choose one with --product-ver:</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductAlreadyInstalled|ProductId[%1]]</source>
        <translation>The product '%1' is already installed.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotInstalledModify|ProductId[%1]]</source>
        <translation>The product '%1' cannot be modified: it is not installed.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotInstalledRepair|ProductId[%1]]</source>
        <translation>The product '%1' cannot be repaired: it is not installed.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotInstalledRemove|ProductId[%1]]</source>
        <translation>The product '%1' cannot be removed: it is not installed.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotInstalledUpdate|ProductId[%1]]</source>
        <translation>The product '%1' cannot be updated: it is not installed.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotFound|ProductId[%1]]</source>
        <translation>The product '%1' was not found in the package or among the installed products. Check --product-id, --product-ver and --product-lang.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductIsNotFoundWithoutPackage|ProductId[%1]]</source>
        <translation>The product '%1' is not among the installed products, and no package was given to find it in: name the package folder with --package-path, or check --product-id, --product-ver and --product-lang.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionActiveProductRequestedActionIsNotSupported|ProductId[%1]]</source>
        <translation>The requested action is not supported for the product '%1'.</translation>
    </message>
    <message>
        <source>[SilentMessageCutShortRemovalCompleted|ProductId[%1]]</source>
        <translation>The removal of the product '%1' that an earlier run began and did not end is completed.</translation>
    </message>
    <message>
        <source>[SilentMessageCutShortRemovalNotCompleted|ProductId[%1]]</source>
        <translation>The removal of the product '%1' that an earlier run began and did not end could not be completed; the next removal of it tries again.</translation>
    </message>
    <message>
        <source>[SilentMessageInstallUpdateSuccessfullyStarted]</source>
        <translation>The update was started.</translation>
    </message>
    <message>
        <source>[SilentMessageUninstallationSuccessfullyCompleted]</source>
        <translation>The removal completed successfully.</translation>
    </message>
    <message>
        <source>[SilentMessageInstallationSuccessfullyCompleted]</source>
        <translation>The installation completed successfully.</translation>
    </message>
    <message>
        <source>[SilentMessageNoUpdatesFound]</source>
        <translation>No updates were found.</translation>
    </message>
    <message>
        <source>[SilentMessageCompletedWithCode|Reason[%1]]</source>
        <translation>The installer finished with code %1.</translation>
    </message>
    <message>
        <source>[SilentMessageFailLoadPackages]</source>
        <translation>The product's packages could not be loaded.</translation>
    </message>
    <message>
        <source>[SilentMessageNoVisibleComponent|Product[%1]]</source>
        <translation>The product '%1' has no visible component: a component is listed when its manifest has "visible": true.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSelectComponents]</source>
        <translation>The components could not be selected.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSelectComponentsList|Reason[%1]]</source>
        <translation>These components were not found: %1</translation>
    </message>
    <message>
        <source>[SilentMessageExclusionsNotApplied|Components[%1]]</source>
        <translation>Not left out: %1. After all or default, an id written with "-" leaves no component out; to leave components out, give the list of the components to select instead.</translation>
    </message>
    <message>
        <source>[SilentMessageLeftOutByInstallCondition|Component[%1]]</source>
        <translation>Not installed: %1. Its install condition does not hold on this machine (the log names the condition and its result).</translation>
    </message>
    <message>
        <source>[SilentMessageLeftOutByPrerequisite|Component[%1]]</source>
        <translation>Not installed: %1. A prerequisite check of it failed on this machine (the log names the check).</translation>
    </message>
    <message>
        <source>[SilentMessageLeftOutByDowngrade|Component[%1]]</source>
        <translation>Not installed: %1. A newer version of it is installed.</translation>
    </message>
    <message>
        <source>[SilentMessageCheckUpdateStarted]</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <source>[SilentMessageCheckUpdateFailed]</source>
        <translation>The check for updates failed.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadUpdate]</source>
        <translation>Downloading the update...</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryInternalError|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1'.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryLockedGeneral|Path[%1]|LockedPath[%2]]</source>
        <translation>The installation directory cannot be set to '%1': it is locked to '%2'.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryLockedByProduct|Path[%1]|LockedPath[%2]|Product[%3]]</source>
        <translation>The installation directory cannot be set to '%1': %3 locks it to '%2'.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryInsufficientPermissions|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1': you have no permission to write there.</translation>
    </message>
    <message>
        <source>[SilentErrorDescriptionProductVersionIsNeeded|ProductId[%1]|Versions[%2]]</source>
        <translation>The product '%1' is there in several versions (%2): --product-ver must name one.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryCannotCreate|Path[%1]|Reason[%2]]</source>
        <translation>The installation directory '%1' cannot be created: %2.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryNoDirectory|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1': it is not a directory.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath|Path[%1]|RestrictedSymbolsMessage[%2]]</source>
        <translation>The installation directory cannot be set to '%1'. %2</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryOccupiedByInstance|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1': another installer instance uses it.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancelling]</source>
        <translation>Cancelling: nothing has been changed yet.</translation>
    </message>
    <message>
        <source>[SilentMessageWaitedForProgramEnded|Program[%1]|Process[%2]]</source>
        <translation>The program '%1' (process %2), which the run was waiting for, was ended with what it had started.</translation>
    </message>
    <message>
        <source>[SilentMessageBackEndEndedBySignal|Process[%1]|Signal[%2]|Name[%3]]</source>
        <translation>The back end (process %1) was ended by signal %2 (%3) from outside the installer: the step in progress was not finished.</translation>
    </message>
    <message>
        <source>[SilentMessageRunWaitsOnStoppedProgram|Program[%1]|Process[%2]]</source>
        <translation>The run waits: the program '%1' (process %2) is stopped and the run goes on once it is continued (kill -CONT %2).</translation>
    </message>
    <message>
        <source>[SilentMessageSignalDuringFailureRollback]</source>
        <translation>The installation failed and its changes are being rolled back; the run ends when that is done (a second Ctrl-C ends it at once, leaving the rollback unfinished).</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancellingInstallation]</source>
        <translation>Cancelling: the step in progress is finished first, then what this run installed is removed again. Press Ctrl+C once more to stop at once (what was installed then stays).</translation>
    </message>
    <message>
        <source>[SilentMessageStoppedAtOnce]</source>
        <translation>Stopped at once by a second signal: the back-end run in progress and the programs it started were ended, and what they did stays. The next run of the same command completes what was left.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancellingDownload]</source>
        <translation>Cancelling: the download stops; the files downloaded so far stay in the download folder. Press Ctrl+C once more to stop at once.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadCancelled]</source>
        <translation>The download was cancelled: the files downloaded so far stay in the download folder, but the offline package is not complete. Run the download again to complete it.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancelled]</source>
        <translation>The run was cancelled; nothing of it remains installed.</translation>
    </message>
    <message>
        <source>[ServiceMessageListingCancelled|Signal[%1]]</source>
        <translation>The listing was cancelled by %1 before it was complete; what it waited for was ended.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancellingRemoval]</source>
        <translation>Cancelling: the step in progress is finished first, then the removal stops; what it removed already stays removed. Press Ctrl+C once more to stop at once.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancellingRepair]</source>
        <translation>Cancelling: the step in progress is finished first, then the repair stops; the product stays installed. Press Ctrl+C once more to stop at once.</translation>
    </message>
    <message>
        <source>[SilentMessageCancelAfterLastChange]</source>
        <translation>The cancel came after the last change: nothing was left to stop, so the run was completed.</translation>
    </message>
    <message>
        <source>[SilentMessageRunCancellingModification]</source>
        <translation>Cancelling: the step in progress is finished first, then the components this run added are removed again; those it removed stay removed. Press Ctrl+C once more to stop at once.</translation>
    </message>
    <message>
        <source>[SilentMessageModificationCancelled]</source>
        <translation>The modification was cancelled: the components it added are removed again, those it removed stay removed; the product stays installed.</translation>
    </message>
    <message>
        <source>[SilentMessageRepairCancelled]</source>
        <translation>The repair was cancelled: the product stays installed. Run the repair again to finish it.</translation>
    </message>
    <message>
        <source>[SilentMessageRemovalCancelled]</source>
        <translation>The removal was cancelled: what it removed stays removed, the rest of the product may still be in place. Run the removal again to finish it.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryReserved|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1': the root folder, the home folder itself and the folders of the installer and of its package cannot hold an installation. Choose a folder of its own, such as a new folder in the home folder.</translation>
    </message>
    <message>
        <source>[SilentMessageFailSetInstallationDirectoryRelative|Path[%1]]</source>
        <translation>The installation directory cannot be set to '%1': give an absolute path, one that starts with '/'.</translation>
    </message>
    <message>
        <source>[SilentMessageStartInstallation]</source>
        <translation>Starting the installation...</translation>
    </message>
    <message>
        <source>[SilentMessageStartModification]</source>
        <translation>Starting the modification...</translation>
    </message>
    <message>
        <source>[SilentMessageStartRepair]</source>
        <translation>Starting the repair...</translation>
    </message>
    <message>
        <source>[SilentMessageStartRemoval]</source>
        <translation>Starting the removal...</translation>
    </message>
    <message>
        <source>[SilentMessageStartDownload]</source>
        <translation>Starting the download...</translation>
    </message>
    <message>
        <source>[SilentMessageModificationSuccessfullyCompleted]</source>
        <translation>The modification completed successfully.</translation>
    </message>
    <message>
        <source>[SilentMessageRepairSuccessfullyCompleted]</source>
        <translation>The repair completed successfully.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadSuccessfullyCompleted]</source>
        <translation>The download completed successfully.</translation>
    </message>
    <message>
        <source>[SilentMessageFailPrerequisites]</source>
        <translation>The run cannot go on: a required check failed.</translation>
    </message>
    <message>
        <source>[SilentMessageInstalledLocation|Path[%1]]</source>
        <translation>Installed to '%1'.</translation>
    </message>
    <message>
        <source>[SilentMessageConnectionError]</source>
        <translation>The download server was not reached. Check the network connection and the proxy settings.</translation>
    </message>
    <message>
        <source>[CLIRetryDownloadConfirmationText]</source>
        <translation>A file could not be downloaded:</translation>
    </message>
    <message>
        <source>[CLIListOfInstances]</source>
        <translation>Installation instances:</translation>
    </message>
    <message>
        <source>[CLIDefault]</source>
        <translation>default</translation>
    </message>
    <message>
        <source>[NoProductsInstalled]</source>
        <translation>No products are installed.</translation>
    </message>
    <message>
        <source>[ListComponentsErrorDescriptionProductIsNotSet]</source>
        <translation>The product to list is not decided: no installed product matches. Name it with --product-id and its version with --product-ver.</translation>
    </message>
    <message>
        <source>[ListComponentsErrorDescriptionProductIDIsNotSet]</source>
        <translation>Several products are installed. Choose one with --product-id:</translation>
    </message>
    <message>
        <source>[ListComponentsErrorDescriptionProductVersionIsNotSet|Reason[%1]]</source>
        <translation>Several versions of the product '%1' are installed. Choose one with --product-ver:</translation>
    </message>
    <message>
        <source>[ListComponentsErrorDescriptionPackageProductIDIsNotSet]</source>
        <translation>The package holds several products. Choose one with --product-id:</translation>
    </message>
    <message>
        <source>[ListComponentsErrorDescriptionPackageProductVersionIsNotSet|Reason[%1]]</source>
        <translation>The package holds several versions of the product '%1'. Choose one with --product-ver:</translation>
    </message>
</context>
</TS>
