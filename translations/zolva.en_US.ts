<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[CommandLineErrorStepParsingInvalidProperty|Name[%1]]</source>
        <translation>The option '%1' needs a value of the form NAME=VALUE.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingMissingValue|Name[%1]]</source>
        <translation>The option '%1' needs a value. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingNotUtf8|Name[%1]]</source>
        <translation>The value of '%1' on the command line is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileLine|Line[%1]|File[%2]]</source>
        <translation>Line %1 of the option file '%2' cannot be used. Each line must be name=value with the name of an option (a flag as name=). Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileLineNotUtf8|Line[%1]|File[%2]]</source>
        <translation>Line %1 of the option file '%2' is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileLineNul|Line[%1]|File[%2]]</source>
        <translation>Line %1 of the option file '%2' holds a NUL character.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileLineOptionFile|Line[%1]|File[%2]|Name[%3]]</source>
        <translation>Line %1 of the option file '%2' names an option file ('%3'): only the command line names the one option file that is read.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileMissing|File[%1]|Name[%2]]</source>
        <translation>The option file '%1' (--%2) does not exist.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileTooLarge|File[%1]|Limit[%2]]</source>
        <translation>The option file '%1' is larger than %2 bytes, far more than options take; it is not read.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingSecondOptionFile|Name[%1]]</source>
        <translation>The option '%1' is given more than once: one option file is read, and it is not known which one was meant.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingOptionFileUnreadable|File[%1]]</source>
        <translation>The option file '%1' does not exist or cannot be read.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingUnexpectedValue|Name[%1]]</source>
        <translation>The option '%1' takes no value. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingUnknownOption|Name[%1]]</source>
        <translation>Unknown option '%1'. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsing]</source>
        <translation>The command line cannot be read. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepValidationParameterInvalidValueGeneral|Name[%1]]</source>
        <translation>The value of the option '--%1' is not valid. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepValidationParameterInvalidValueSpecific|Name[%1]|Value[%2]]</source>
        <translation>The value '%2' of the option '--%1' is not valid. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepValidationParameterMissed|Name[%1]]</source>
        <translation>The option '--%1' is required. Run the program with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamAction]</source>
        <translation>The operation: install, repair, remove, unregister or complete-session.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamAdditional]</source>
        <translation>Sets a property for the run, written as NAME=VALUE; may be given more than once.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamComponentId]</source>
        <translation>The id of the component, when no component manifest is given.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamComponentLang]</source>
        <translation>The language of the component, when no component manifest is given.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamComponentManifest]</source>
        <translation>The path of the package's manifest file (with its signature file beside it).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamComponentVer]</source>
        <translation>The version of the component, when no component manifest is given.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamComponents]</source>
        <translation>The components, as component ids separated by ":" (no blanks, no commas). A list of ids alone selects exactly those components. The word all selects every component, the word default the product's default ones; after either, +id adds a component (default:+zolva.docs); -id is taken but leaves no component out (to leave components out, list the ones to select). In a modify the value is the whole new selection: installed components it does not select are removed.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamConfig]</source>
        <translation>Reads further options from the given file (one NAME=VALUE per line).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamContinueWithOptionalError]</source>
        <translation>Goes on when a component that is not required fails.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamDownloadCache]</source>
        <translation>The folder for downloaded packages.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamDownloadDir]</source>
        <translation>The folder to download into.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamEula]</source>
        <translation>With the value accept, accepts the license agreement, so a silent installation can proceed (--eula accept).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamForce]</source>
        <translation>Carries out the operation even if the package is already in the requested state.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamHelp]</source>
        <translation>Shows this help and exits.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamIgnoreErrors]</source>
        <translation>Goes on past errors of single installation steps.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstallAction]</source>
        <translation>The operation: install, modify, repair, remove, update (check for an update of the product and start it) or downloadonly (download the packages without installing them).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstallDirId]</source>
        <translation>The id under which the installation folder is recorded.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstallDir]</source>
        <translation>The installation folder.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstallerCache]</source>
        <translation>The package's folder in the installer cache.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstallerId]</source>
        <translation>The id of the installer that asks for the operation.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamInstance]</source>
        <translation>The installation instance to work in.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamListComponents]</source>
        <translation>Lists the components of the product and exits.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamListInstances]</source>
        <translation>Lists the installation instances and exits.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamListProducts]</source>
        <translation>Lists the installed products and exits.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamLogDir]</source>
        <translation>The folder for the log files.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamPackageCache]</source>
        <translation>The folder for downloaded packages.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamPackageId]</source>
        <translation>The id of the package.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamPackagePath]</source>
        <translation>The path of the package to install.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamPackageVer]</source>
        <translation>The version of the package.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProductId]</source>
        <translation>The id of the product the package belongs to.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProductLang]</source>
        <translation>The language of the product the package belongs to.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProductLanguage]</source>
        <translation>The language of the product.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProductVer]</source>
        <translation>The version of the product the package belongs to.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProductVersion]</source>
        <translation>The version of the product.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamProxy]</source>
        <translation>The proxy server to use for downloads, as [user[:password]@]host[:port].</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamSession]</source>
        <translation>The id of the installation session whose deferred work this run adds to.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamShowZolvaSWImprovementProgramConsent]</source>
        <translation>Asks whether to take part in the software improvement program.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamSilent]</source>
        <translation>Installs without a user interface (-c and --cli do the same).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextParamZolvaSWImprovementProgramConsent]</source>
        <translation>Takes part in the software improvement program (yes or no).</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextSectionAdditionalParameters|ShortProperty[%1]|LongProperty[%2]]</source>
        <translation>Properties:
    -%1 NAME=VALUE or --%2 NAME=VALUE sets the property NAME for the run.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextSectionIDEParametersHeader]</source>
        <translation>Properties for the integration with development environments:</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextSectionIDEParametersXcode]</source>
        <translation>    --property XcodePath=PATH integrates the package with the Xcode application at PATH.</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextSectionOptions|OptionsListing[%1]]</source>
        <translation>Options:
%1</translation>
    </message>
    <message>
        <source>[CommandLineHelpTextSectionUsage|ApplicationName[%1]]</source>
        <translation>Usage: %1 [options]</translation>
    </message>
    <message>
        <source>[IDENameXcode]</source>
        <translation>Xcode:</translation>
    </message>
    <message>
        <source>[MacOSAdministrativePrivilegesRequestHeader]</source>
        <translation>The installer needs administrator rights to continue.</translation>
    </message>
    <message>
        <source>[NotAllowedSymbolsMessageHybrid|Symbols[%1]]</source>
        <translation>The path must not contain spaces or any of these characters: %1</translation>
    </message>
    <message>
        <source>[NotAllowedSymbolsMessageSpaces]</source>
        <translation>The path must not contain spaces.</translation>
    </message>
    <message>
        <source>[NotAllowedSymbolsMessageSymbols|Symbols[%1]]</source>
        <translation>The path must not contain any of these characters: %1</translation>
    </message>
    <message>
        <source>[VersionRangeExactRangeExclusive|MinimalVersion[%1]|MaximalVersion[%2]]</source>
        <translation>a version above %1 and below %2</translation>
    </message>
    <message>
        <source>[VersionRangeExactRangeInclusive|MinimalVersion[%1]|MaximalVersion[%2]]</source>
        <translation>a version from %1 to %2</translation>
    </message>
    <message>
        <source>[VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive|MinimalVersion[%1]|MaximalVersion[%2]]</source>
        <translation>a version above %1 up to %2</translation>
    </message>
    <message>
        <source>[VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive|MinimalVersion[%1]|MaximalVersion[%2]]</source>
        <translation>a version from %1 and below %2</translation>
    </message>
    <message>
        <source>[VersionRangeExactVersion|Version[%1]]</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>[VersionRangeMaximalVersionExclusive|MaximalVersion[%1]]</source>
        <translation>a version below %1</translation>
    </message>
    <message>
        <source>[VersionRangeMaximalVersionInclusive|MaximalVersion[%1]]</source>
        <translation>version %1 or earlier</translation>
    </message>
    <message>
        <source>[VersionRangeMinimalVersionExclusive|MinimalVersion[%1]]</source>
        <translation>a version above %1</translation>
    </message>
    <message>
        <source>[VersionRangeMinimalVersionInclusive|MinimalVersion[%1]]</source>
        <translation>version %1 or later</translation>
    </message>
    <message>
        <source>[StepErrorPayloadMissing|File[%1]]</source>
        <translation>The payload file '%1' does not exist.</translation>
    </message>
    <message>
        <source>[StepErrorPayloadChecksumMismatch|File[%1]|Algorithm[%2]|Expected[%3]|Found[%4]]</source>
        <translation>The payload file '%1' is damaged or was changed: its %2 checksum is %4, the package expects %3.</translation>
    </message>
    <message>
        <source>[StepErrorPayloadRefused|File[%1]]</source>
        <translation>The payload file '%1' did not pass its integrity check.</translation>
    </message>
    <message>
        <source>[StepErrorDependenciesMissing|Dependencies[%1]]</source>
        <translation>Required packages are not installed: %1.</translation>
    </message>
    <message>
        <source>[StepErrorForeignFiles|Folder[%1]|Count[%2]|Files[%3]]</source>
        <translation>The installation folder '%1' already holds files that no installed package owns (%2 in all), among them %3. Nothing was installed: move them away or choose another folder.</translation>
    </message>
</context>
</TS>
