#pragma once

#include "core/version.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The product a bootstrapper or a download configuration starts with.
class StartupProduct {
public:
    // Ids as CheckIdFormat accepts them; Core::LogicErrorException otherwise,
    // and the old id stays.
    void SetId(const QString& id);
    void SetPackageId(const QString& id);
    // Stores the normalised tag (GetLanguage).
    void SetLanguage(const QString& language);
    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetVersion(const QString& version);

    QString GetId() const { return id; }
    QString GetPackageId() const { return packageId; }
    QString GetLanguage() const { return language; }
    Core::Version GetVersion() const { return version; }

private:
    QString id;
    QString packageId;
    QString language;
    Core::Version version;
};

} // namespace ZolvaInstaller::DataModel
