<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[FixedPrereqErrorBriefFailedCheckEnoughSpace]</source>
        <translation>The free disk space could not be checked</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefNoAdminRights]</source>
        <translation>Administrator rights are required</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefNoPermission]</source>
        <translation>Not enough permissions</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefNotEnoughSpace]</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefOtherInstallActive]</source>
        <translation>Another installation is running</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefTempFolder]</source>
        <translation>The temporary folder cannot be used</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorBriefUnsupportedFileSystems|FileSystem[%1]]</source>
        <translation>The file system %1 is not supported</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrFailedCheckEnoughSpace|Reason[%1]|Required[%2]]</source>
        <translation>The free disk space could not be checked (%1). The installation needs %2.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrNoAdminRights]</source>
        <translation>Run the installer as an administrator (for example with sudo) and try again.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrNoPermission|DirectoryName[%1]]</source>
        <translation>Not enough permissions to write to the folder '%1'.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrReadOnlyFileSystem|DirectoryName[%1]]</source>
        <translation>The folder '%1' lies on a file system that is mounted read-only: nothing can be written there, whatever the rights.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrNotEnoughSpaceQuota|Drive[%1]|Required[%2]]</source>
        <translation>No more space may be used on %1 (a disk quota or file size limit applies); the installation needs %2.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrNotEnoughSpace|Drive[%1]|Available[%2]|Required[%3]]</source>
        <translation>Drive %1 has %2 available, but the installation needs %3.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrOtherInstallActive]</source>
        <translation>Another installer is running. Wait until it has finished, or close it, and try again.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrTempFolder]</source>
        <translation>The installer needs a temporary folder it can write to. Check the TMPDIR setting and the rights on that folder.</translation>
    </message>
    <message>
        <source>[FixedPrereqErrorDescrUnsupportedFileSystems|FileSystem[%1]]</source>
        <translation>The installation folder is on a %1 file system, which is not supported. Choose a folder on another drive.</translation>
    </message>
    <message>
        <source>[PreRequisiteBlockingProcessDescriptionSilent|Name[%1]]</source>
        <translation>Close these programs and run the installer again:%1</translation>
    </message>
    <message>
        <source>[PreRequisiteBlockingProcessDescription|Name[%1]]</source>
        <translation>Close these programs and try again:%1</translation>
    </message>
    <message>
        <source>[PreRequisiteBlockingProcessTitle]</source>
        <translation>Programs that must be closed are running</translation>
    </message>
    <message>
        <source>[PreRequisiteCustomCheckerUnanswered|Checker[%1]|Reason[%2]]</source>
        <translation>The product's checker '%1' gave no answer, so the check counts as failed: %2.</translation>
    </message>
    <message>
        <source>[PreRequisiteManifestSignatureRemedy]</source>
        <translation>The installation would stop there, so nothing was installed. Use the package as it was signed, or sign the changed manifest again.</translation>
    </message>
    <message>
        <source>[PreRequisiteManifestSignatureTitle]</source>
        <translation>A component manifest does not match its signature</translation>
    </message>
    <message>
        <source>[PreRequisiteNotSupportedOSDescriptionSilent]</source>
        <translation>This product cannot be installed on this operating system.</translation>
    </message>
    <message>
        <source>[PreRequisiteNotSupportedOSDescription]</source>
        <translation>This product cannot be installed on this operating system. Check the product's system requirements.</translation>
    </message>
    <message>
        <source>[PreRequisiteNotSupportedOSTitle]</source>
        <translation>The operating system is not supported</translation>
    </message>
    <message>
        <source>[PreRequisiteNotTestedOSDescriptionSilent]</source>
        <translation>This product was not tested on this operating system; it may not work as expected.</translation>
    </message>
    <message>
        <source>[PreRequisiteNotTestedOSDescription]</source>
        <translation>This product was not tested on this operating system; it may not work as expected. You can go on with the installation.</translation>
    </message>
    <message>
        <source>[PreRequisiteNotTestedOSTitle]</source>
        <translation>The operating system was not tested</translation>
    </message>
    <message>
        <source>[PreRequisiteSupportedHostArchitectureDescription]</source>
        <translation>This product cannot be installed on a computer of this processor architecture.</translation>
    </message>
    <message>
        <source>[PreRequisiteSupportedHostArchitectureTitle]</source>
        <translation>The processor architecture is not supported</translation>
    </message>
    <message>
        <source>[PreRequisiteUnknownOSVersionDescription|Family[%1]]</source>
        <translation>The version of this operating system (%1) cannot be read, and this product is supported only on certain versions of it.</translation>
    </message>
    <message>
        <source>[PrereqErrorDescrNodeDisabledByDowngrade]</source>
        <translation>A newer version is already installed. Remove it first if you want to install this version.</translation>
    </message>
    <message>
        <source>[PrereqErrorNodeDisabledByDowngrade|Product[%1]|Version[%2]]</source>
        <translation>A newer version of %1 (%2) is already installed</translation>
    </message>
</context>
</TS>
