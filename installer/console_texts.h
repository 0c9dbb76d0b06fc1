/*
 * Holds the lookup keys of console lines as compile-time literals; nothing is translated here.
 * QT_TRANSLATE_NOOP only marks a literal for the translation tools and yields it unchanged, so a
 * key must match its entry in the translation file character for character, or its text is not
 * found. The %N markers set the order in which callers pass the values.
 */
#pragma once

#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::InstallClient {

// The installer's console texts about the course of a run: progress, the
// log folder and the line of a run that could not start.
class ConsoleTexts : public Core::UserVisibleStringsBase {
public:
    // This key and LogFile are looked up through CommandLineText too, which needs no installed
    // translation.
    static constexpr const char* LogFolder = QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageLogFolder|Path[%1]]");
    static constexpr const char* LogFile = QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageLogFile|Path[%1]]");
    static constexpr const char* DownloadStarted =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadStarted|Size[%1]]");
    // Callers pass percent, done and size in this order, since the first value goes to %1.
    static constexpr const char* DownloadProgress = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageDownloadProgress|Percent[%1]|Done[%2]|Size[%3]]");
    static constexpr const char* PayloadDownloaded =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessagePayloadDownloaded|File[%1]|Size[%2]]");
    static constexpr const char* DownloadWaiting =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[SilentMessageDownloadWaiting|Server[%1]|File[%2]]");
    static constexpr const char* DownloadRetry = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[SilentMessageDownloadRetry|File[%1]|Try[%2]|Tries[%3]|Seconds[%4]]");
    static constexpr const char* HelpExitCodes = QT_TRANSLATE_NOOP("UserVisibleStrings", "[InstallerHelpExitCodes]");
    static constexpr const char* HelpExamples =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[InstallerHelpExamples|Program[%1]]");
    static constexpr const char* HelpLogFolder =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[InstallerHelpLogFolder|Path[%1]]");
    static constexpr const char* InstallerFailed =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[InstallerFailedWithError|Reason[%1]]");
};

} // namespace ZolvaInstaller::InstallClient
