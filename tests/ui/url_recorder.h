#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace ZolvaInstaller::InstallClient::UI::Testing {

// Takes the desktop's place for web, mail and file addresses while it
// lives: what the code under test opens is recorded, nothing is started.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const QString& scheme : schemes) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~UrlRecorder() override
    {
        for (const QString& scheme : schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }

private:
    const QStringList schemes{"http", "https", "mailto", "file"};
};

} // namespace ZolvaInstaller::InstallClient::UI::Testing
