/*
 * Reads the operating system's version and friendly name, and holds helpers for forbidden
 * characters and offline mode. OperatingSystemInfo runs the naming's version command through a
 * shell and parses its output; when that gives no version or no name, FallbackVersion and QSysInfo
 * supply both. OperatingSystemInformation::Current keeps one such object for the whole process.
 */
#include "core/utils/platform_info.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/process_launcher.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QtGlobal>

namespace ZolvaInstaller::Core::Utils {

namespace {

// QT_TRANSLATE_NOOP only marks these keys for extraction; the lookup happens in
// NotAllowedSymbolsMessage, in the language in use at that call.
constexpr const char* kNotAllowedSymbols =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[NotAllowedSymbolsMessageSymbols|Symbols[%1]]");
constexpr const char* kNotAllowedSpaces = QT_TRANSLATE_NOOP("UserVisibleStrings", "[NotAllowedSymbolsMessageSpaces]");
constexpr const char* kNotAllowedHybrid =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[NotAllowedSymbolsMessageHybrid|Symbols[%1]]");

QString FriendlyName(const QString& format, const Version& version)
{
    // Without a %1 there is no place for the version, and arg() would only log a warning, so the
    // format is the name.
    return format.contains("%1") ? QString(format).arg(version.ToShortString()) : format;
}

}  // namespace

QString FallbackVersion()
{
    try {
        const QOperatingSystemVersion current = QOperatingSystemVersion::current();
        if (current.type() != QOperatingSystemVersion::Unknown && current.majorVersion() >= 0) {
            // Qt gives -1 for a part it does not know, which becomes 0 here: major 12 with minor
            // -1 and micro -1 is built from 12, 0, 0. An unknown major version goes to the product
            // text below instead.
            return Version(current.majorVersion(), qMax(current.minorVersion(), 0), qMax(current.microVersion(), 0),
                           QString(), QString())
                .ToString();
        }
        // The system's own version text, as far as Qt can tell it ("unknown"
        // when it cannot).
        return Version(QSysInfo::productVersion()).ToString();
    } catch (const LogicErrorException&) {
        // Text that Version rejects ends as an empty result, so no exception leaves through here
        // and the caller can log it.
        return QString();
    }
}

OperatingSystemInfo::OperatingSystemInfo() : naming(Platform::CurrentSystemNaming())
{
    ShellUtils systemShell;
    shell = &systemShell;
    SetOperatingSystemInfo();
    // The shell dies with this constructor, so the pointer must not outlast it. A later
    // SetOperatingSystemInfo on this object runs no command and keeps the version and name it
    // already has, if both are filled.
    shell = nullptr;
}

// The shell is kept by pointer, not copied: it must outlive every later call of
// SetOperatingSystemInfo.
OperatingSystemInfo::OperatingSystemInfo(const Platform::SystemNaming& naming, IShellUtils& shell)
    : naming(naming), shell(&shell)
{
    SetOperatingSystemInfo();
}

void OperatingSystemInfo::SetOperatingSystemInfo()
{
    std::string output;
    const int status = shell ? shell->ShellCommandStatusOutput(naming.versionCommand, output) : 1;
    if (status == 0 && !output.empty()) {
        try {
            const Version parsed(QString::fromStdString(output));
            version = parsed.ToString();
            friendlyName = FriendlyName(naming.friendlyNameFormat, parsed);
        } catch (const LogicErrorException& e) {
            Log::LogError(QString("Caught exception during %1 version retrieval: '%2'").arg(naming.family, e.GetReason()));
        }
    }
    // An empty friendly name is enough to get here. Version and name are then replaced together,
    // so that both come from Qt.
    if (version.isEmpty() || friendlyName.isEmpty()) {
        Log::LogWarning(QString("Failed to retrieve %1 version via %2 utility, use QOperatingSystemVersion.")
                            .arg(naming.family, naming.versionSource));
        version = FallbackVersion();
        if (version.isEmpty()) {
            Log::LogWarning(QString("The version of %1 cannot be read: it is left empty.").arg(naming.family));
        }
        friendlyName = QSysInfo::prettyProductName();
    }
    family = naming.family;
    type = naming.type;
}

const OperatingSystemInfo& OperatingSystemInformation::Current()
{
    // Built on the first call, and only once even when several threads arrive together; later
    // calls do not run the version command again.
    static const OperatingSystemInfo current;
    return current;
}

void HideDockIcon()
{
    Platform::HideApplicationDockIcon();
}

bool ContainsRestrictedSymbols(const QString& text, const QString& symbols)
{
    if (text.isEmpty() || symbols.isEmpty()) {
        return false;
    }
    for (const QChar symbol : symbols) {
        if (text.contains(symbol)) {
            return true;
        }
    }
    return false;
}

bool AppendUniqueSymbols(QString& symbols, const QString& more)
{
    bool appended = false;
    for (const QChar symbol : more) {
        // Looks at what was just appended too, so repeats within `more` are added once: "a" with
        // "bab" becomes "ab" and gives true.
        if (!symbols.contains(symbol)) {
            symbols.append(symbol);
            appended = true;
        }
    }
    return appended;
}

QString NotAllowedSymbolsMessage(QString symbols)
{
    if (symbols.isEmpty()) {
        return QString();
    }
    // A space is never listed among the symbols, where it could not be seen: "<>" is listed as it
    // is, " " alone gets the text about spaces, and "< >" gets the mixed text with "<>".
    if (!symbols.contains(' ')) {
        return UserVisibleStringsBase::Translate(kNotAllowedSymbols).arg(symbols);
    }
    if (symbols == " ") {
        return UserVisibleStringsBase::Translate(kNotAllowedSpaces);
    }
    symbols.remove(' ');
    return UserVisibleStringsBase::Translate(kNotAllowedHybrid).arg(symbols);
}

bool IsInternetSuppressed()
{
    // An unset variable reads as empty text and leaves the connection allowed.
    const QString value = qEnvironmentVariable("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
    if (value == "1" || value.toLower() == "true") {
        Log::LogInfo("DownloadManager::Internet connection is suppressed due to environment variable "
                     "ZOLVA_SUPPRESS_INTERNET_CONNECTION is set to true");
        return true;
    }
    return false;
}

}  // namespace ZolvaInstaller::Core::Utils
