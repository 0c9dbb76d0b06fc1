#pragma once

#include "core/json/json_object.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/enum_texts.h"
#include "datamodel/manifest_reference.h"
#include "manifestloader/manifest_header_reading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/manifest_schema_exception.h"
#include "manifestloader/member_reading_p.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace ZolvaInstaller {

// The `includes` of a document that admits references of some manifest
// types only: read only when it is an array; each element must be an object
// whose `type` names one of `accepted` (a missing `type` throws
// ManifestSchemaException "the required member 'type' is missing", an
// unknown text the type mapper's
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
        const DataModel::ManifestType type = ManifestHeaderReading::GetManifestType(object);
        if (!accepted.contains(type)) {
            ManifestSchemaException failure(
                QString("Incorrect object type in 'includes' array in %1 JSON.").arg(document));
            QStringList names;
            for (const DataModel::ManifestType name : accepted) {
                names << DataModel::ManifestTypeMapper::ToString(name);
            }
            failure.SetFound(QString("the type '%1'").arg(DataModel::ManifestTypeMapper::ToString(type)));
            failure.SetAllowed(names.join(", "));
            failure.PrependMember(u"type"_s);
            throw failure;
        }
        add(ManifestFieldBinding::ConvertElement(element, &ManifestReferenceConverters::ConvertToManifestReference));
    });
}

} // namespace ZolvaInstaller
