#include "tests/support/fake_installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/version_range.h"
#include "datamodel/display/display.h"
#include "datamodel/payload/check_sum.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/package/self_remover.h"
#include "prerequisites/prerequisite_result.h"

#include <QDir>
#include <QMutexLocker>
#include <QThread>

#include <cstring>

namespace ZolvaInstaller::Testing {

using Core::InvalidOperationException;
using InstallClient::ComponentBaseInfo;
using InstallClient::ExecutionStatus;
using InstallClient::Proxy;
using InstallClient::SelfRemover;
using InstallClient::YopaConsentStatus;

namespace {

DataModel::Display DisplayNamed(const QString& name, const QString& version)
{
    DataModel::LocalizedResource resource;
    resource.SetTitle(name);
    resource.SetVersion(version);
    DataModel::Display display;
    display.PushBackLocalizedResource(resource);
    return display;
}

} // namespace

FakeInstaller::FakeInstaller(QObject* parent) : IInstaller(parent) {}

FakeInstaller::~FakeInstaller() = default;

std::shared_ptr<InstallClient::ComponentUIModel> FakeInstaller::AddComponent(const Index& index, const QString& name,
                                                                             FakeComponentState state)
{
    auto component =
        std::make_shared<ComponentUIModel>(index, DisplayNamed(name, std::get<1>(index).ToString()), false);
    components.append(component);
    states.insert(component->StringIndex(), state);
    ownObjectIds.insert(component.get(), component->StringIndex());
    return component;
}

QList<std::shared_ptr<InstallClient::ComponentUIModel>>
FakeInstaller::AddComponents(int count, const std::function<FakeComponentState(int)>& state)
{
    QList<std::shared_ptr<ComponentUIModel>> added;
    for (int n = 0; n < count; ++n) {
        const Index index{QString("component.%1").arg(n, 4, 10, QChar('0')), Core::Version(QString("1.%1").arg(n)),
                          n % 3 == 2 ? QString("en-us") : QString()};
        added.append(AddComponent(index, QString("Component %1").arg(n), state ? state(n) : FakeComponentState{}));
    }
    return added;
}

void FakeInstaller::AddDependency(const std::shared_ptr<ComponentUIModel>& from,
                                  const std::shared_ptr<ComponentUIModel>& to, DataModel::DependencyType type)
{
    from->AddDependency(to, type);
}

FakeComponentState& FakeInstaller::State(const ComponentUIModel& component)
{
    return states[component.StringIndex()];
}

void FakeInstaller::RemoveFromGraph(const ComponentUIModel& component)
{
    states.remove(component.StringIndex());
}

void FakeInstaller::SetActiveProduct(const Index& index, const QString& name)
{
    activeProduct = std::pair(index, name);
}

std::shared_ptr<InstallClient::ProductUIModel>
FakeInstaller::AddInstalledProduct(const Index& index, const QString& name, const QList<DataModel::LinkResource>& links,
                                   const QString& versionText)
{
    const QString text = versionText.isEmpty() ? std::get<1>(index).ToString() : versionText;
    auto product = std::make_shared<ProductUIModel>(index, name, text, QString(), 100, QString(), QString(), links,
                                                    QList<std::shared_ptr<ComponentUIModel>>(), variables);
    installedProducts.append(product);
    return product;
}

int FakeInstaller::CallCount(const char* name) const
{
    QMutexLocker locker(&countLock);
    int calls = 0;
    for (auto it = callsByName.cbegin(); it != callsByName.cend(); ++it) {
        if (std::strcmp(it.key(), name) == 0) {
            calls += it.value();
        }
    }
    return calls;
}

void FakeInstaller::ResetCallCounts()
{
    QMutexLocker locker(&countLock);
    callsByName.clear();
    totalCalls = 0;
}

// Counted by the address of the method's name, which costs no allocation
// per call; CallCount compares the texts.
void FakeInstaller::Count(const char* name) const
{
    ++const_cast<std::atomic<long long>&>(totalCalls);
    QMutexLocker locker(&countLock);
    ++callsByName[name];
}

void FakeInstaller::EmitFromWorkerThread(const std::function<void(FakeInstaller&)>& emitSignals)
{
    std::unique_ptr<QThread> worker(QThread::create([&] { emitSignals(*this); }));
    worker->start();
    worker->wait();
}

const FakeComponentState& FakeInstaller::NodeOf(const ComponentUIModel* component, const char* nullMessage) const
{
    if (!graphLoaded) {
        throw InvalidOperationException(
            "<Installer>: Cannot get active product's graph: active product or graph is null.");
    }
    if (!component) {
        throw InvalidOperationException(nullMessage);
    }
    const auto own = ownObjectIds.constFind(component);
    const QString objectId = own == ownObjectIds.cend() ? component->StringIndex() : *own;
    const auto found = states.constFind(objectId);
    if (found == states.cend()) {
        throw InvalidOperationException(
            QString("<Installer>: Cannot get node '%1' from product's graph.").arg(objectId));
    }
    return *found;
}

bool FakeInstaller::IsComponentInstalled(ComponentUIModel* component) const
{
    Count("IsComponentInstalled");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").installed;
}

bool FakeInstaller::IsComponentSelected(ComponentUIModel* component) const
{
    Count("IsComponentSelected");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").selected;
}

bool FakeInstaller::IsComponentDisabled(ComponentUIModel* component) const
{
    Count("IsComponentDisabled");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").disabled;
}

bool FakeInstaller::IsTopLevelVisibleComponent(ComponentUIModel* component,
                                               const QList<DataModel::DependencyType>& types) const
{
    Count("IsTopLevelVisibleComponent");
    const FakeComponentState& state = NodeOf(component, "<Installer>: Cannot get IsTopLevel for null component model.");
    if (!state.topLevel) {
        return false;
    }
    // A component the product requires hangs under it by a required edge;
    // any other top-level one by a recommended or optional edge.
    if (state.requiredByProduct) {
        return types.contains(DataModel::DependencyType::required);
    }
    return types.contains(DataModel::DependencyType::recommended) ||
           types.contains(DataModel::DependencyType::optional);
}

QString FakeInstaller::GetComponentDisabledReasonBrief(ComponentUIModel* component) const
{
    Count("GetComponentDisabledReasonBrief");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").disabled ? "Disabled"
                                                                                                : QString();
}

QString FakeInstaller::GetComponentDisabledReasonFull(ComponentUIModel* component) const
{
    Count("GetComponentDisabledReasonFull");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").disabled
               ? "The component is disabled."
               : QString();
}

QMap<InstallClient::Index, std::pair<qint64, qint64>> FakeInstaller::FetchComponentInclusiveSizes() const
{
    Count("FetchComponentInclusiveSizes");
    if (!graphLoaded) {
        throw InvalidOperationException(
            "<Installer>: Cannot get active product's graph: active product or graph is null.");
    }
    return {};
}

void FakeInstaller::SelectComponent(const Index& component, const QList<Index>& parents)
{
    Count("SelectComponent");
    for (const auto& model : components) {
        if (model->GetIndex() == component || parents.contains(model->GetIndex())) {
            states[model->StringIndex()].selected = true;
        }
    }
    emit ComponentsSelectionChanged();
    emit ComponentsSizeChanged();
}

void FakeInstaller::DeselectComponent(const Index& component)
{
    Count("DeselectComponent");
    for (const auto& model : components) {
        if (model->GetIndex() == component) {
            states[model->StringIndex()].selected = false;
        }
    }
    emit ComponentsSelectionChanged();
    emit ComponentsSizeChanged();
}

QList<std::shared_ptr<InstallClient::ProductUIModel>> FakeInstaller::GetInstalledProducts() const
{
    Count("GetInstalledProducts");
    return installedProducts;
}

std::unique_ptr<InstallClient::ProductUIModel> FakeInstaller::GetActiveProductModel() const
{
    Count("GetActiveProductModel");
    if (!activeProduct) {
        return nullptr;
    }
    auto& manager = const_cast<MetaVariables::MetaVariablesManager&>(variables);
    return std::make_unique<ProductUIModel>(activeProduct->first, activeProduct->second,
                                            std::get<1>(activeProduct->first).ToString(), QString(), 100, QString(),
                                            QString(), QList<DataModel::LinkResource>(), components, manager);
}

bool FakeInstaller::IsActiveProductSet() const
{
    Count("IsActiveProductSet");
    return activeProduct.has_value();
}

void FakeInstaller::ClearActiveProduct()
{
    Count("ClearActiveProduct");
    activeProduct.reset();
}

Core::InstallMode FakeInstaller::GetInstallMode()
{
    Count("GetInstallMode");
    return installMode;
}

void FakeInstaller::SetInstallerMode(Core::InstallMode mode)
{
    Count("SetInstallerMode");
    if (mode != installMode) {
        installMode = mode;
        emit installModeChanged();
    }
}

void FakeInstaller::StartInstallation()
{
    Count("StartInstallation");
    emit ReadyToStartInstallation(operations);
}

SelfRemover FakeInstaller::GetSelfRemover()
{
    Count("GetSelfRemover");
    return SelfRemover(QDir::homePath());
}

const QString& FakeInstaller::GetYopaText() const
{
    Count("GetYopaText");
    return emptyText;
}

const QString& FakeInstaller::GetYopaPlainText() const
{
    Count("GetYopaPlainText");
    return emptyText;
}

const QString& FakeInstaller::GetEULAText()
{
    Count("GetEULAText");
    return emptyText;
}

QStringList FakeInstaller::GetUserInterfaceErrors() const
{
    Count("GetUserInterfaceErrors");
    return Core::Log::GetUserInterfaceErrors();
}

const QUrl& FakeInstaller::GetInstallationGuideLink() const
{
    Count("GetInstallationGuideLink");
    return emptyUrl;
}

const QUrl& FakeInstaller::GetGeneralDeveloperForumPage() const
{
    Count("GetGeneralDeveloperForumPage");
    return emptyUrl;
}

const QList<PreRequisiteManager::PreRequisiteResult>& FakeInstaller::GetCriticalPrerequisites() const
{
    Count("GetCriticalPrerequisites");
    return noResults;
}

const QList<PreRequisiteManager::PreRequisiteResult>& FakeInstaller::GetWarningPrerequisites() const
{
    Count("GetWarningPrerequisites");
    return noResults;
}

const QList<PreRequisiteManager::PreRequisiteResult>& FakeInstaller::GetWarningRetryPrerequisites() const
{
    Count("GetWarningRetryPrerequisites");
    return noResults;
}

Core::Version FakeInstaller::GetInstallerVersion()
{
    Count("GetInstallerVersion");
    return Core::Version();
}

Core::Version FakeInstaller::GetStowkeeperVersion()
{
    Count("GetStowkeeperVersion");
    return Core::Version();
}

// Everything below answers with an empty or default value.

std::unique_ptr<InstallClient::ProductUIModel> FakeInstaller::CreateProductModel(Product* /*product*/,
                                                                                 bool /*withComponents*/) const
{
    Count("CreateProductModel");
    return {};
}

Core::ReturnCode FakeInstaller::LoadConfigurationManifests(bool /*perMachine*/)
{
    Count("LoadConfigurationManifests");
    return {};
}

void FakeInstaller::CreateInstanceObject(const QString& /*instanceId*/)
{
    Count("CreateInstanceObject");
}

void FakeInstaller::LoadInstallerCache()
{
    Count("LoadInstallerCache");
}

void FakeInstaller::LoadProductUnifiedPackages()
{
    Count("LoadProductUnifiedPackages");
}

void FakeInstaller::StartProductUpdateCheck()
{
    Count("StartProductUpdateCheck");
}

void FakeInstaller::StopProductUpdateCheck()
{
    Count("StopProductUpdateCheck");
}

bool FakeInstaller::GetProductUpdateCheckInProgress()
{
    Count("GetProductUpdateCheckInProgress");
    return {};
}

void FakeInstaller::StartProductUpdateDownload(const Index& /*index*/)
{
    Count("StartProductUpdateDownload");
}

ExecutionStatus FakeInstaller::InstallProductUpdate(QStringList /*arguments*/, bool /*syncMode*/)
{
    Count("InstallProductUpdate");
    return {};
}

void FakeInstaller::StopProductUpdate()
{
    Count("StopProductUpdate");
}

void FakeInstaller::ResumeProductUpdate()
{
    Count("ResumeProductUpdate");
}

qint64 FakeInstaller::GetDownloadTotalSizeEstimationInBytes() const
{
    Count("GetDownloadTotalSizeEstimationInBytes");
    return {};
}

qint64 FakeInstaller::GetInstallationSizeInBytes() const
{
    Count("GetInstallationSizeInBytes");
    return {};
}

QString FakeInstaller::GetUserInterfaceErrorsSupportMessage(bool /*silent*/) const
{
    Count("GetUserInterfaceErrorsSupportMessage");
    return {};
}

std::pair<QString, int> FakeInstaller::GetSplashScreen() const
{
    Count("GetSplashScreen");
    return {};
}

QStringList FakeInstaller::GetInstallerIcon() const
{
    Count("GetInstallerIcon");
    return {};
}

void FakeInstaller::SetActiveProductFromModel(ProductUIModel* /*model*/, Core::InstallMode /*mode*/)
{
    Count("SetActiveProductFromModel");
}

int FakeInstaller::SetActiveProduct(const QString& /*id*/, const QString& /*version*/, const QString& /*language*/)
{
    Count("SetActiveProduct");
    return {};
}

int FakeInstaller::SetActiveProduct(const QString& /*id*/, const QString& /*version*/, const QString& /*language*/,
                                    Core::InstallMode /*mode*/)
{
    Count("SetActiveProduct");
    return {};
}

void FakeInstaller::GetActiveProductFromDownloadConfig(QString& /*id*/, QString& /*version*/, QString& /*language*/)
{
    Count("GetActiveProductFromDownloadConfig");
}

QString FakeInstaller::GetActiveProductInstallationLocation() const
{
    Count("GetActiveProductInstallationLocation");
    return {};
}

QString FakeInstaller::GetActiveProductRestrictedSymbols() const
{
    Count("GetActiveProductRestrictedSymbols");
    return {};
}

QString FakeInstaller::GetActiveProductDownloadLocation() const
{
    Count("GetActiveProductDownloadLocation");
    return {};
}

void FakeInstaller::SetInstallationLocation(const QString& /*path*/)
{
    Count("SetInstallationLocation");
}

bool FakeInstaller::IsInstallationDirectoryLocked() const
{
    Count("IsInstallationDirectoryLocked");
    return {};
}

void FakeInstaller::SelectAllComponents(bool /*syncMode*/)
{
    Count("SelectAllComponents");
}

bool FakeInstaller::SelectComponentsByList(const QList<QString>& /*ids*/, QList<QString>& /*notSelected*/)
{
    Count("SelectComponentsByList");
    return {};
}

bool FakeInstaller::AddComponentsByList(const QList<QString>& /*ids*/, QList<QString>& /*notSelected*/)
{
    Count("AddComponentsByList");
    return {};
}

void FakeInstaller::TryToDeselectComponent(const Index& /*component*/, const QList<Index>& /*parentsToIgnore*/)
{
    Count("TryToDeselectComponent");
}

QString FakeInstaller::GetDownloadLocation() const
{
    Count("GetDownloadLocation");
    return {};
}

void FakeInstaller::SetDownloadLocation(const QString& /*path*/)
{
    Count("SetDownloadLocation");
}

bool FakeInstaller::IsDownloadCacheLocationLocked() const
{
    Count("IsDownloadCacheLocationLocked");
    return {};
}

QString FakeInstaller::GetDownloadCacheLocation() const
{
    Count("GetDownloadCacheLocation");
    return {};
}

void FakeInstaller::SetDownloadCacheLocation()
{
    Count("SetDownloadCacheLocation");
}

bool FakeInstaller::SetDownloadCacheLocation(const QString& /*path*/)
{
    Count("SetDownloadCacheLocation");
    return {};
}

YopaConsentStatus FakeInstaller::GetYopaConsentStatus() const
{
    Count("GetYopaConsentStatus");
    return {};
}

void FakeInstaller::SetYopaConsentStatus(const YopaConsentStatus& /*status*/)
{
    Count("SetYopaConsentStatus");
}

QList<ComponentBaseInfo> FakeInstaller::GetProductsBaseInfo() const
{
    Count("GetProductsBaseInfo");
    return {};
}

QList<QString> FakeInstaller::GetInstancesIds() const
{
    Count("GetInstancesIds");
    return {};
}

Core::Utils::BaseInstance* FakeInstaller::GetCurrentInstance() const
{
    Count("GetCurrentInstance");
    return {};
}

QList<ComponentBaseInfo> FakeInstaller::GetComponentsBaseInfo() const
{
    Count("GetComponentsBaseInfo");
    return {};
}

QList<ComponentBaseInfo> FakeInstaller::GetComponentsBaseInfoTree() const
{
    Count("GetComponentsBaseInfoTree");
    return {};
}

QString FakeInstaller::GetLogFolderPrefix() const
{
    Count("GetLogFolderPrefix");
    return {};
}

bool FakeInstaller::GetAdminRightsRequired() const
{
    Count("GetAdminRightsRequired");
    return {};
}

Proxy* FakeInstaller::GetProxy()
{
    Count("GetProxy");
    return {};
}

void FakeInstaller::SetReplaceUrl(const QString& /*from*/, const QString& /*to*/)
{
    Count("SetReplaceUrl");
}

void FakeInstaller::CheckPrerequisites(DataModel::PreRequisiteSequence /*sequence*/)
{
    Count("CheckPrerequisites");
}

void FakeInstaller::CheckPrerequisitesAfterComponentSelection()
{
    Count("CheckPrerequisitesAfterComponentSelection");
}

void FakeInstaller::CheckPrerequisitesBeforeInstall()
{
    Count("CheckPrerequisitesBeforeInstall");
}

void FakeInstaller::CheckPrerequisitesAfterLoading()
{
    Count("CheckPrerequisitesAfterLoading");
}

void FakeInstaller::StartRollback()
{
    Count("StartRollback");
}

void FakeInstaller::CheckInternetConnection(const QString& /*url*/)
{
    Count("CheckInternetConnection");
}

bool FakeInstaller::ReturnInternetConnectionCheckResult(const QString& /*url*/, int /*timeout*/)
{
    Count("ReturnInternetConnectionCheckResult");
    return {};
}

QList<DataModel::CheckSum> FakeInstaller::GetInstallerCheckSums()
{
    Count("GetInstallerCheckSums");
    return {};
}

void FakeInstaller::LogInstallerInfo()
{
    Count("LogInstallerInfo");
}

QList<PreRequisiteManager::PreRequisiteResult>
FakeInstaller::GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType /*type*/) const
{
    Count("GetPrerequisitesForActiveProduct");
    return {};
}

QList<PreRequisiteManager::PreRequisiteResult>
FakeInstaller::GetPrerequisitesForSequence(DataModel::PreRequisiteSequence /*sequence*/,
                                           DataModel::PreRequisiteType /*type*/) const
{
    Count("GetPrerequisitesForSequence");
    return {};
}

QString FakeInstaller::GetProductLocation(ProductUIModel* /*model*/) const
{
    Count("GetProductLocation");
    return {};
}

QString FakeInstaller::GetUserLogFileLocation(const Index& /*product*/) const
{
    Count("GetUserLogFileLocation");
    return {};
}

QStringList FakeInstaller::GetUpgradedVersions(const Index& /*component*/) const
{
    Count("GetUpgradedVersions");
    return {};
}

void FakeInstaller::SetConsoleMode(bool /*consoleMode*/)
{
    Count("SetConsoleMode");
}

void FakeInstaller::SetIgnoreErrors(bool /*ignore*/)
{
    Count("SetIgnoreErrors");
}

void FakeInstaller::LoadPackage(const QString& /*path*/)
{
    Count("LoadPackage");
}

void FakeInstaller::Reload()
{
    Count("Reload");
}

bool FakeInstaller::SaveEulaAs(const QString& /*path*/) const
{
    Count("SaveEulaAs");
    return {};
}

QString FakeInstaller::GetEulaFilename() const
{
    Count("GetEulaFilename");
    return {};
}

void FakeInstaller::UpdateIDEIntegrationAfterComponentSelection()
{
    Count("UpdateIDEIntegrationAfterComponentSelection");
}

QList<DataModel::IDEType> FakeInstaller::GetAvailableIDETypes() const
{
    Count("GetAvailableIDETypes");
    return {};
}

QString FakeInstaller::GetIDEName(DataModel::IDEType /*type*/) const
{
    Count("GetIDEName");
    return {};
}

QString FakeInstaller::GetVisualStudioName(const QString& /*version*/) const
{
    Count("GetVisualStudioName");
    return {};
}

QString FakeInstaller::GetVisualStudioBuildToolsName(const QString& /*version*/) const
{
    Count("GetVisualStudioBuildToolsName");
    return {};
}

QList<Core::Version> FakeInstaller::GetCompleteVisualStudioVersions() const
{
    Count("GetCompleteVisualStudioVersions");
    return {};
}

QList<Core::Version> FakeInstaller::GetIncompleteVisualStudioVersions() const
{
    Count("GetIncompleteVisualStudioVersions");
    return {};
}

QList<Core::Version> FakeInstaller::GetMissingVisualStudioVersions() const
{
    Count("GetMissingVisualStudioVersions");
    return {};
}

bool FakeInstaller::IsVisualStudioVersionSelected(const Core::Version& /*version*/) const
{
    Count("IsVisualStudioVersionSelected");
    return {};
}

void FakeInstaller::SetVisualStudioVersionSelected(const Core::Version& /*version*/, bool /*selected*/)
{
    Count("SetVisualStudioVersionSelected");
}

QList<Core::Version> FakeInstaller::GetCompleteVisualStudioBuildToolsVersions() const
{
    Count("GetCompleteVisualStudioBuildToolsVersions");
    return {};
}

bool FakeInstaller::IsVisualStudioBuildToolsVersionSelected(const Core::Version& /*version*/) const
{
    Count("IsVisualStudioBuildToolsVersionSelected");
    return {};
}

void FakeInstaller::SetVisualStudioBuildToolsVersionSelected(const Core::Version& /*version*/, bool /*selected*/)
{
    Count("SetVisualStudioBuildToolsVersionSelected");
}

bool FakeInstaller::IsEclipseIntegrationModifiable() const
{
    Count("IsEclipseIntegrationModifiable");
    return {};
}

QList<Core::VersionRange> FakeInstaller::GetSupportedEclipseVersions() const
{
    Count("GetSupportedEclipseVersions");
    return {};
}

QString FakeInstaller::GetEclipsePath(bool /*userVisible*/) const
{
    Count("GetEclipsePath");
    return {};
}

bool FakeInstaller::SetEclipsePath(const QString& /*path*/)
{
    Count("SetEclipsePath");
    return {};
}

DataModel::EclipseSource FakeInstaller::GetEclipseSource() const
{
    Count("GetEclipseSource");
    return {};
}

void FakeInstaller::SetEclipseSource(const DataModel::EclipseSource& /*source*/)
{
    Count("SetEclipseSource");
}

bool FakeInstaller::IsEmbeddedEclipseAvailable() const
{
    Count("IsEmbeddedEclipseAvailable");
    return {};
}

bool FakeInstaller::IsCustomEclipseTargetSupported() const
{
    Count("IsCustomEclipseTargetSupported");
    return {};
}

bool FakeInstaller::IsEmbeddedEclipseTargetSupported() const
{
    Count("IsEmbeddedEclipseTargetSupported");
    return {};
}

QList<Core::VersionRange> FakeInstaller::GetSupportedXCodeVersions() const
{
    Count("GetSupportedXCodeVersions");
    return {};
}

QString FakeInstaller::GetXCodePath() const
{
    Count("GetXCodePath");
    return {};
}

bool FakeInstaller::SetXCodePath(const QString& /*path*/)
{
    Count("SetXCodePath");
    return {};
}

DataModel::XCodeSource FakeInstaller::GetXCodeSource() const
{
    Count("GetXCodeSource");
    return {};
}

void FakeInstaller::SetXCodeSource(const DataModel::XCodeSource& /*source*/)
{
    Count("SetXCodeSource");
}

void FakeInstaller::CreateUserTechnicalDirectories()
{
    Count("CreateUserTechnicalDirectories");
}

void FakeInstaller::SendStatistics(ExecutionStatus /*status*/)
{
    Count("SendStatistics");
}

void FakeInstaller::OpenUserLogFile()
{
    Count("OpenUserLogFile");
}

void FakeInstaller::CopyRemoveUserLogFiles(ExecutionStatus /*status*/)
{
    Count("CopyRemoveUserLogFiles");
}

void FakeInstaller::ResumeInstallation()
{
    Count("ResumeInstallation");
}

} // namespace ZolvaInstaller::Testing
