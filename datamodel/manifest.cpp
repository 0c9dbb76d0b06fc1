#include "datamodel/manifest.h"

#include "datamodel/id_format.h"
#include "datamodel/language.h"

namespace ZolvaInstaller::DataModel {

void Manifest::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

void Manifest::SetLanguage(const QString& language)
{
    // An empty text stores the neutral language, not "no language", and
    // gives the object id a ",l=" part; a document without a language must
    // leave this unset to stay language-neutral.
    this->language = DataModel::GetLanguage(language);
}

void Manifest::SetVersion(const QString& version)
{
    this->version = Core::Version(version);
}

QString Manifest::GenerateObjectId(const QString& id, const QString& version, const QString& language)
{
    // One arg() call: an id holding "%2" is not filled in again.
    QString objectId = QStringLiteral("%1,v=%2").arg(id, version);
    if (!language.isEmpty()) {
        objectId += QStringLiteral(",l=") + language;
    }
    return objectId;
}

QString Manifest::GetObjectId() const
{
    return GenerateObjectId(id, version.ToString(), language);
}

} // namespace ZolvaInstaller::DataModel
