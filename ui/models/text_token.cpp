/*
 * Builds one text token and settles its ownership in the constructor, before QML can receive the
 * pointer.
 */
#include "ui/models/text_token.h"

#include <QQmlEngine>

namespace ZolvaInstaller::InstallClient::UI {

TextToken::TextToken(const QString& userText, const QString& url, QObject* parent)
    : QObject(parent), url(url), userText(userText)
{
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

} // namespace ZolvaInstaller::InstallClient::UI
