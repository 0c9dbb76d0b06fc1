#pragma once

#include <QObject>
#include <QString>

namespace ZolvaInstaller::InstallClient::UI {

// One word or one link of a text shown word by word: the text to show and,
// for a link, its address. Whoever holds a token's list owns it through a
// shared pointer; QML only ever sees the raw pointer, and the token is marked
// as owned by C++ so that QML's collector never deletes it.
class TextToken : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Url READ GetUrl CONSTANT)
    Q_PROPERTY(QString UserText READ GetUserText CONSTANT)

public:
    TextToken(const QString& userText, const QString& url, QObject* parent = nullptr);

    const QString& GetUrl() const { return url; }
    const QString& GetUserText() const { return userText; }

private:
    const QString url;
    const QString userText;
};

} // namespace ZolvaInstaller::InstallClient::UI
