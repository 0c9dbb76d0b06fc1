#pragma once

#include "core/version.h"
#include "datamodel/datamodel_enums.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The header every manifest document and package carries: id, language,
// version and type. A plain value without virtual operations: documents
// derived from it are never deleted through a Manifest pointer.
class Manifest {
public:
    Manifest() = default;

    // Throws Core::LogicErrorException for an id CheckIdFormat refuses; the
    // old id stays.
    void SetId(const QString& id);
    // Stores the normalised tag (see GetLanguage); never throws.
    void SetLanguage(const QString& language);
    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetVersion(const QString& version);
    void SetType(const ManifestType& type) { this->type = type; }

    QString GetId() const { return id; }
    QString GetLanguage() const { return language; }
    Core::Version GetVersion() const { return version; }
    ManifestType GetType() const { return type; }

    // "<id>,v=<version>", then ",l=<language>" when the language is not empty.
    static QString GenerateObjectId(const QString& id, const QString& version, const QString& language);
    // The id, version and language an object id stands for: false, with the
    // outputs unspecified, for a text GenerateObjectId does not make.
    static bool SplitObjectId(const QString& objectId, QString& id, QString& version, QString& language);
    QString GetObjectId() const;

private:
    QString id;
    QString language; // empty: language-neutral
    Core::Version version;
    ManifestType type = ManifestType::component;
};

} // namespace ZolvaInstaller::DataModel
