#pragma once

#include "core/core_enums.h"
#include "core/version.h"
#include "installclient/engine/object_index.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}

namespace ZolvaInstaller::InstallClient {

class Package;
struct ComponentGraph;

// One product a package offers: an entry of its package manifest's
// "packages" list, whether and where it is installed, its installed size
// and, once built, its component graph over the package's node pool. The
// product owns the graph, not its nodes, so it must not outlive its package.
// No locks: one thread at a time.
class Product : public QObject {
    Q_OBJECT
public:
    // Neither pointer is owned; the package may be null. Every graph build
    // on the package is announced by ProductDataLoadingStarted of each of
    // its products.
    Product(Package* package, DataModel::UnifiedPackageManifest* manifest);
    ~Product() override;

    // Id, version and language of the product manifest (empty for none).
    Index GetIndex() const;
    QString GetId() const;
    Core::Version GetVersion() const;
    QString GetLanguage() const;
    Package* GetPackage() const { return package; }
    // The entry of the package manifest until a graph is built, then the
    // verified manifest of the graph's root node.
    DataModel::UnifiedPackageManifest* GetProductManifest() const { return productManifest; }
    // Null before a successful build; ownership stays with the product.
    ComponentGraph* GetGraph() const { return graph.get(); }

    bool GetIsInstalled() const { return installed; }
    void SetIsInstalled(bool value) { installed = value; }
    QString GetInstallDir() const { return installDir; }
    void SetInstallDir(const QString& directory) { installDir = directory; }
    long long GetInstalledSize() const { return installedSize; }
    void SetInstalledSize(const long long& size) { installedSize = size; }

    // Loads the package's content (Package::LoadContent): Success, or
    // Error with a logged line when there is no package or it fails.
    Core::ReturnCode LoadContent();
    // Loads the content on every call, then builds the graph once: Error
    // (logged) when the content fails or the package gives no graph.
    // Exceptions of the graph build pass on and leave the product as it was.
    Core::ReturnCode CreateProductGraph();

signals:
    void ProductDataLoadingStarted();

private:
    // "id: '<id>', version: '<version>' and language: '<language>'".
    QString Described() const;

    DataModel::UnifiedPackageManifest* productManifest;
    Package* package;
    std::unique_ptr<ComponentGraph> graph;
    bool installed = false;
    QString installDir;
    long long installedSize = 0;
};

} // namespace ZolvaInstaller::InstallClient
