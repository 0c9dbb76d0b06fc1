#pragma once

#include "core/checksum_algorithm.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Testing {

// Stand-ins with the data model's accessors, listed with SHA-256 sums.
struct ListedSum {
    QString value;
    Core::ChecksumAlgorithm GetAlgorithm() const { return Core::ChecksumAlgorithm::Sha256; }
    QString GetValue() const { return value; }
};

struct ListedFile {
    QString name;
    QList<ListedSum> sums;
    QString GetFileName() const { return name; }
    QList<ListedSum> GetCheckSums() const { return sums; }
};

// The file `name` listed with the SHA-256 of `content`.
inline ListedFile Listed(const QString& name, const QByteArray& content)
{
    return {name, {{QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}}};
}

} // namespace ZolvaInstaller::Testing
