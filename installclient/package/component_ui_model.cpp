/*
 * Copies a component's localized texts out of its display once, at construction, and afterwards
 * only hands them out, so later reads need neither the display nor the manifest. Sizes are stored
 * as unsigned numbers and put into words at each read. The dependency lists are chosen by type in
 * one place, ListOf, which both appending and reading go through, so the two cannot disagree about
 * which types are known.
 */
#include "installclient/package/component_ui_model.h"

#include "core/log/log.h"
#include "core/utils/conversion.h"
#include "datamodel/display/display.h"
#include "datamodel/manifest.h"

#include <QJSEngine>

namespace ZolvaInstaller::InstallClient {

namespace {

quint64 NotNegative(long long size)
{
    // Without the check a size of -1 would wrap in the cast to 18446744073709551615 and be shown
    // as an enormous size.
    return size < 0 ? 0 : static_cast<quint64>(size);
}

QString Worded(quint64 size)
{
    return Core::Utils::Conversion::SizeToString(static_cast<double>(size));
}

} // namespace

ComponentUIModel::ComponentUIModel(QObject* parent) : QObject(parent)
{
    // The QML engine may take over a parentless QObject that an invokable method returns and
    // delete it during garbage collection; with a std::shared_ptr holding the model too, it would
    // be deleted twice.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ComponentUIModel::ComponentUIModel(const Index& index, const DataModel::Display& display, bool mutuallyExclusive,
                                   QObject* parent)
    : QObject(parent), index(index), mutuallyExclusive(mutuallyExclusive)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    const DataModel::LocalizedResource resource = display.GetCurrentLocalizedResource();
    // A component without a display title reads as its id wherever it is
    // named, rather than as a blank.
    name = resource.GetTitle().isEmpty() ? std::get<0>(index) : resource.GetTitle();
    versionText = resource.GetVersion();
    whatsIncludedTitle = resource.GetWhatsIncludedTitle();
    description = resource.GetDescription();
}

ComponentUIModel::~ComponentUIModel() = default;

QString ComponentUIModel::GetInclusiveInstalledSize() const
{
    return Worded(inclusiveInstalledSize);
}

QString ComponentUIModel::GetInclusiveDownloadedSize() const
{
    return Worded(inclusiveDownloadSize);
}

QString ComponentUIModel::GetWhatsIncludedTitle() const
{
    return whatsIncludedTitle.isEmpty() ? name : whatsIncludedTitle;
}

QString ComponentUIModel::StringIndex() const
{
    return DataModel::Manifest::GenerateObjectId(std::get<0>(index), std::get<1>(index).ToString(), std::get<2>(index));
}

void ComponentUIModel::UpdateSize(long long inclusiveDownloadSize, long long inclusiveInstalledSize)
{
    // The parameters hide the fields of the same names, so without `this->` the assignments would
    // change only the parameters.
    this->inclusiveDownloadSize = NotNegative(inclusiveDownloadSize);
    this->inclusiveInstalledSize = NotNegative(inclusiveInstalledSize);
}

const QList<std::shared_ptr<ComponentUIModel>>* ComponentUIModel::ListOf(DataModel::DependencyType type) const
{
    switch (type) {
    case DataModel::DependencyType::recommended:
        return &recommendedComponents;
    case DataModel::DependencyType::required:
        return &requiredComponents;
    case DataModel::DependencyType::optional:
        return &optionalComponents;
    }
    // Reached for a value outside the three cases; AddDependency and GetDependencyList both test
    // for this null before they use the list.
    return nullptr;
}

void ComponentUIModel::AddDependency(const std::shared_ptr<ComponentUIModel>& component, DataModel::DependencyType type)
{
    if (const auto* list = ListOf(type)) {
        // ListOf is const so that the const reader can share it. Casting that away is defined here
        // because AddDependency itself is not const, so the list belongs to an object that may
        // change.
        const_cast<QList<std::shared_ptr<ComponentUIModel>>*>(list)->append(component);
        return;
    }
    Core::Log::LogError(QString("Unknown dependency type %1").arg(static_cast<qint32>(type)));
}

QList<std::shared_ptr<ComponentUIModel>> ComponentUIModel::GetDependencyList(DataModel::DependencyType type) const
{
    const auto* list = ListOf(type);
    // The caller gets a copy of the list that shares the components: a dependency added later does
    // not appear in it.
    return list ? *list : QList<std::shared_ptr<ComponentUIModel>>();
}

} // namespace ZolvaInstaller::InstallClient
