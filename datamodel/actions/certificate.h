#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// File names of the certificates a program, library or extension is signed
// with, in the order given; duplicates are kept. Base of the data-model
// classes that describe something to run or install.
class Certificate {
public:
    virtual void PushBackCertificateFileName(const QString& fileName) { certificateFileNames.append(fileName); }
    virtual QList<QString> GetCertificateFileNames() const { return certificateFileNames; }
    virtual ~Certificate() = default;

private:
    QList<QString> certificateFileNames;
};

} // namespace ZolvaInstaller::DataModel
