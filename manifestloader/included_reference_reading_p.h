#pragma once

#include "core/json/json_object.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/manifest_reference.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/manifest_schema_exception.h"
#include "manifestloader/member_reading_p.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller {

// The `includes` of a document that admits references of some manifest
// types only: read only when it is an array; each element must be an object
// whose `type` names one of `accepted` (a missing `type` throws the
// wrapper's IndexOutOfRangeException, an unknown text the type mapper's
// CoreException, another type ManifestSchemaException "Incorrect object type
// in 'includes' array in <document> JSON."); each accepted one is converted
// and handed to `add` in order.
template <class Add>
void ForEachIncludedReference(const QString& document, const Core::Json::JsonObject& json,
                              const QList<DataModel::ManifestType>& accepted, Add&& add)
{
    using namespace Qt::StringLiterals;
    ForEachElementOfArray(u"includes"_s, json, [&](const Core::Json::JsonValueBase& element) {
        const Core::Json::JsonObject object = element.GetJsonObject();
        if (!accepted.contains(ManifestHeaderReading::GetManifestType(object))) {
            throw ManifestSchemaException(
                QString("Incorrect object type in 'includes' array in %1 JSON.").arg(document));
        }
        add(ManifestFieldBinding::ConvertElement(element, &ManifestReferenceConverters::ConvertToManifestReference));
    });
}

} // namespace ZolvaInstaller
