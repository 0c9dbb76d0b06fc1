#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// One file of a unified-package archive and its checksums.
class File {
public:
    // The path inside the archive, stored as given.
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; repeats are kept in order.
    void PushBackCheckSum(const CheckSum& checkSum) { checkSums.append(checkSum); }

    QString GetFileName() const { return fileName; }
    QList<CheckSum> GetCheckSums() const { return checkSums; }

private:
    QString fileName;
    QList<CheckSum> checkSums;
};

} // namespace ZolvaInstaller::DataModel
