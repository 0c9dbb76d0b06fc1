/*
 * Builds the message shown after a failed run, as plain text for the console or rich text for the
 * window. The mode selects a pair of text keys and `silent` one of the two. The key is translated
 * first and then filled with the log folder and the two support addresses. What goes into rich
 * text is escaped on the way, the folder by way of a link built separately.
 */
#include "installclient/facade/support_message.h"

#include "core/user_visible_strings_base.h"

#include <QDir>
#include <QUrl>

namespace ZolvaInstaller::InstallClient {

namespace {

// The window's and the console's message for each action, the
// installation's for any other mode.
struct FailureTexts {
    // Both are untranslated keys, so the tables can be compile-time constants while the language
    // is looked up at each call of Text.
    const char* window;
    const char* console;
};

// QT_TRANSLATE_NOOP returns the literal unchanged and only marks it for the translation tools, so
// a key edited here must be edited in the translations too. Text fills all pairs alike: %1 is the
// folder, %2 the common page, %3 the priority page.
constexpr FailureTexts installationFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[InstallationFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[InstallationFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};
constexpr FailureTexts modificationFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[ModificationFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[ModificationFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};
constexpr FailureTexts repairFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[RepairFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[RepairFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};
constexpr FailureTexts removalFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[RemovalFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[RemovalFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};
constexpr FailureTexts downloadFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[DownloadFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[DownloadFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};

constexpr FailureTexts updateFailure{
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[UpdateFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]"),
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[UpdateFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]")};

const FailureTexts& FailureTextsOf(Core::InstallMode mode)
{
    switch (mode) {
    case Core::InstallMode::Modify:
        return modificationFailure;
    case Core::InstallMode::Repair:
        return repairFailure;
    case Core::InstallMode::Remove:
        return removalFailure;
    case Core::InstallMode::Download:
        return downloadFailure;
    case Core::InstallMode::Update:
        return updateFailure;
    // A mode newly added to the enumeration gets the installation's text without any warning until
    // it has a case of its own.
    default:
        return installationFailure;
    }
}

// The hosts are build settings; the paths are the pages'.
const QString commonSupportPage =
    QStringLiteral(ZOLVA_COMMUNITY_HOST "/t5/Zolva-Korvex-Registration/bd-p/registration-download-licensing-instal");
// The host setting has to expand to a string literal, since it is joined to the path at compile
// time.
const QString prioritySupportPage = QStringLiteral(ZOLVA_SUPPORT_CENTRE_HOST "/servicecenter?lang=en-US");

} // namespace

QString SupportMessage::Text(const QString& logFolder, bool silent, Core::InstallMode mode)
{
    const QString folder = QDir::toNativeSeparators(logFolder);
    const FailureTexts& texts = FailureTextsOf(mode);
    // One arg() call with all three values replaces the markers in a single pass. A folder named
    // "/tmp/%2" therefore stays as it is, where chained calls would put an address into it.
    if (silent) {
        return Core::UserVisibleStringsBase::Translate(texts.console)
            .arg(folder, commonSupportPage, prioritySupportPage);
    }
    // The single pass matters here too: the link contains sequences such as "%20", which a further
    // arg() could take for a marker. The link is already markup and must not be escaped again,
    // while the plain addresses still need it.
    return Core::UserVisibleStringsBase::Translate(texts.window)
        .arg(FolderLink(folder), commonSupportPage.toHtmlEscaped(), prioritySupportPage.toHtmlEscaped());
}

QString SupportMessage::FolderLink(const QString& folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    // "file://" and the absolute path, every byte that could be read as
    // anything else written as %XX.
    const QString address = "file://" + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    // Spaces in the name are shown as they are, not folded into one.
    return QString("<a href=\"%1\"><span style=\"white-space: pre-wrap\">%2</span></a>")
        .arg(address, folder.toHtmlEscaped());
}

} // namespace ZolvaInstaller::InstallClient
