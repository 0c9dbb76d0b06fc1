#include "manifestloader/download_configuration_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/startup_product.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

// Read without an integrity check (see the header): the result only informs
// the user and preselects; it never decides what runs.
std::unique_ptr<DataModel::DownloadConfigurationManifest>
DownloadConfigurationConverters::ConvertToDownloadConfigurationManifest(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"startupProduct"_s, u"packages"_s};
    using DataModel::DownloadConfigurationManifest;
    Core::Log::LogInfo(u"Deserializing Download Configiration Manifest from JSON"_s);
    auto manifest = std::make_unique<DownloadConfigurationManifest>();
    DownloadConfigurationManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, DataModel::ManifestType::downloadconfig);

    SetValue(u"manifestVersion"_s, m, json, &DownloadConfigurationManifest::SetManifestVersion,
             &JsonValueBase::GetString, {});
    SetValue(u"startupProduct"_s, m, json, &DownloadConfigurationManifest::SetStartupProduct,
             JsonObjectToStartupProduct, required);
    SetValue(u"display"_s, m, json, &DownloadConfigurationManifest::SetDisplay, JsonObjectToDisplay, required);
    PushBackAllObj(u"packages"_s, json, m, &DownloadConfigurationManifest::PushBackPackage, JsonObjectToManifest,
                   required);

    Core::Log::LogInfo(u"Deserializing Download Configiration Manifest from JSON - done."_s);
    return manifest;
}

DataModel::StartupProduct
DownloadConfigurationConverters::JsonObjectToStartupProduct(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"id"_s};
    using DataModel::StartupProduct;
    constexpr auto text = &JsonValueBase::GetString;
    StartupProduct product;
    SetValue(u"id"_s, &product, json, &StartupProduct::SetId, text, required);
    SetValue(u"packageId"_s, &product, json, &StartupProduct::SetPackageId, text, required);
    SetValue(u"version"_s, &product, json, &StartupProduct::SetVersion, text, required);
    SetValue(u"language"_s, &product, json, &StartupProduct::SetLanguage, text, {});
    return product;
}

} // namespace ZolvaInstaller
