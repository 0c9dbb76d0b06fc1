#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// One downloadable file of a manifest or package. The holders refuse a
// second payload with the same file name; the payload itself checks nothing.
class Payload {
public:
    Payload() = default;

    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; duplicates are kept in order.
    void PushBackCheckSum(const CheckSum& checkSum) { checkSums.append(checkSum); }
    void SetSize(const qint64& size) { this->size = size; }
    void SetUrl(const QString& url) { this->url = url; }
    // The file is kept in the installer's cache.
    void SetCache(const bool& cache) { this->cache = cache; }
    // The file is fetched already while the product's package graph is built.
    void SetPreDownload(const bool& preDownload) { this->preDownload = preDownload; }

    QString GetFileName() const { return fileName; }
    QList<CheckSum> GetCheckSums() const { return checkSums; }
    qint64 GetSize() const { return size; }
    QString GetUrl() const { return url; }
    bool GetCache() const { return cache; }
    bool GetPreDownload() const { return preDownload; }

private:
    QString fileName;
    QList<CheckSum> checkSums;
    qint64 size = 0;
    QString url;
    bool cache = false;
    bool preDownload = false;
};

} // namespace ZolvaInstaller::DataModel
