/*
 * Declares the text keys of the checks and the helpers that turn a key into a logged and stored
 * outcome. A check passes a key to UserText, fills the numbered placeholders of the returned text
 * and hands title and description to StoreFailure; a pass needs only StorePass. The keys stay
 * untranslated until UserText is called.
 */
#pragma once

#include "core/log/log.h"
#include "prerequisites/prerequisite_result.h"

#include <QString>
#include <QtGlobal>

namespace ZolvaInstaller::MetaVariables {
// Used here only by reference, so the declaration is enough and the full header is included in the
// .cpp.
class MetaVariablesManager;
}

namespace ZolvaInstaller::PreRequisiteManager {

// The user-visible texts of the built-in check kinds.
namespace Texts {
// QT_TRANSLATE_NOOP yields the plain literal and only marks it for Qt's translation tools, under
// the context UserVisibleStrings. The brackets are part of the key; a change to the text here
// needs the same change in the translation files.
inline constexpr const char* NoAdminRightsTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefNoAdminRights]");
inline constexpr const char* NoAdminRightsDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrNoAdminRights]");
inline constexpr const char* TempFolderTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefTempFolder]");
inline constexpr const char* TempFolderDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrTempFolder]");
inline constexpr const char* OtherInstallTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefOtherInstallActive]");
inline constexpr const char* OtherInstallDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrOtherInstallActive]");
inline constexpr const char* NotSupportedOSTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotSupportedOSTitle]");
inline constexpr const char* NotTestedOSTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotTestedOSTitle]");
inline constexpr const char* NotTestedOSDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotTestedOSDescription]");
// The constant ends in Console but its key in Silent, so a search for one name misses the other;
// the same goes for the two console constants further down.
inline constexpr const char* NotTestedOSDescriptionConsole =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotTestedOSDescriptionSilent]");
inline constexpr const char* NotSupportedOSDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotSupportedOSDescription]");
// The part Family[%1] carries a value into the text: the caller fills %1 with arg after UserText
// has returned.
inline constexpr const char* UnknownOSVersionDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteUnknownOSVersionDescription|Family[%1]]");
inline constexpr const char* NotSupportedOSDescriptionConsole =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteNotSupportedOSDescriptionSilent]");
inline constexpr const char* HostArchitectureTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteSupportedHostArchitectureTitle]");
inline constexpr const char* HostArchitectureDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteSupportedHostArchitectureDescription]");
// The first arg call fills %1, the product, and the next one %2, the version, since QString::arg
// replaces the lowest number left.
inline constexpr const char* DisabledByDowngradeTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PrereqErrorNodeDisabledByDowngrade|Product[%1]|Version[%2]]");
inline constexpr const char* DisabledByDowngradeDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PrereqErrorDescrNodeDisabledByDowngrade]");
inline constexpr const char* BlockingProcessTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteBlockingProcessTitle]");
inline constexpr const char* BlockingProcessDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteBlockingProcessDescription|Name[%1]]");
// Takes the same single value as the non-console key, so either can be chosen without changing the
// arg call.
inline constexpr const char* BlockingProcessDescriptionConsole =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteBlockingProcessDescriptionSilent|Name[%1]]");
inline constexpr const char* NotEnoughSpaceTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefNotEnoughSpace]");
inline constexpr const char* FailedSpaceCheckTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefFailedCheckEnoughSpace]");
// The values go in as drive, available, required.
inline constexpr const char* NotEnoughSpaceLine = QT_TRANSLATE_NOOP(
    "UserVisibleStrings", "[FixedPrereqErrorDescrNotEnoughSpace|Drive[%1]|Available[%2]|Required[%3]]");
// There is no available amount here, so %2 is the required space, which is %3 in
// NotEnoughSpaceLine.
inline constexpr const char* NotEnoughSpaceQuotaLine =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrNotEnoughSpaceQuota|Drive[%1]|Required[%2]]");
// Here %1 is the reason, not the drive as in the two keys above.
inline constexpr const char* FailedSpaceCheckLine =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrFailedCheckEnoughSpace|Reason[%1]|Required[%2]]");
inline constexpr const char* NoPermissionTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefNoPermission]");
// Filled once for each folder that fails; the permission check joins the filled lines with
// newlines into one description.
inline constexpr const char* NoPermissionLine =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrNoPermission|DirectoryName[%1]]");
// Follows NoPermissionLine for the same folder rather than replacing it, so such a folder gives
// two lines.
inline constexpr const char* ReadOnlyFileSystemLine =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrReadOnlyFileSystem|DirectoryName[%1]]");
inline constexpr const char* UnsupportedFileSystemTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorBriefUnsupportedFileSystems|FileSystem[%1]]");
inline constexpr const char* UnsupportedFileSystemDescription =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FixedPrereqErrorDescrUnsupportedFileSystems|FileSystem[%1]]");
inline constexpr const char* CustomCheckerUnanswered =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteCustomCheckerUnanswered|Checker[%1]|Reason[%2]]");
inline constexpr const char* ManifestSignatureTitle =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteManifestSignatureTitle]");
inline constexpr const char* ManifestSignatureRemedy =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreRequisiteManifestSignatureRemedy]");
} // namespace Texts

// The translation of a user-visible key with its variable names resolved
// (an unresolvable name stays as it is); the caller fills its %1, %2, ...
QString UserText(const char* key, MetaVariables::MetaVariablesManager& metaVariables);

// Whether the meta-variable "ConsoleMode" asks for console texts (unset:
// no).
bool IsConsoleMode(MetaVariables::MetaVariablesManager& metaVariables);

// A line for the user log and then the same line for the main log.
void LogToBoth(Core::Log::MessageType type, const QString& text);

// "Title [%1]" and "Description [%1]", each to both logs.
void LogTitleAndDescription(const QString& title, const QString& description);

// A check's outcome under its id, with its line to both logs: the pass entry
// after `passLine`, or the failure after `failLine` and its title and
// description lines.
void StorePass(ExecutedPrerequisites& results, const QString& id, const char* passLine);
// The failureId brings the severity along with the id; the severity is kept in the result but is
// not written to the logs here.
void StoreFailure(ExecutedPrerequisites& results, const DataModel::PreRequisiteId& failureId, const char* failLine,
                  const QString& title, const QString& description);

} // namespace ZolvaInstaller::PreRequisiteManager
