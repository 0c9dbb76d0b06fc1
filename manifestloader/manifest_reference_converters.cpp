#include "manifestloader/manifest_reference_converters.h"

#include "datamodel/manifest_reference.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::ManifestReference>
ManifestReferenceConverters::ConvertToManifestReference(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::ManifestReference;
    auto reference = std::make_unique<ManifestReference>();
    SetCommonManifestValue(reference.get(), json);
    PushBackAllObj(u"payloads"_s, json, reference.get(), &ManifestReference::PushBackPayload, JsonObjectToPayload,
                   required);
    if (reference->GetType() == DataModel::ManifestType::channelmanifest) {
        SetValue(u"packageVersion"_s, reference.get(), json, &ManifestReference::SetPackageVersion,
                 &JsonValueBase::GetString, required);
    }
    return reference;
}

} // namespace ZolvaInstaller
