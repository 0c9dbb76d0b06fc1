/*
 * Holds the message keys of the core's own texts and declares the functions that translate and
 * check them. QT_TRANSLATE_NOOP leaves a key unchanged at run time and only marks it for Qt's
 * lupdate tool, so the lookup happens when a constant is passed to Translate. Because the whole
 * key is the lookup text, any edit to it, even to the name of a part, separates it from its
 * existing translations. The part names tell translators what a value means; only the marker
 * numbers decide where it goes.
 */
#pragma once

#include <QString>
#include <QtGlobal>

namespace ZolvaInstaller::Core {

// Every text a user reads is a key literal in square brackets that names the
// message and lists its values, e.g. "[SilentMessageFailLoadPackage|Path[%1]]".
// The literal is the source text of its translation in the context
// "UserVisibleStrings"; without a translation the literal itself is shown.
// Callers fill the %1, %2, ... markers of the result with QString::arg.
//
// Subsystems keep their own literals as named constants; the ones the core
// shows itself are declared here.
class UserVisibleStringsBase {
public:
    // Must stay equal to the context written out in each QT_TRANSLATE_NOOP below. The lupdate tool
    // reads the macro's arguments as plain string literals, so this constant cannot stand in for
    // them; if the two differed, Translate would search a context that has none of the keys.
    static constexpr const char* translationContext = "UserVisibleStrings";

    // The translation of `literal`, or the literal itself when the installed
    // translators have none (a warning is logged on every such call).
    static QString Translate(const char* literal);

    // Whether `literal` has the key syntax and numbers its markers 1, 2, 3, ...
    // Explains a refusal in the log.
    static bool isValidLiteral(const char* literal);

    // Whether `text`, a translation of `literal`, uses exactly the markers 1 to
    // n, n being the number of "%" characters in the literal. Explains a
    // refusal in the log.
    static bool hasValidPlaceMarkers(const char* literal, const QString& text);

    // Descriptions of version ranges.
    static constexpr const char* VersionRangeExactVersion =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeExactVersion|Version[%1]]");
    // The marker carries only the version. Whether the bound itself belongs to the range is told
    // by the choice of key alone, so the caller must pick between this and the exclusive form.
    static constexpr const char* VersionRangeMaximalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMaximalVersionInclusive|MaximalVersion[%1]]");
    // Has the same marker as the inclusive form, so hasValidPlaceMarkers cannot notice if the two
    // translations are swapped.
    static constexpr const char* VersionRangeMaximalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMaximalVersionExclusive|MaximalVersion[%1]]");
    // A lower bound without an upper one. The part is named differently from the upper bound's,
    // but the value still goes into %1.
    static constexpr const char* VersionRangeMinimalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMinimalVersionInclusive|MinimalVersion[%1]]");
    // Like the other one-sided ranges it takes one value; passing a second to QString::arg would
    // find no marker and make Qt log a warning.
    static constexpr const char* VersionRangeMinimalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMinimalVersionExclusive|MinimalVersion[%1]]");
    // The lower bound is %1 and the upper one %2: with "1.0" and "2.0", arg("1.0", "2.0") puts
    // each in its place even when a translation names the upper bound first.
    static constexpr const char* VersionRangeExactRangeInclusive = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[VersionRangeExactRangeInclusive|MinimalVersion[%1]|MaximalVersion[%2]]");
    // Keeps the marker order of the inclusive form, so a caller can choose the key by the kind of
    // range and fill all of them in the same way.
    static constexpr const char* VersionRangeExactRangeExclusive = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[VersionRangeExactRangeExclusive|MinimalVersion[%1]|MaximalVersion[%2]]");
    // The two adjacent literals are joined into one key with nothing between them. A space or a
    // missing "|" at the joint would make a different key, which no existing translation matches.
    static constexpr const char* VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings",
                          "[VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive|MinimalVersion[%1]|"
                          "MaximalVersion[%2]]");
    // The markers follow lower and upper, not inclusive and exclusive: %1 is still the lower
    // bound, although here it is the one left out.
    static constexpr const char* VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings",
                          "[VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive|MinimalVersion[%1]|"
                          "MaximalVersion[%2]]");

    // Why a component cannot be selected: a higher version is installed and
    // its upgrade rule forbids going down.
    static constexpr const char* DisabledByPreventDowngradeTitle =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[DisabledByPreventDowngradeTitle]");
    // Unlike the title, this text takes a value, so the two cannot be filled by the same call.
    static constexpr const char* DisabledByPreventDowngradeDescription =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[DisabledByPreventDowngradeDescription|Version[%1]]");

    // Help text of the command line: sections.
    static constexpr const char* CommandLineHelpTextSectionUsage =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextSectionUsage|ApplicationName[%1]]");
    // The whole listing goes into a single marker, so options can be added or dropped without
    // touching this section's translations.
    static constexpr const char* CommandLineHelpTextSectionOptions =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextSectionOptions|OptionsListing[%1]]");
    // The short form is %1 and the long form %2. Both are plain text to the translation, so
    // swapping them raises no error.
    static constexpr const char* CommandLineHelpTextSectionAdditionalParameters = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineHelpTextSectionAdditionalParameters|ShortProperty[%1]|LongProperty[%2]]");
    // Takes no value, and names no particular IDE: the text for one IDE has a key of its own.
    static constexpr const char* CommandLineHelpTextSectionIDEParametersHeader =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextSectionIDEParametersHeader]");
    static constexpr const char* CommandLineHelpTextSectionIDEParametersXcode =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextSectionIDEParametersXcode]");
    // Even a product name goes through the translation, so without one the user reads
    // "[IDENameXcode]" and not the bare name.
    static constexpr const char* IDENameXcode = QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameXcode]");

    // Help text of the command line: one line per option.
    static constexpr const char* CommandLineHelpTextParamHelp =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamHelp]");
    // The option lines take no values. For such a key hasValidPlaceMarkers counts zero markers, so
    // a translation with "%1" in it is refused as too big, while a percent sign with no digit
    // after it passes.
    static constexpr const char* CommandLineHelpTextParamLogDir =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamLogDir]");
    static constexpr const char* CommandLineHelpTextParamConfig =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamConfig]");
    static constexpr const char* CommandLineHelpTextParamIgnoreErrors =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamIgnoreErrors]");
    static constexpr const char* CommandLineHelpTextParamAdditional =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamAdditional]");
    static constexpr const char* CommandLineHelpTextParamSilent =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamSilent]");
    static constexpr const char* CommandLineHelpTextParamInstallDir =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstallDir]");
    static constexpr const char* CommandLineHelpTextParamDownloadDir =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamDownloadDir]");
    static constexpr const char* CommandLineHelpTextParamProxy =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProxy]");
    static constexpr const char* CommandLineHelpTextParamProductId =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProductId]");
    static constexpr const char* CommandLineHelpTextParamProductVersion =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProductVersion]");
    static constexpr const char* CommandLineHelpTextParamProductLanguage =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProductLanguage]");
    static constexpr const char* CommandLineHelpTextParamPackagePath =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamPackagePath]");
    static constexpr const char* CommandLineHelpTextParamEula =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamEula]");
    static constexpr const char* CommandLineHelpTextParamInstallAction =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstallAction]");
    static constexpr const char* CommandLineHelpTextParamDownloadCache =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamDownloadCache]");
    static constexpr const char* CommandLineHelpTextParamComponents =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamComponents]");
    static constexpr const char* CommandLineHelpTextParamZolvaSWImprovementProgramConsent =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamZolvaSWImprovementProgramConsent]");
    // Differs from the key before it only by "Show". They are separate source texts, and a
    // translation of one does not serve the other.
    static constexpr const char* CommandLineHelpTextParamShowZolvaSWImprovementProgramConsent =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamShowZolvaSWImprovementProgramConsent]");
    static constexpr const char* CommandLineHelpTextParamContinueWithOptionalError =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamContinueWithOptionalError]");
    static constexpr const char* CommandLineHelpTextParamListInstances =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamListInstances]");
    static constexpr const char* CommandLineHelpTextParamListProducts =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamListProducts]");
    static constexpr const char* CommandLineHelpTextParamListComponents =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamListComponents]");
    static constexpr const char* CommandLineHelpTextParamInstance =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstance]");

    // Errors of reading the command line; each names the option as written.
    static constexpr const char* CommandLineErrorStepParsingUnknownOption =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingUnknownOption|Name[%1]]");
    // The option lacks a value it needs; the next key is for the opposite case. Both take just the
    // name, so the marker check cannot tell their translations apart.
    static constexpr const char* CommandLineErrorStepParsingMissingValue =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingMissingValue|Name[%1]]");
    static constexpr const char* CommandLineErrorStepParsingUnexpectedValue =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingUnexpectedValue|Name[%1]]");
    static constexpr const char* CommandLineErrorStepParsingInvalidProperty =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingInvalidProperty|Name[%1]]");
    // Here %1 is the file and not the option, unlike in the keys before it.
    static constexpr const char* CommandLineErrorStepParsingOptionFileUnreadable =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileUnreadable|File[%1]]");
    // Fill both values in one call. A file called "a%2b" would break a chain of two calls: the
    // first puts its name in, and the second then replaces the "%2" inside it as well. With
    // arg(file, name) inserted text is not searched again.
    static constexpr const char* CommandLineErrorStepParsingOptionFileMissing = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileMissing|File[%1]|Name[%2]]");
    // The key gives no unit for the limit, so the value passed and the wording of the translations
    // have to agree on one.
    static constexpr const char* CommandLineErrorStepParsingOptionFileTooLarge = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileTooLarge|File[%1]|Limit[%2]]");
    static constexpr const char* CommandLineErrorStepParsingSecondOptionFile =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingSecondOptionFile|Name[%1]]");
    static constexpr const char* CommandLineErrorStepParsingNotUtf8 =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingNotUtf8|Name[%1]]");
    // A refused line of an option file is named by its number only: its
    // text may be a secret.
    static constexpr const char* CommandLineErrorStepParsingOptionFileLine =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileLine|Line[%1]|File[%2]]");
    static constexpr const char* CommandLineErrorStepParsingOptionFileLineNotUtf8 = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileLineNotUtf8|Line[%1]|File[%2]]");
    // Filled in the same order as the two keys before it, line and then file; it too has no marker
    // for the content of the line.
    static constexpr const char* CommandLineErrorStepParsingOptionFileLineNul =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileLineNul|Line[%1]|File[%2]]");
    // Adds an option name as %3. The rest of the line has no marker here, so a value written on it
    // stays out of the message.
    static constexpr const char* CommandLineErrorStepParsingOptionFileLineOptionFile = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepParsingOptionFileLineOptionFile|Line[%1]|File[%2]|Name[%3]]");

    // Errors of command-line validation.
    static constexpr const char* CommandLineErrorStepValidationParameterMissed =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepValidationParameterMissed|Name[%1]]");
    // Shows the refused value to the user as %2, so what is passed here ends up in visible output.
    static constexpr const char* CommandLineErrorStepValidationParameterInvalidValueSpecific = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepValidationParameterInvalidValueSpecific|Name[%1]|Value[%2]]");
    // Names the option without its value, for cases where the value cannot or must not be shown. A
    // caller that moves from the specific form to this one has to drop the second argument.
    static constexpr const char* CommandLineErrorStepValidationParameterInvalidValueGeneral = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[CommandLineErrorStepValidationParameterInvalidValueGeneral|Name[%1]]");
};

} // namespace ZolvaInstaller::Core
