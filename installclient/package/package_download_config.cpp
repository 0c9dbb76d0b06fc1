// The download-only configuration manifest: which product a download was
// made for and which of its components were selected.
#include "core/core_exception.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/utils/own_file.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/package.h"
#include "manifestloader/manifest_writer.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The header of a manifest as the configuration records it.
DataModel::Manifest HeaderOf(const DataModel::Manifest& manifest)
{
    DataModel::Manifest header;
    header.SetId(manifest.GetId());
    header.SetVersion(manifest.GetVersion().ToString());
    header.SetType(manifest.GetType());
    if (!manifest.GetLanguage().isEmpty()) {
        header.SetLanguage(manifest.GetLanguage());
    }
    return header;
}

// The titles of the package manifest's first product entry with the id; none
// when there is no such entry.
DataModel::Display DisplayOf(const DataModel::PackageManifest& manifest, const QString& productId)
{
    DataModel::Display titles;
    for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& entry : manifest.GetPackages()) {
        if (entry->GetType() != DataModel::ManifestType::product || entry->GetId() != productId) {
            continue;
        }
        const DataModel::Display display = entry->GetDisplay(); // a copy: keep it while walking its map
        const auto& resources = display.GetAllLocalizedResources();
        for (auto resource = resources.cbegin(); resource != resources.cend(); ++resource) {
            DataModel::LocalizedResource title;
            title.SetLanguage(resource.key());
            title.SetTitle(resource.value().GetTitle());
            titles.PushBackLocalizedResource(title);
        }
        break;
    }
    return titles;
}

} // namespace

void Package::SetDownloadConfig(const QString& path)
{
    Log::LogInfo(QString("Setting download configuration file path to '%1'.").arg(path));
    // No signature vouches for the file: it is the note of a download made
    // by root or by this user, or it is no note at all.
    if (const QString refusal = Core::Utils::OwnFileRefusal(path); !refusal.isEmpty()) {
        Log::LogWarning(QString("The download configuration '%1' is not used: %2.").arg(path, refusal));
        downloadConfig.reset();
        return;
    }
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
    DataModel::DownloadConfigurationManifest written;
    written.SetId(manifest->GetId());
    written.SetVersion(manifest->GetVersion().ToString());
    written.SetManifestVersion("1.0.0.0");
    if (graph && graph->root) {
        const DataModel::UnifiedPackageManifest* product = graph->root->GetManifest();
        DataModel::StartupProduct startup;
        startup.SetId(product->GetId());
        startup.SetVersion(product->GetVersion().ToString());
        if (!product->GetLanguage().isEmpty()) {
            startup.SetLanguage(product->GetLanguage());
        }
        written.SetStartupProduct(startup);
        written.SetDisplay(DisplayOf(*manifest, product->GetId()));
        const MarksReset marks(graph->pool);
        DFS(graph->root, [&](ComponentNode* node) {
            if (node->IsSelected() && IsNodeVisible(node)) {
                written.PushBackPackage(HeaderOf(*node->GetManifest()));
            }
        });
    }
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillByDownloadConfiguration(written, document);
    return document.WriteJsonFile(path, true) == 0 ? Core::ReturnCode::Success : Core::ReturnCode::Error;
}

} // namespace ZolvaInstaller::InstallClient
