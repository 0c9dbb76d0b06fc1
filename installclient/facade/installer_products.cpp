// The listings of the pooled products and of the installation instances,
// and the view model of one product.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "datamodel/display/display.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Answers queries about the pooled products and the known instances, as view models, short infos
// or plain ids. The installed listing walks the pool, has CreateProductModel build a model without
// components for each installed product, and then marks the models that would look alike. The
// active product's graph load runs on a pool thread and replaces the data read here, so the
// product queries wait for it before they touch a manifest. A product without a manifest yields no
// view model but still appears among the short infos.
const QString pngDataPrefix = QStringLiteral("data:image/png;base64,");

// What QML shows for an icon: its file when that exists, else its data, else
// its URL.
QString IconSource(const DataModel::MediaResource& icon)
{
    const QFileInfo file(icon.GetFileName());
    // isFile is false for a folder as well as for a missing path, so both fall through to the
    // embedded data.
    if (!icon.GetFileName().isEmpty() && file.isFile()) {
        return QUrl::fromLocalFile(icon.GetFileName()).toString();
    }
    if (!icon.GetBase64().isEmpty()) {
        const QString data = icon.GetBase64();
        // Data that carries the prefix already is left alone; bare "AAAA" becomes
        // "data:image/png;base64,AAAA".
        return data.startsWith(pngDataPrefix) ? data : pngDataPrefix + data;
    }
    return icon.GetUrl();
}

} // namespace

QList<std::shared_ptr<ProductUIModel>> Installer::GetInstalledProducts() const
{
    QList<std::shared_ptr<ProductUIModel>> models;
    QStringList lines;
    productsPool->Traverse([&](Product* product) {
        if (!product->GetIsInstalled()) {
            return;
        }
        std::shared_ptr<ProductUIModel> model = CreateProductModel(product, false);
        // No manifest, no model: such a product is missing from both the log text and the result.
        if (!model) {
            return;
        }
        lines << QString("Id: %1, name: %2, version: %3, installation directory: %4")
                     .arg(product->GetId(), model->GetName(), model->GetVersion(), product->GetInstallDir());
        models.append(std::move(model));
    });
    if (!lines.isEmpty()) {
        lines.prepend("The following products are installed by the moment:");
        lines.append("End of installed products list.");
        const QString text = lines.join('\n');
        Log::Instance().Message(Log::info, true, text);
        Log::Instance().Message(Log::info, false, text);
    }

    // Products that share an id and a displayed version (the same product in
    // two languages, say) show their full versions instead.
    QHash<std::pair<QString, QString>, int> shown;
    // The first pass only counts, and the marks need the complete counts, hence two loops. Models
    // A 1.0, A 1.0 and B 1.0 give the counts 2, 2 and 1, so the two A models are marked and B is
    // not.
    for (const std::shared_ptr<ProductUIModel>& model : models) {
        model->SetVersionNotUnique(false);
        ++shown[{std::get<0>(model->GetIndex()), model->GetVersion()}];
    }
    for (const std::shared_ptr<ProductUIModel>& model : models) {
        // Read before the mark changes what GetVersion answers.
        const bool notUnique = shown.value({std::get<0>(model->GetIndex()), model->GetVersion()}) > 1;
        model->SetVersionNotUnique(notUnique);
    }
    return models;
}

QList<ComponentBaseInfo> Installer::GetProductsBaseInfo() const
{
    // The graph load of the active product replaces its manifest.
    WaitForProductLoad();
    QList<ComponentBaseInfo> infos;
    for (const ObjectIndex& index : productsPool->GetIndexes()) {
        const Product* product = productsPool->FindObject(index.id, index.version, index.language);
        // The indexes are fetched before the lookups, so an index that no longer finds its product
        // is passed over.
        if (!product) {
            continue;
        }
        const DataModel::UnifiedPackageManifest* manifest = product->GetProductManifest();
        // A missing manifest costs only the title; the index and the installed state are still
        // reported.
        const QString title = manifest ? manifest->GetDisplay().GetCurrentLocalizedResource().GetTitle() : QString();
        infos.append(ComponentBaseInfo(product->GetIndex(), title, product->GetIsInstalled()));
    }
    return infos;
}

std::unique_ptr<ProductUIModel> Installer::CreateProductModel(Product* product, bool withComponents) const
{
    // The graph load of the active product changes its manifest and graph.
    if (product && product == activeProduct) {
        WaitForProductLoad();
    }
    // The manifest is tested after the wait, because the load may have replaced it in the
    // meantime.
    if (!product || !product->GetProductManifest()) {
        return nullptr;
    }
    const DataModel::UnifiedPackageManifest* manifest = product->GetProductManifest();
    const DataModel::Display display = manifest->GetDisplay();
    const DataModel::MediaResource icon = display.GetIcon();
    const DataModel::LocalizedResource localized = display.GetCurrentLocalizedResource();

    QList<std::shared_ptr<ComponentUIModel>> components;
    if (withComponents) {
        CollectUIVisibleComponents(product, components, 2);
    }
    // The localized version text wins when there is one: "5.1 Beta" is shown even if the
    // manifest's version is 5.1.0. Otherwise the manifest's version is used.
    const QString versionText =
        localized.GetVersion().isEmpty() ? manifest->GetVersion().ToString() : localized.GetVersion();
    return std::make_unique<ProductUIModel>(product->GetIndex(), localized.GetTitle(), versionText, IconSource(icon),
                                            icon.GetScaleFactor(), localized.GetDescription(),
                                            localized.GetWhatsIncludedTitle(), localized.GetLinks(), components,
                                            *metaVariables);
}

QList<QString> Installer::GetInstancesIds() const
{
    // Instances that were never loaded raise an exception, whereas a loaded but empty set gives an
    // empty list, so callers can tell the two apart.
    if (!locationInstances) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot get instances ids: instances are not known, load the configuration manifests "
            "first.");
    }
    QList<QString> ids;
    locationInstances->Traverse([&](Core::Utils::BaseInstance* instance) { ids.append(instance->id); });
    return ids;
}

} // namespace ZolvaInstaller::InstallClient
