// The download-only configuration manifest: which product a download was
// made for and which of its components were selected.
#include "core/core_exception.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/package.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::Json::JsonArray;
using Core::Json::JsonObject;

namespace {

void InsertHeader(JsonObject& object, const DataModel::Manifest& manifest, bool withType)
{
    object.InsertMember("id", manifest.GetId());
    object.InsertMember("version", manifest.GetVersion().ToString());
    if (withType) {
        object.InsertMember("type", DataModel::ManifestTypeMapper::ToString(manifest.GetType()));
    }
    if (!manifest.GetLanguage().isEmpty()) {
        object.InsertMember("language", manifest.GetLanguage());
    }
}

// The titles of the package manifest's first product entry with the id,
// ascending by language; none when there is no such entry.
JsonObject DisplayOf(const DataModel::PackageManifest& manifest, const QString& productId)
{
    JsonArray localized;
    for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& entry : manifest.GetPackages()) {
        if (entry->GetType() != DataModel::ManifestType::product || entry->GetId() != productId) {
            continue;
        }
        const DataModel::Display display = entry->GetDisplay(); // a copy: keep it while walking its map
        const auto& resources = display.GetAllLocalizedResources();
        for (auto resource = resources.cbegin(); resource != resources.cend(); ++resource) {
            JsonObject title;
            title.InsertMember("language", resource.key());
            title.InsertMember("title", resource.value().GetTitle());
            localized.PushBack(title);
        }
        break;
    }
    JsonObject display;
    display.InsertMember("localized", localized);
    return display;
}

} // namespace

void Package::SetDownloadConfig(const QString& path)
{
    Log::LogInfo(QString("Setting download configuration file path to '%1'.").arg(path));
    downloadConfig = std::make_unique<UnsafeManifestWrapper<DataModel::DownloadConfigurationManifest>>(path);
}

DataModel::DownloadConfigurationManifest* Package::GetDownloadConfig() const
{
    if (!downloadConfig) {
        return nullptr;
    }
    try {
        return downloadConfig->GetManifest();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Download configuration file loading failed: %1").arg(exception.GetReason()));
        return nullptr;
    }
}

Core::ReturnCode Package::WriteDownloadConfigurationManifest(const QString& path, ComponentGraph* graph) const
{
    Log::LogInfo("Start writing download only mode configuration manifest.");
    const DataModel::PackageManifest* manifest = GetManifest();
    if (!manifest) {
        Log::LogError("packageManifest is nullptr, can't create download configuration file.");
        return Core::ReturnCode::Error;
    }
    Core::Json::JsonDocument document;
    document.root.SetObject();
    document.root.InsertMember("id", manifest->GetId());
    document.root.InsertMember("version", manifest->GetVersion().ToString());
    document.root.InsertMember("type", "downloadconfig");
    document.root.InsertMember("manifestVersion", "1.0.0.0");
    if (graph && graph->root) {
        const DataModel::UnifiedPackageManifest* product = graph->root->GetManifest();
        JsonObject startup;
        InsertHeader(startup, *product, false);
        document.root.InsertMember("startupProduct", startup);
        document.root.InsertMember("display", DisplayOf(*manifest, product->GetId()));
        JsonArray packages;
        {
            const MarksReset marks(graph->pool);
            DFS(graph->root, [&](ComponentNode* node) {
                if (node->IsSelected() && IsNodeVisible(node)) {
                    JsonObject entry;
                    InsertHeader(entry, *node->GetManifest(), true);
                    packages.PushBack(entry);
                }
            });
        }
        document.root.InsertMember("packages", packages);
    }
    return document.WriteJsonFile(path, true) == 0 ? Core::ReturnCode::Success : Core::ReturnCode::Error;
}

} // namespace ZolvaInstaller::InstallClient
