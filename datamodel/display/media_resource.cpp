#include "datamodel/display/media_resource.h"

#include "core/core_exception.h"

#include <QMimeDatabase>

namespace ZolvaInstaller::DataModel {

const QSet<QString>& MediaResource::ValidMimeTypes()
{
    static const QSet<QString> valid = [] {
        QSet<QString> names;
        for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
            names.insert(type.name().toLower());
            for (const QString& alias : type.aliases()) {
                names.insert(alias);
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
