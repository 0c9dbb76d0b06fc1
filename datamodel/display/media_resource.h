#pragma once

#include <QSet>
#include <QString>

namespace ZolvaInstaller::DataModel {

// One image or document (an icon, a splash screen, a licence text), given
// as a file name, a URL or inline Base64 text; which one a reader uses is the
// reader's choice.
class MediaResource {
public:
    MediaResource() = default;

    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    void SetUrl(const QString& url) { this->url = url; }
    // Stores the type in lower case if the system's MIME database knows it.
    // Throws Core::LogicErrorException "Incorrect MIME type: " plus the text
    // as given; the old type stays.
    void SetMimeType(const QString& mimeType);
    // Pixel density in percent (200: drawn at half its pixel size). Zero and
    // negative values store 100.
    void SetScaleFactor(qint32 scaleFactor) { this->scaleFactor = scaleFactor > 0 ? scaleFactor : 100; }
    void SetBase64(const QString& base64) { this->base64 = base64; }

    QString GetFileName() const { return fileName; }
    QString GetUrl() const { return url; }
    QString GetMimeType() const { return mimeType; }
    qint32 GetScaleFactor() const { return scaleFactor; }
    QString GetBase64() const { return base64; }

    // The accepted MIME type texts: every type name of the MIME database and
    // every alias, in lower case. Built once per process, safely when several
    // threads ask first at the same time.
    static const QSet<QString>& ValidMimeTypes();

private:
    QString fileName;
    QString url;
    QString mimeType;
    qint32 scaleFactor = 100;
    QString base64;
};

} // namespace ZolvaInstaller::DataModel
