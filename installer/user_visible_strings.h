/*
 * Holds the source texts of the installer's console messages as compile-time constants, each a
 * bracketed key that repeats the constant's name and may carry named values such as Path[%1].
 * QT_TRANSLATE_NOOP leaves the literal as it is and only marks it for Qt's translation tools, so
 * the lookup has to happen where a text is used, with the same context "UserVisibleStrings" and
 * the same characters. Values have to be filled in after that lookup, since a text that already
 * holds them matches no catalogue entry. Changing a key or a value's name parts the text from its
 * translations until the catalogues follow.
 */
#pragma once

#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::InstallClient {

// The texts the installer program writes to the console; the shared ones
// come from the base.
class InstallerStrings : public Core::UserVisibleStringsBase {
public:
    // A text without a marker takes no value: QString::arg on it changes nothing and makes Qt warn
    // of a missing argument.
    static constexpr const char* SilentErrorDescriptionAdminRights =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionAdminRights]");
    static constexpr const char* SilentErrorDescriptionConfigurationManifests =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionConfigurationManifests]");
    static constexpr const char* SilentErrorDescriptionEULANotAccepted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionEULANotAccepted]");
    // With /var/cache as the value, the untranslated text becomes
    // [SilentMessageDownloadCacheLocationChanged|Path[/var/cache]].
    static constexpr const char* SilentMessageDownloadCacheLocationChanged =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadCacheLocationChanged|Path[%1]]");
    // Both values belong in one arg(path, lockedPath) call. Chained calls search the text again: a
    // first path of /a%2b would put a second %2 into it, and the next arg would then replace both.
    static constexpr const char* SilentMessageDownloadCacheLocationIsLocked =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadCacheLocationIsLocked|Path[%1]|LockedPath[%2]]");
    // Names one package by its path. SilentMessageFailLoadPackages differs by a single letter and
    // has no marker, so taking it by mistake loses the path.
    static constexpr const char* SilentMessageFailLoadPackage =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailLoadPackage|Path[%1]]");
    // The product id is what is missing here, so there is no ProductId marker to fill.
    static constexpr const char* SilentErrorDescriptionProductIDIsNotSet =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionProductIDIsNotSet]");
    // The value is a number, which QString::arg takes directly: 2 gives Number[2].
    static constexpr const char* SilentMessageFailAmbiguousVersions =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailAmbiguousVersions|Number[%1]]");
    static constexpr const char* SilentErrorDescriptionActiveProductAlreadyInstalled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionActiveProductAlreadyInstalled|ProductId[%1]]");
    // Modify, repair, remove and update each have a key of their own for a product that is not
    // installed. The action is thus part of the key and the product id the only value, so a
    // further action needs a new key with its own translation, not a second marker.
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotInstalledModify = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotInstalledModify|ProductId[%1]]");
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotInstalledRepair = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotInstalledRepair|ProductId[%1]]");
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotInstalledRemove = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotInstalledRemove|ProductId[%1]]");
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotInstalledUpdate = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotInstalledUpdate|ProductId[%1]]");
    // Takes the same single value as the variant for a run without a package, so a mix-up of the
    // two still compiles and still fills its marker; only the wording is then wrong.
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotFound =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotFound|ProductId[%1]]");
    // The same, for a run given no package: only the installed products
    // were looked at.
    static constexpr const char* SilentErrorDescriptionActiveProductIsNotFoundWithoutPackage = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductIsNotFoundWithoutPackage|ProductId[%1]]");
    // Only the product id is a value: the text has no place for the action that was refused.
    static constexpr const char* SilentErrorDescriptionActiveProductRequestedActionIsNotSupported = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionActiveProductRequestedActionIsNotSupported|ProductId[%1]]");
    // The two outcomes of a cut short removal take the same product id and differ only in the key,
    // so the choice between them rests wholly with the caller.
    static constexpr const char* SilentMessageCutShortRemovalCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCutShortRemovalCompleted|ProductId[%1]]");
    static constexpr const char* SilentMessageCutShortRemovalNotCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCutShortRemovalNotCompleted|ProductId[%1]]");
    // Speaks of a start, not of an end, so it does not stand in for one of the completion texts.
    static constexpr const char* SilentMessageInstallUpdateSuccessfullyStarted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageInstallUpdateSuccessfullyStarted]");
    // The end that goes with SilentMessageStartRemoval: the start says removal and the end says
    // uninstallation, so a search for one word misses the other.
    static constexpr const char* SilentMessageUninstallationSuccessfullyCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageUninstallationSuccessfullyCompleted]");
    static constexpr const char* SilentMessageInstallationSuccessfullyCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageInstallationSuccessfullyCompleted]");
    static constexpr const char* SilentMessageNoUpdatesFound =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageNoUpdatesFound]");
    // The value's name is Reason although the key speaks of a code; a code of 5 gives Reason[5].
    static constexpr const char* SilentMessageCompletedWithCode =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCompletedWithCode|Reason[%1]]");
    static constexpr const char* SilentMessageFailLoadPackages =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailLoadPackages]");
    // The value is named Product here, not ProductId as in the texts above. The name is part of
    // the key, so making the two alike would break the lookup.
    static constexpr const char* SilentMessageNoVisibleComponent =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageNoVisibleComponent|Product[%1]]");
    // The form without a cause; the next text is the one to use when there is a reason to pass on.
    static constexpr const char* SilentMessageFailSelectComponents =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSelectComponents]");
    static constexpr const char* SilentMessageFailSelectComponentsList =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSelectComponentsList|Reason[%1]]");
    // Components is plural but has one marker, so several names have to be joined first: "a, b"
    // gives Components[a, b]. A second arg call would find no marker left.
    static constexpr const char* SilentMessageExclusionsNotApplied =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageExclusionsNotApplied|Components[%1]]");
    // This text and the next two tell apart why a component was left out: an install condition, a
    // prerequisite or a downgrade. Each takes one component, so leaving out three components for
    // one reason takes three messages, or a joined value.
    static constexpr const char* SilentMessageLeftOutByInstallCondition =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageLeftOutByInstallCondition|Component[%1]]");
    static constexpr const char* SilentMessageLeftOutByPrerequisite =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageLeftOutByPrerequisite|Component[%1]]");
    static constexpr const char* SilentMessageLeftOutByDowngrade =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageLeftOutByDowngrade|Component[%1]]");
    // Start and failure of the update check; a check that ends without finding one has
    // SilentMessageNoUpdatesFound.
    static constexpr const char* SilentMessageCheckUpdateStarted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCheckUpdateStarted]");
    static constexpr const char* SilentMessageCheckUpdateFailed =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCheckUpdateFailed]");
    static constexpr const char* SilentMessageDownloadUpdate =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadUpdate]");
    // Each text whose key begins with SilentMessageFailSetInstallationDirectory has the path as
    // %1, and further values follow from %2. Code that picks one of them by the kind of failure
    // can rely on that order, and a new text has to keep it.
    static constexpr const char* SilentMessageFailSetInstallationDirectoryInternalError =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryInternalError|Path[%1]]");
    // For a lock that no product is named for; when the product is known, the next text adds it as
    // %3.
    static constexpr const char* SilentMessageFailSetInstallationDirectoryLockedGeneral = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryLockedGeneral|Path[%1]|LockedPath[%2]]");
    // Three values in a fixed order: with /opt/a/b, /opt/a and Tool the untranslated text ends in
    // Path[/opt/a/b]|LockedPath[/opt/a]|Product[Tool]]. A translation may move the markers about,
    // since they are matched by number and not by position.
    static constexpr const char* SilentMessageFailSetInstallationDirectoryLockedByProduct = QT_TRANSLATE_NOOP(
        "UserVisibleStrings",
        "[SilentMessageFailSetInstallationDirectoryLockedByProduct|Path[%1]|LockedPath[%2]|Product[%3]]");
    static constexpr const char* SilentMessageFailSetInstallationDirectoryInsufficientPermissions = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryInsufficientPermissions|Path[%1]]");
    // Stands among the directory texts but concerns a product. Versions has one marker for the
    // whole list, so 1.0 and 2.0 have to be joined before they go in as %2.
    static constexpr const char* SilentErrorDescriptionProductVersionIsNeeded = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentErrorDescriptionProductVersionIsNeeded|ProductId[%1]|Versions[%2]]");
    // The reason goes in as %2 exactly as given; looking up this key does not translate it.
    static constexpr const char* SilentMessageFailSetInstallationDirectoryCannotCreate = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryCannotCreate|Path[%1]|Reason[%2]]");
    static constexpr const char* SilentMessageFailSetInstallationDirectoryNoDirectory =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryNoDirectory|Path[%1]]");
    // The second value is itself a message, so it has to be translated before it is filled in. It
    // may also hold a percent sign among the symbols, which is one more reason to pass both values
    // in a single arg call.
    static constexpr const char* SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath = QT_TRANSLATE_NOOP(
        "UserVisibleStrings",
        "[SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath|Path[%1]|RestrictedSymbolsMessage[%2]]");
    static constexpr const char* SilentMessageFailSetInstallationDirectoryOccupiedByInstance = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryOccupiedByInstance|Path[%1]]");
    static constexpr const char* SilentMessageFailSetInstallationDirectoryReserved =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryReserved|Path[%1]]");
    static constexpr const char* SilentMessageFailSetInstallationDirectoryRelative =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailSetInstallationDirectoryRelative|Path[%1]]");
    // Names no kind of run; the cancelling texts for an installation, download, removal, repair
    // and modification are separate keys further down.
    static constexpr const char* SilentMessageRunCancelling =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancelling]");
    // A check's program (a prerequisite checker, a search) that a cancel
    // ended instead of waiting for it.
    static constexpr const char* SilentMessageWaitedForProgramEnded =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageWaitedForProgramEnded|Program[%1]|Process[%2]]");
    // The back end or a program of it was stopped (SIGSTOP) and the run
    // waits for it to be continued.
    static constexpr const char* SilentMessageRunWaitsOnStoppedProgram =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunWaitsOnStoppedProgram|Program[%1]|Process[%2]]");
    // After a cancel, the back end of the step in progress was ended by a
    // signal from outside (a service manager): the step was not finished.
    static constexpr const char* SilentMessageBackEndEndedBySignal = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageBackEndEndedBySignal|Process[%1]|Signal[%2]|Name[%3]]");
    // Carries no signal number, unlike SilentMessageBackEndEndedBySignal, which has the process,
    // the signal and its name.
    static constexpr const char* SilentMessageSignalDuringFailureRollback =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageSignalDuringFailureRollback]");
    static constexpr const char* SilentMessageRunCancellingInstallation =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancellingInstallation]");
    // The cancelled texts tell of the end of a cancel, the cancelling ones of its beginning, so a
    // pair has to be chosen for the same kind of run.
    static constexpr const char* SilentMessageRunCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancelled]");
    // A listing ended by a signal before its answer was made.
    static constexpr const char* ServiceMessageListingCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[ServiceMessageListingCancelled|Signal[%1]]");
    // A download installs nothing: what it fetched stays where it went.
    static constexpr const char* SilentMessageRunCancellingDownload =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancellingDownload]");
    // Ends the pair that SilentMessageRunCancellingDownload begins.
    static constexpr const char* SilentMessageDownloadCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadCancelled]");
    // A removal cannot be undone: what it removed before the cancel stays removed.
    static constexpr const char* SilentMessageRunCancellingRemoval =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancellingRemoval]");
    // Written by the second signal, which ends the run at once.
    static constexpr const char* SilentMessageStoppedAtOnce =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStoppedAtOnce]");
    static constexpr const char* SilentMessageRemovalCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRemovalCancelled]");
    // A repair's rollback leaves the product installed.
    static constexpr const char* SilentMessageRunCancellingRepair =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancellingRepair]");
    static constexpr const char* SilentMessageRepairCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRepairCancelled]");
    // A modification's rollback takes back the components it added; those it
    // removed stay removed, and the product stays installed.
    static constexpr const char* SilentMessageRunCancellingModification =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRunCancellingModification]");
    // Must not be read as a full return to the earlier state: components removed before the cancel
    // are not brought back.
    static constexpr const char* SilentMessageModificationCancelled =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageModificationCancelled]");
    // A cancel that came after the run's last change: the run was completed.
    static constexpr const char* SilentMessageCancelAfterLastChange =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageCancelAfterLastChange]");
    // Its successful end is SilentMessageInstallationSuccessfullyCompleted, which stands much
    // further up.
    static constexpr const char* SilentMessageStartInstallation =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStartInstallation]");
    // Each action says its own start and its own successful end.
    static constexpr const char* SilentMessageStartModification =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStartModification]");
    static constexpr const char* SilentMessageStartRepair =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStartRepair]");
    static constexpr const char* SilentMessageStartRemoval =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStartRemoval]");
    static constexpr const char* SilentMessageStartDownload =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageStartDownload]");
    static constexpr const char* SilentMessageModificationSuccessfullyCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageModificationSuccessfullyCompleted]");
    static constexpr const char* SilentMessageRepairSuccessfullyCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageRepairSuccessfullyCompleted]");
    static constexpr const char* SilentMessageDownloadSuccessfullyCompleted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadSuccessfullyCompleted]");
    static constexpr const char* SilentMessageFailPrerequisites =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageFailPrerequisites]");
    // The path is the only value, so the product has to be named by another message if it matters.
    static constexpr const char* SilentMessageInstalledLocation =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageInstalledLocation|Path[%1]]");
    static constexpr const char* SilentMessageConnectionError =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageConnectionError]");
    // A question put to the user; the key has no marker for the accepted answers, so these have to
    // be part of the translation or be written separately.
    static constexpr const char* CLIRetryDownloadConfirmationText =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CLIRetryDownloadConfirmationText]");
    static constexpr const char* CLIListOfInstances = QT_TRANSLATE_NOOP("UserVisibleStrings", "[CLIListOfInstances]");
    static constexpr const char* CLIDefault = QT_TRANSLATE_NOOP("UserVisibleStrings", "[CLIDefault]");
    // The constant has no prefix for its use, unlike its neighbours, and the key has none either;
    // the two have to stay alike.
    static constexpr const char* NoProductsInstalled = QT_TRANSLATE_NOOP("UserVisibleStrings", "[NoProductsInstalled]");
    // Product, product id and product version each have their own text for being unset, so that
    // the message can say which one is lacking.
    static constexpr const char* ListComponentsErrorDescriptionProductIsNotSet =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[ListComponentsErrorDescriptionProductIsNotSet]");
    static constexpr const char* ListComponentsErrorDescriptionProductIDIsNotSet =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[ListComponentsErrorDescriptionProductIDIsNotSet]");
    // Takes a reason, which the texts for a missing product or id do not; without a value, the raw
    // %1 would be shown.
    static constexpr const char* ListComponentsErrorDescriptionProductVersionIsNotSet =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[ListComponentsErrorDescriptionProductVersionIsNotSet|Reason[%1]]");
    // The two package forms mirror the id and version texts above, again with a reason for the
    // version only.
    static constexpr const char* ListComponentsErrorDescriptionPackageProductIDIsNotSet =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[ListComponentsErrorDescriptionPackageProductIDIsNotSet]");
    static constexpr const char* ListComponentsErrorDescriptionPackageProductVersionIsNotSet = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[ListComponentsErrorDescriptionPackageProductVersionIsNotSet|Reason[%1]]");
};

} // namespace ZolvaInstaller::InstallClient
