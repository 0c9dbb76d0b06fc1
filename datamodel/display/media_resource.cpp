#include "datamodel/display/media_resource.h"

#include "core/core_exception.h"

#include <QMimeDatabase>

namespace ZolvaInstaller::DataModel {

const QSet<QString>& MediaResource::ValidMimeTypes()
{
    // Built by the first caller while any others wait (a function-local
    // static), then only read. Aliases are compared in lower case like the
    // names: the database spells some with capitals ("image/x-MS-bmp").
    static const QSet<QString> valid = [] {
        QSet<QString> names;
        for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
            names.insert(type.name().toLower());
            for (const QString& alias : type.aliases()) {
                names.insert(alias.toLower());
            }
        }
        return names;
    }();
    return valid;
}

void MediaResource::SetMimeType(const QString& mimeType)
{
    const QString lower = mimeType.toLower();
    if (!ValidMimeTypes().contains(lower)) {
        throw Core::LogicErrorException("Incorrect MIME type: " + mimeType);
    }
    this->mimeType = lower;
}

} // namespace ZolvaInstaller::DataModel
