#pragma once

#include "core/version.h"
#include "datamodel/payload/msi_transform.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The Windows Installer identity a unified package may declare. Held and
// carried only.
class MsiInfo {
public:
    MsiInfo() = default;

    // Braced GUIDs; throw Core::LogicErrorException "Incorrect MSI product
    // code format: " / "Incorrect MSI upgrade code format: " plus the text.
    void SetProductCode(const QString& code);
    void SetUpgradeCode(const QString& code);
    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetProductVersion(const QString& version);
    void SetProductLanguage(const int& productLanguage) { this->productLanguage = productLanguage; }
    // Appends; duplicates are kept in order.
    void PushBackMsiTransform(MsiTransform transform) { msiTransforms.append(std::move(transform)); }

    QString GetProductCode() const { return productCode; }
    QString GetUpgradeCode() const { return upgradeCode; }
    Core::Version GetProductVersion() const { return productVersion; }
    int GetProductLanguage() const { return productLanguage; }
    QList<MsiTransform> GetMsiTransforms() const { return msiTransforms; }

private:
    QString productCode;
    QString upgradeCode;
    Core::Version productVersion;
    qint32 productLanguage = 1033;
    QList<MsiTransform> msiTransforms;
};

} // namespace ZolvaInstaller::DataModel
