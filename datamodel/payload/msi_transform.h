/*
 * Pairs a transform's file name with a language number; both are stored unchecked, and the setters
 * can replace either one alone.
 */
#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// One Windows Installer transform file and the language it applies.
class MsiTransform {
public:
    MsiTransform() = default;
    MsiTransform(const QString& fileName, int productLanguage) : fileName(fileName), productLanguage(productLanguage) {}

    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    void SetProductLanguage(const int& productLanguage) { this->productLanguage = productLanguage; }

    QString GetFileName() const { return fileName; }
    int GetProductLanguage() const { return productLanguage; }

private:
    QString fileName;
    // Holds for a default-constructed transform; the two-argument constructor overrides it.
    qint32 productLanguage = 1033;
};

} // namespace ZolvaInstaller::DataModel
