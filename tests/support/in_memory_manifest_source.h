#pragma once

#include "core/core_exception.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_data.h"

#include <functional>
#include <memory>

namespace ZolvaInstaller::Testing {

// A component manifest held in memory. The manifest is handed out on the
// first GetManifest; `failure`, when set, makes that load throw a
// CoreException with its text instead (and again on every call until
// cleared), as a manifest that cannot be read does. `loads` counts the
// calls of GetManifest, and `onLoad` is called on each.
class InMemoryManifestSource final : public InstallClient::IComponentManifestSource {
public:
    explicit InMemoryManifestSource(std::shared_ptr<DataModel::UnifiedPackageManifest> manifest,
                                    QString folder = "/packages/memory")
        : manifest(std::move(manifest)), folder(std::move(folder))
    {
    }

    DataModel::UnifiedPackageManifest* GetManifest() override
    {
        ++loads;
        if (onLoad) {
            onLoad();
        }
        if (!failure.isEmpty()) {
            throw Core::CoreException(failure);
        }
        return manifest.get();
    }
    DataModel::UnifiedPackageManifest* GetOfflineManifest() override { return manifest.get(); }
    QString GetFilePath() const override
    {
        return folder + "/" + (manifest ? manifest->GetId() : QString("none")) + ".json";
    }
    QString GetDirectory() const override { return folder; }

    std::shared_ptr<DataModel::UnifiedPackageManifest> manifest;
    QString folder;
    QString failure;
    int loads = 0;
    std::function<void()> onLoad; // called on every GetManifest
};

} // namespace ZolvaInstaller::Testing
