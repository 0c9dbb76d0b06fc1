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

bool Manifest::SplitObjectId(const QString& objectId, QString& id, QString& version, QString& language)
{
    const qsizetype versionAt = objectId.indexOf(QStringLiteral(",v="));
    if (versionAt <= 0) {
        return false;
    }
    id = objectId.left(versionAt);
    const QString rest = objectId.mid(versionAt + 3);
    const qsizetype languageAt = rest.indexOf(QStringLiteral(",l="));
    version = languageAt < 0 ? rest : rest.left(languageAt);
    language = languageAt < 0 ? QString() : rest.mid(languageAt + 3);
    return !version.isEmpty() && GenerateObjectId(id, version, language) == objectId;
}

QString Manifest::GetObjectId() const
{
    return GenerateObjectId(id, version.ToString(), language);
}

} // namespace ZolvaInstaller::DataModel
