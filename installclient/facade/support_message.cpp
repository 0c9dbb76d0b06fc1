#include "installclient/facade/support_message.h"

#include "core/user_visible_strings_base.h"

#include <QDir>
#include <QUrl>

namespace ZolvaInstaller::InstallClient {

namespace {

constexpr const char* InstallationFailureTextSilent =
    QT_TRANSLATE_NOOP("UserVisibleStrings",
                      "[InstallationFailureTextSilent|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]");
constexpr const char* InstallationFailureText = QT_TRANSLATE_NOOP(
    "UserVisibleStrings", "[InstallationFailureText|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]");

// The hosts are build settings; the paths are the pages'.
const QString commonSupportPage =
    QStringLiteral(ZOLVA_COMMUNITY_HOST "/t5/Zolva-Korvex-Registration/bd-p/registration-download-licensing-instal");
const QString prioritySupportPage = QStringLiteral(ZOLVA_SUPPORT_CENTRE_HOST "/servicecenter?lang=en-US");

} // namespace

QString SupportMessage::Text(const QString& logFolder, bool silent)
{
    const QString folder = QDir::toNativeSeparators(logFolder);
    if (silent) {
        return Core::UserVisibleStringsBase::Translate(InstallationFailureTextSilent)
            .arg(folder, commonSupportPage, prioritySupportPage);
    }
    return Core::UserVisibleStringsBase::Translate(InstallationFailureText)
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
