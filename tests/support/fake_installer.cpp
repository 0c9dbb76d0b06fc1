/*
 * Plays the installer for tests without installing, downloading or saving anything: queries answer
 * from the scripted answers, from the component states or with an empty value. Setup methods fill
 * components, states and the active product; the interface methods read and change them later.
 * Calls are noted through Count, or through Record, which also keeps the arguments in order;
 * either can throw when failingCalls is set, and both run before the method does its work.
 * Component queries then go through NodeOf, which needs graphLoaded and a known component. Signals
 * come either directly on the caller's thread or from a short-lived worker thread.
 */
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

// Builds the text form of an index that recorded arguments use. An index of "component.0002", a
// version with the text 1.2 and the language "en-us" gives "component.0002,v=1.2,l=en-us"; without
// a language the ",l=" part is left out, so the text ends after the version.
QString ObjectIdOf(const InstallClient::Index& index)
{
    QString id = QString("%1,v=%2").arg(std::get<0>(index), std::get<1>(index).ToString());
    if (!std::get<2>(index).isEmpty()) {
        id += ",l=" + std::get<2>(index);
    }
    return id;
}

// Keeps the order and length of the input, so a recorded list can be compared entry by entry with
// the indexes passed in.
QStringList ObjectIdsOf(const QList<InstallClient::Index>& indexes)
{
    QStringList ids;
    for (const auto& index : indexes) {
        ids.append(ObjectIdOf(index));
    }
    return ids;
}

// The display holds a single localized resource, for which no language is set here. The version is
// free text and need not match the version in the component's index.
DataModel::Display DisplayNamed(const QString& name, const QString& version,
                                const QString& description = QString())
{
    DataModel::LocalizedResource resource;
    resource.SetTitle(name);
    resource.SetVersion(version);
    resource.SetDescription(description);
    DataModel::Display display;
    display.PushBackLocalizedResource(resource);
    return display;
}

} // namespace

FakeInstaller::FakeInstaller(QObject* parent) : IInstaller(parent) {}

FakeInstaller::~FakeInstaller() = default;

// Leaves the description empty and takes the header's default arguments for exclusivity and
// display version.
std::shared_ptr<InstallClient::ComponentUIModel> FakeInstaller::AddComponent(const Index& index, const QString& name,
                                                                             FakeComponentState state)
{
    return AddComponent(index, name, QString(), state);
}

// Registers the new model in three places that must stay in step: components owns it and keeps the
// order, states holds its flags by string index, and ownObjectIds maps its address to that string
// index. Adding a second model with the same string index replaces the first one's flags, and both
// then share one entry.
std::shared_ptr<InstallClient::ComponentUIModel> FakeInstaller::AddComponent(const Index& index, const QString& name,
                                                                             const QString& htmlDescription,
                                                                             FakeComponentState state,
                                                                             bool mutuallyExclusive,
                                                                             const std::optional<QString>& displayVersion)
{
    // Without a display version the title shows the index's version. A display version that is set
    // but empty counts as given and is shown as empty text.
    auto component = std::make_shared<ComponentUIModel>(
        index, DisplayNamed(name, displayVersion.value_or(std::get<1>(index).ToString()), htmlDescription),
        mutuallyExclusive);
    components.append(component);
    states.insert(component->StringIndex(), state);
    // A raw address can serve as the key because components holds a shared pointer to the model,
    // so the address cannot be reused while this entry exists.
    ownObjectIds.insert(component.get(), component->StringIndex());
    return component;
}

// Adds numbered components and returns just the new ones, in order. The state function is called
// once per number; without one, each component gets a default state. A count of zero or less adds
// nothing.
QList<std::shared_ptr<InstallClient::ComponentUIModel>>
FakeInstaller::AddComponents(int count, const std::function<FakeComponentState(int)>& state)
{
    QList<std::shared_ptr<ComponentUIModel>> added;
    for (int n = 0; n < count; ++n) {
        // Number 0 becomes "component.0000" with version 1.0 and no language; number 2 becomes
        // "component.0002" with version 1.2 and "en-us", as do 5, 8 and so on. Numbering starts at
        // 0 on each call, so a second call repeats the same indexes.
        const Index index{QString("component.%1").arg(n, 4, 10, QChar('0')), Core::Version(QString("1.%1").arg(n)),
                          n % 3 == 2 ? QString("en-us") : QString()};
        added.append(AddComponent(index, QString("Component %1").arg(n), state ? state(n) : FakeComponentState{}));
    }
    return added;
}

// All three must be emptied together: an address left in ownObjectIds could later belong to a new
// model and lead NodeOf to the wrong state. The active product and the installed products stay as
// they are.
void FakeInstaller::ClearComponents()
{
    components.clear();
    states.clear();
    ownObjectIds.clear();
}

// The edge is stored on the model alone. IsTopLevelVisibleComponent does not look at it; that
// answer comes from the flags in the component's state.
void FakeInstaller::AddDependency(const std::shared_ptr<ComponentUIModel>& from,
                                  const std::shared_ptr<ComponentUIModel>& to, DataModel::DependencyType type)
{
    from->AddDependency(to, type);
}

// Gives write access to the flags, so a test can change them after adding the component. A
// component without an entry gets a default one, which also brings back a component taken out by
// RemoveFromGraph. Use the reference at once: adding or removing components can make it invalid.
FakeComponentState& FakeInstaller::State(const ComponentUIModel& component)
{
    return states[component.StringIndex()];
}

// Drops just the state. The model stays in components and in ownObjectIds, so it can still be
// listed, but NodeOf throws for it because the product's graph no longer has its node.
void FakeInstaller::RemoveFromGraph(const ComponentUIModel& component)
{
    states.remove(component.StringIndex());
}

// Test setup: the call is not recorded and emits no signal. The links are kept apart from the
// index and name, and GetActiveProductModel puts them together.
void FakeInstaller::SetActiveProduct(const Index& index, const QString& name,
                                     const QList<DataModel::LinkResource>& links)
{
    activeProduct = std::pair(index, name);
    activeProductLinks = links;
}

// An empty version text falls back to the version in the index. The product is created with no
// components and goes to the end of the list that GetInstalledProducts returns.
std::shared_ptr<InstallClient::ProductUIModel>
FakeInstaller::AddInstalledProduct(const Index& index, const QString& name, const QList<DataModel::LinkResource>& links,
                                   const QString& versionText, const QString& description)
{
    const QString text = versionText.isEmpty() ? std::get<1>(index).ToString() : versionText;
    auto product = std::make_shared<ProductUIModel>(index, name, text, QString(), 100, description, QString(), links,
                                                    QList<std::shared_ptr<ComponentUIModel>>(), variables);
    installedProducts.append(product);
    return product;
}

// Adds up every key whose text matches, because the same name can be stored at several addresses.
// Both SetActiveProduct overloads that take an id count under one name, for instance: one call to
// each gives 2, whether or not their literals share an address. A name that was never counted
// gives 0.
int FakeInstaller::CallCount(const char* name) const
{
    QMutexLocker locker(&countLock);
    // This local number hides the member list of the same name, which is not needed here.
    int calls = 0;
    for (auto it = callsByName.cbegin(); it != callsByName.cend(); ++it) {
        if (std::strcmp(it.key(), name) == 0) {
            calls += it.value();
        }
    }
    return calls;
}

// Clears the counts per name, the recorded calls and the total. Count raises the total outside the
// lock, so reset while no other thread is calling the fake if the three have to agree afterwards.
void FakeInstaller::ResetCallCounts()
{
    QMutexLocker locker(&countLock);
    callsByName.clear();
    calls.clear();
    totalCalls = 0;
}

// Returns a copy taken under the lock, so the caller can walk through it while other threads go on
// recording.
QList<FakeCall> FakeInstaller::Calls() const
{
    QMutexLocker locker(&countLock);
    return calls;
}

// Lists calls that went through Record, oldest first. Methods that use Count alone do not show up
// here; ask CallCount about those.
QStringList FakeInstaller::CallNames() const
{
    QStringList names;
    for (const FakeCall& call : Calls()) {
        names.append(call.name);
    }
    return names;
}

// Searches from the newest call backwards, so the latest call with that name wins. The result is
// empty if the name was never recorded, but also if the call was recorded without arguments;
// CallCount tells the two apart.
QVariantList FakeInstaller::LastArguments(const char* name) const
{
    const QList<FakeCall> recorded = Calls();
    for (auto it = recorded.crbegin(); it != recorded.crend(); ++it) {
        if (it->name == QLatin1String(name)) {
            return it->arguments;
        }
    }
    return {};
}

// Counted by the address of the method's name, which costs no allocation
// per call; CallCount compares the texts.
void FakeInstaller::Count(const char* name) const
{
    // The cast lets const query methods raise the total, which is valid as long as the fake itself
    // is not declared const. The counter is atomic and so needs no lock.
    ++const_cast<std::atomic<long long>&>(totalCalls);
    {
        QMutexLocker locker(&countLock);
        ++callsByName[name];
    }
    // Tested after counting, so a failing call still appears in the counts. Methods call Count or
    // Record before anything else, so the throw leaves their state unchanged and no signal is
    // emitted.
    if (failingCalls.load()) {
        throw InvalidOperationException(QString("<FakeInstaller>: %1 fails.").arg(name));
    }
}

// Stores the arguments first and counts second, because Count may throw and a failing call should
// still be listed. The inner block releases countLock before Count takes it again; holding it
// across that call would deadlock on a non-recursive mutex.
void FakeInstaller::Record(const char* name, const QVariantList& arguments) const
{
    {
        QMutexLocker locker(&countLock);
        calls.append({QString::fromLatin1(name), arguments});
    }
    Count(name);
}

// Replaces the earlier list for this pair of sequence and type. It emits nothing;
// GetPrerequisitesForSequence returns the list when asked for the same pair.
void FakeInstaller::SetPrerequisiteResults(DataModel::PreRequisiteSequence sequence, DataModel::PreRequisiteType type,
                                           const QList<PreRequisiteManager::PreRequisiteResult>& results)
{
    prerequisiteResults[{int(sequence), int(type)}] = results;
}

// Emits the answer to a prerequisite check from a worker thread. A test that has set
// holdPrerequisiteAnswers calls this itself when the answer is due.
void FakeInstaller::AnswerPrerequisites(DataModel::PreRequisiteSequence sequence)
{
    EmitFromWorkerThread([sequence](FakeInstaller& fake) { emit fake.PrerequisitesChecked(sequence); });
}

// Emits the answer to UpdateIDEIntegrationAfterComponentSelection; a test that has set
// holdIdeAnswer calls this itself.
void FakeInstaller::EmitIdeIntegrationUpdated()
{
    EmitFromWorkerThread([](FakeInstaller& fake) { emit fake.ideIntegrationUpdated(); });
}

// Runs the emission on a new thread, as real background work would. Receivers on the caller's
// thread with automatic connections get queued events, so their slots run once that thread's event
// loop turns, not before this returns. A blocking queued connection to the caller's thread would
// deadlock, since that thread is waiting here.
void FakeInstaller::EmitFromWorkerThread(const std::function<void(FakeInstaller&)>& emitSignals)
{
    std::unique_ptr<QThread> worker(QThread::create([&] { emitSignals(*this); }));
    worker->start();
    // The lambda holds references to the function and to this object, and a QThread must not be
    // destroyed while it runs, so the wait has to come before leaving the scope.
    worker->wait();
}

// Finds the state behind a component query, checking in a fixed order: loaded graph, non-null
// model, known node. A null model with no graph loaded therefore reports the missing graph. The
// caller supplies the text for a null model. The returned reference is only good until states
// changes.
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
    // Models made by this fake use the string index saved when they were added. Any other model
    // object is looked up by its own string index, so a separate object for the same component
    // finds the same state.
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

// With the types recommended and optional, a top-level component not required by the product gives
// true and a required one gives false; with required alone it is the other way round. A component
// that is not top level gives false for any types, but it must still have a node or NodeOf throws.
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
    // Worded as the prerequisite titles the installer hands out, to end the
    // page's "cannot be installed due to ..." sentence.
    if (!NodeOf(component, "<Installer>: Cannot get node for null component model.").disabled) {
        return QString();
    }
    // The reason is looked up by display name, not by index, so components with the same name
    // share it. Disabled components without a scripted reason get this default text.
    return answers.disabledReasons.value(component->GetName(), "an unsupported operating system version");
}

// Gives one fixed sentence for any disabled component and empty text for an enabled one. The
// scripted disabledReasons affect the brief text only.
QString FakeInstaller::GetComponentDisabledReasonFull(ComponentUIModel* component) const
{
    Count("GetComponentDisabledReasonFull");
    return NodeOf(component, "<Installer>: Cannot get node for null component model.").disabled
               ? "This component needs a newer operating system version than the one on this machine."
               : QString();
}

// The sizes are scripted as a whole and do not follow the selection. A missing graph throws, with
// the same text as NodeOf uses.
QMap<InstallClient::Index, std::pair<qint64, qint64>> FakeInstaller::FetchComponentInclusiveSizes() const
{
    Count("FetchComponentInclusiveSizes");
    if (!graphLoaded) {
        throw InvalidOperationException(
            "<Installer>: Cannot get active product's graph: active product or graph is null.");
    }
    return answers.inclusiveSizes;
}

// Marks the component and those parents that were passed in; it does not follow dependencies to
// find more. Both signals are emitted even if no index matched, and on the caller's thread, so
// directly connected slots run before this returns and already see the new flags.
void FakeInstaller::SelectComponent(const Index& component, const QList<Index>& parents)
{
    Record("SelectComponent", {ObjectIdOf(component), ObjectIdsOf(parents)});
    for (const auto& model : components) {
        if (model->GetIndex() == component || parents.contains(model->GetIndex())) {
            states[model->StringIndex()].selected = true;
        }
    }
    emit ComponentsSelectionChanged();
    emit ComponentsSizeChanged();
}

// Clears the flag of this component alone; its parents and dependencies keep theirs. Like
// SelectComponent, it emits both signals whether or not a flag changed.
void FakeInstaller::DeselectComponent(const Index& component)
{
    Record("DeselectComponent", {ObjectIdOf(component)});
    for (const auto& model : components) {
        if (model->GetIndex() == component) {
            states[model->StringIndex()].selected = false;
        }
    }
    emit ComponentsSelectionChanged();
    emit ComponentsSizeChanged();
}

// The list is a copy but the models are shared, so callers get the same objects that
// AddInstalledProduct returned.
QList<std::shared_ptr<InstallClient::ProductUIModel>> FakeInstaller::GetInstalledProducts() const
{
    Count("GetInstalledProducts");
    return installedProducts;
}

// Builds a new model on each call, owned by the caller, or returns null without an active product.
// It carries the components added so far, so a model fetched earlier should not be expected to
// show components added later.
std::unique_ptr<InstallClient::ProductUIModel> FakeInstaller::GetActiveProductModel() const
{
    Count("GetActiveProductModel");
    if (!activeProduct) {
        return nullptr;
    }
    // The product model takes a non-const manager, while this method is const; the cast hands over
    // the fake's own one.
    auto& manager = const_cast<MetaVariables::MetaVariablesManager&>(variables);
    return std::make_unique<ProductUIModel>(activeProduct->first, activeProduct->second,
                                            std::get<1>(activeProduct->first).ToString(), QString(), 100,
                                            answers.productDescription, QString(), activeProductLinks, components,
                                            manager);
}

bool FakeInstaller::IsActiveProductSet() const
{
    Count("IsActiveProductSet");
    return activeProduct.has_value();
}

// Resets the index and name. The links stay stored but cannot be seen, since GetActiveProductModel
// returns null until a product is set again, and both ways of setting one replace or clear them.
void FakeInstaller::ClearActiveProduct()
{
    Record("ClearActiveProduct");
    activeProduct.reset();
}

Core::InstallMode FakeInstaller::GetInstallMode()
{
    Count("GetInstallMode");
    return installMode;
}

// Setting the current mode again is recorded but emits nothing, so a slot that sets the mode in
// response to installModeChanged does not loop.
void FakeInstaller::SetInstallerMode(Core::InstallMode mode)
{
    Record("SetInstallerMode", {int(mode)});
    if (mode != installMode) {
        installMode = mode;
        emit installModeChanged();
    }
}

// Hands out the scripted operations at once on the caller's thread; carrying them out is up to the
// receivers.
void FakeInstaller::StartInstallation()
{
    Record("StartInstallation");
    emit ReadyToStartInstallation(operations);
}

SelfRemover FakeInstaller::GetSelfRemover()
{
    Count("GetSelfRemover");
    return SelfRemover(QDir::homePath());
}

FakeInstaller::CutShortFinish FakeInstaller::FinishCutShortRun(Core::InstallMode)
{
    Count("FinishCutShortRun");
    return {};
}

QSet<QString> FakeInstaller::PathsLeftByKilledInstallations() const
{
    Count("PathsLeftByKilledInstallations");
    return {};
}

const QString& FakeInstaller::GetYopaText() const
{
    Count("GetYopaText");
    return answers.yopaText;
}

// Returned by reference, so the empty text has to be a member that outlives the call. It stays
// empty even when answers.yopaText is set.
const QString& FakeInstaller::GetYopaPlainText() const
{
    Count("GetYopaPlainText");
    return emptyText;
}

const QString& FakeInstaller::GetEULAText()
{
    Count("GetEULAText");
    return answers.eulaText;
}

// Reads the log rather than the scripted answers. CheckInternetConnection writes its failure text
// to the same log.
QStringList FakeInstaller::GetUserInterfaceErrors() const
{
    Count("GetUserInterfaceErrors");
    return Core::Log::GetUserInterfaceErrors();
}

const QUrl& FakeInstaller::GetInstallationGuideLink() const
{
    Count("GetInstallationGuideLink");
    return answers.installationGuide;
}

const QUrl& FakeInstaller::GetGeneralDeveloperForumPage() const
{
    Count("GetGeneralDeveloperForumPage");
    return answers.developerForum;
}

// This list and the two warning lists below all refer to one shared list. Results given to
// SetPrerequisiteResults do not appear in them, only in GetPrerequisitesForSequence.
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
    return answers.installerVersion;
}

Core::Version FakeInstaller::GetStowkeeperVersion()
{
    Count("GetStowkeeperVersion");
    return Core::Version();
}

// Everything below answers from the scripted answers or with an empty or
// default value.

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

// The real installer loads on a pool thread and answers from there.
void FakeInstaller::LoadProductUnifiedPackages()
{
    Record("LoadProductUnifiedPackages");
    const bool succeeds = answers.loadSucceeds;
    // The signal has been emitted when this returns, but receivers with queued connections still
    // need their event loop to turn. Neither outcome changes graphLoaded, so a test that needs
    // graph queries sets that itself.
    EmitFromWorkerThread([succeeds](FakeInstaller& fake) { emit fake.LoadProductUnifiedPackagesComplete(succeeds); });
}

void FakeInstaller::StartProductUpdateCheck()
{
    Record("StartProductUpdateCheck");
}

void FakeInstaller::StopProductUpdateCheck()
{
    Record("StopProductUpdateCheck");
}

// Scripted on its own: starting or stopping the check is recorded but does not change this answer.
bool FakeInstaller::GetProductUpdateCheckInProgress()
{
    Count("GetProductUpdateCheckInProgress");
    return answers.updateCheckInProgress;
}

void FakeInstaller::StartProductUpdateDownload(const Index& index)
{
    Record("StartProductUpdateDownload", {ObjectIdOf(index)});
}

// Returns the scripted status straight away in both modes; syncMode is only recorded.
ExecutionStatus FakeInstaller::InstallProductUpdate(QStringList arguments, bool syncMode)
{
    Record("InstallProductUpdate", {arguments, syncMode});
    return answers.updateInstallResult;
}

void FakeInstaller::StopProductUpdate()
{
    Record("StopProductUpdate");
}

void FakeInstaller::ResumeProductUpdate()
{
    Record("ResumeProductUpdate");
}

qint64 FakeInstaller::GetDownloadTotalSizeEstimationInBytes() const
{
    Count("GetDownloadTotalSizeEstimationInBytes");
    return answers.downloadSize;
}

qint64 FakeInstaller::GetInstallationSizeInBytes() const
{
    Count("GetInstallationSizeInBytes");
    return answers.installationSize;
}

QString FakeInstaller::GetUserInterfaceErrorsSupportMessage(bool silent) const
{
    Record("GetUserInterfaceErrorsSupportMessage", {silent});
    return answers.supportMessage;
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

// A model makes its product active in that mode, a null one clears it.
void FakeInstaller::SetActiveProductFromModel(ProductUIModel* model, Core::InstallMode mode)
{
    // A null model is recorded as empty text, so the mode stays the second argument in either
    // case.
    Record("SetActiveProductFromModel", {model ? ObjectIdOf(model->GetIndex()) : QString(), int(mode)});
    if (!model) {
        // The mode passed along with a null model is recorded but not applied, so the install mode
        // stays as it was.
        activeProduct.reset();
        return;
    }
    activeProduct = std::pair(model->GetIndex(), model->GetName());
    // The model's links are not taken over, so the links of the previous product must go, or
    // GetActiveProductModel would show them for the new one.
    activeProductLinks.clear();
    if (mode != installMode) {
        installMode = mode;
        // Comes after the product is stored, so a slot that asks for the active product gets the
        // new one.
        emit installModeChanged();
    }
}

// Ignores its arguments, returns 0 and leaves the active product alone. Tests choose the product
// with the overload that takes an index and a name.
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

// Leaves the three output strings untouched, so the caller keeps whatever it put in them.
void FakeInstaller::GetActiveProductFromDownloadConfig(QString& /*id*/, QString& /*version*/, QString& /*language*/)
{
    Count("GetActiveProductFromDownloadConfig");
}

QString FakeInstaller::GetActiveProductInstallationLocation() const
{
    Count("GetActiveProductInstallationLocation");
    return answers.installationLocation;
}

QString FakeInstaller::GetActiveProductRestrictedSymbols() const
{
    Count("GetActiveProductRestrictedSymbols");
    return {};
}

QString FakeInstaller::GetActiveProductDownloadLocation() const
{
    Count("GetActiveProductDownloadLocation");
    return answers.downloadLocation;
}

// Only recorded: GetActiveProductInstallationLocation goes on returning the scripted path. A test
// checks the new path with LastArguments.
void FakeInstaller::SetInstallationLocation(const QString& path)
{
    Record("SetInstallationLocation", {path});
}

bool FakeInstaller::IsInstallationDirectoryLocked() const
{
    Count("IsInstallationDirectoryLocked");
    return answers.installDirLocked;
}

void FakeInstaller::SelectAllComponents(bool syncMode)
{
    Record("SelectAllComponents", {syncMode});
}

// Returns false without adding to the list of ids that were not selected, and changes no flags.
// AddComponentsByList behaves the same way.
bool FakeInstaller::SelectComponentsByList(const QList<QString>& ids, QList<QString>& /*notSelected*/)
{
    Record("SelectComponentsByList", {QStringList(ids)});
    return {};
}

bool FakeInstaller::AddComponentsByList(const QList<QString>& ids, QList<QString>& /*notSelected*/)
{
    Record("AddComponentsByList", {QStringList(ids)});
    return {};
}

QList<std::pair<QString, InstallClient::DisableState>> FakeInstaller::DisabledAmong(const QList<QString>& /*ids*/) const
{
    return {};
}

// Unlike DeselectComponent, this changes no flag and emits no signal; a test sees it in the
// recorded calls alone.
void FakeInstaller::TryToDeselectComponent(const Index& component, const QList<Index>& parentsToIgnore)
{
    Record("TryToDeselectComponent", {ObjectIdOf(component), ObjectIdsOf(parentsToIgnore)});
}

// Shares its scripted value with GetActiveProductDownloadLocation, so only the call counts show
// which of the two was asked. SetDownloadLocation does not change it.
QString FakeInstaller::GetDownloadLocation() const
{
    Count("GetDownloadLocation");
    return answers.downloadLocation;
}

void FakeInstaller::SetDownloadLocation(const QString& path)
{
    Record("SetDownloadLocation", {path});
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
    Record("SetDownloadCacheLocation");
}

// Recorded under the same name as the overload without a path; the two differ in having one
// argument or none. Returns false.
bool FakeInstaller::SetDownloadCacheLocation(const QString& path)
{
    Record("SetDownloadCacheLocation", {path});
    return {};
}

YopaConsentStatus FakeInstaller::GetYopaConsentStatus() const
{
    Count("GetYopaConsentStatus");
    return answers.consent;
}

// The status is stored before the signal, so a slot that reads it back gets the new value. The
// signal is emitted even if the status is unchanged.
void FakeInstaller::SetYopaConsentStatus(const YopaConsentStatus& status)
{
    Record("SetYopaConsentStatus", {int(status)});
    answers.consent = status;
    emit yopaConsentStatusChanged();
}

QList<ComponentBaseInfo> FakeInstaller::GetProductsBaseInfo() const
{
    Count("GetProductsBaseInfo");
    return answers.productsBaseInfo;
}

QList<QString> FakeInstaller::GetInstancesIds() const
{
    Count("GetInstancesIds");
    return {};
}

// Never null: without a scripted instance the caller gets the fake's default one. Either way the
// fake keeps ownership, so the pointer must not be deleted or outlive the fake. The cast is needed
// because this const method returns a non-const pointer.
Core::Utils::BaseInstance* FakeInstaller::GetCurrentInstance() const
{
    Count("GetCurrentInstance");
    return answers.instance ? answers.instance.get() : const_cast<Core::Utils::BaseInstance*>(&defaultInstance);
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
    return answers.proxy;
}

void FakeInstaller::SetReplaceUrl(const QString& from, const QString& to)
{
    Record("SetReplaceUrl", {from, to});
}

// After-loading results are known once the product has loaded, so that
// sequence is answered at once; the others come from the worker.
void FakeInstaller::CheckPrerequisites(DataModel::PreRequisiteSequence sequence)
{
    Record("CheckPrerequisites", {int(sequence)});
    // This branch runs directly connected slots before the method returns, and
    // holdPrerequisiteAnswers does not delay it. For the other sequences that flag leaves the
    // check unanswered until the test calls AnswerPrerequisites.
    if (sequence == DataModel::PreRequisiteSequence::afterLoading) {
        emit PrerequisitesChecked(sequence);
    } else if (!holdPrerequisiteAnswers) {
        AnswerPrerequisites(sequence);
    }
}

// This and the two checks below are recorded but never answered; PrerequisitesChecked comes only
// from CheckPrerequisites or AnswerPrerequisites.
void FakeInstaller::CheckPrerequisitesAfterComponentSelection()
{
    Record("CheckPrerequisitesAfterComponentSelection");
}

void FakeInstaller::CheckPrerequisitesBeforeInstall()
{
    Record("CheckPrerequisitesBeforeInstall");
}

void FakeInstaller::CheckPrerequisitesAfterLoading()
{
    Record("CheckPrerequisitesAfterLoading");
}

void FakeInstaller::StartRollback()
{
    Record("StartRollback");
}

// Answers with exactly one of the two signals, on the caller's thread and before returning. The
// address is recorded and never contacted.
void FakeInstaller::CheckInternetConnection(const QString& url)
{
    Record("CheckInternetConnection", {url});
    if (answers.connectionOk) {
        emit connectionOk();
    } else {
        if (!answers.connectionFailureText.isEmpty()) {
            // Logged before the signal, so a slot for connectionFailed that reads the user
            // interface errors can already find the text.
            Core::Log::LogUserInterfaceError(answers.connectionFailureText);
        }
        emit connectionFailed();
    }
}

// Scripted separately from connectionOk, so the two checks can disagree. It emits no signal and
// does not wait for the timeout.
bool FakeInstaller::ReturnInternetConnectionCheckResult(const QString& url, int timeout)
{
    Record("ReturnInternetConnectionCheckResult", {url, timeout});
    return answers.connectionCheckResult;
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
FakeInstaller::GetPrerequisitesForSequence(DataModel::PreRequisiteSequence sequence,
                                           DataModel::PreRequisiteType type) const
{
    Record("GetPrerequisitesForSequence", {int(sequence), int(type)});
    // The key is built from the same two integers as in SetPrerequisiteResults. A pair that was
    // never set gives an empty list, not an error.
    return prerequisiteResults.value({int(sequence), int(type)});
}

// The same scripted location is returned for any product; which one was asked for is seen only in
// the recorded argument, which is empty text for a null model.
QString FakeInstaller::GetProductLocation(ProductUIModel* model) const
{
    Record("GetProductLocation", {model ? ObjectIdOf(model->GetIndex()) : QString()});
    return answers.productLocation;
}

QString FakeInstaller::GetUserLogFileLocation(const Index& product) const
{
    Record("GetUserLogFileLocation", {ObjectIdOf(product)});
    return answers.userLogLocation;
}

// Needs a loaded graph but does not look the component up, so even an unknown index gets the
// scripted list. The call is recorded before the check and stays listed when it throws.
QStringList FakeInstaller::GetUpgradedVersions(const Index& component) const
{
    Record("GetUpgradedVersions", {ObjectIdOf(component)});
    if (!graphLoaded) {
        throw InvalidOperationException(
            "<Installer>: Cannot get active product's graph: active product or graph is null.");
    }
    return answers.upgradedVersions;
}

void FakeInstaller::SetConsoleMode(bool consoleMode)
{
    Record("SetConsoleMode", {consoleMode});
}

void FakeInstaller::SetIgnoreErrors(bool ignore)
{
    Record("SetIgnoreErrors", {ignore});
}

void FakeInstaller::LoadPackage(const QString& path)
{
    Record("LoadPackage", {path});
}

void FakeInstaller::Reload()
{
    Record("Reload");
}

// Returns the scripted result and writes no file, so both success and failure can be played
// without touching the disk.
bool FakeInstaller::SaveEulaAs(const QString& path) const
{
    Record("SaveEulaAs", {path});
    return answers.saveEulaResult;
}

QString FakeInstaller::GetEulaFilename() const
{
    Count("GetEulaFilename");
    return answers.eulaFilename;
}

// The signal comes from a worker thread, as with the other background answers. With holdIdeAnswer
// set nothing is emitted until the test calls EmitIdeIntegrationUpdated, which lets it look at the
// waiting state.
void FakeInstaller::UpdateIDEIntegrationAfterComponentSelection()
{
    Record("UpdateIDEIntegrationAfterComponentSelection");
    if (!answers.holdIdeAnswer) {
        EmitIdeIntegrationUpdated();
    }
}

QList<DataModel::IDEType> FakeInstaller::GetAvailableIDETypes() const
{
    Count("GetAvailableIDETypes");
    if (!graphLoaded) {
        throw InvalidOperationException("<Installer>: Current product graph is not initialized.");
    }
    return answers.ideTypes;
}

// Builds the name from the enumerator's number, so a type with the value 2 is called "IDE 2".
QString FakeInstaller::GetIDEName(DataModel::IDEType type) const
{
    Count("GetIDEName");
    return QString("IDE %1").arg(int(type));
}

QString FakeInstaller::GetVisualStudioName(const QString& version) const
{
    Record("GetVisualStudioName", {version});
    return "Visual Studio " + version;
}

QString FakeInstaller::GetVisualStudioBuildToolsName(const QString& version) const
{
    Record("GetVisualStudioBuildToolsName", {version});
    return "Build Tools " + version;
}

QList<Core::Version> FakeInstaller::GetCompleteVisualStudioVersions() const
{
    Count("GetCompleteVisualStudioVersions");
    return answers.completeVisualStudio;
}

QList<Core::Version> FakeInstaller::GetIncompleteVisualStudioVersions() const
{
    Count("GetIncompleteVisualStudioVersions");
    return answers.incompleteVisualStudio;
}

QList<Core::Version> FakeInstaller::GetMissingVisualStudioVersions() const
{
    Count("GetMissingVisualStudioVersions");
    return answers.missingVisualStudio;
}

// Selected versions are kept and compared as text, so two versions match when their ToString
// results are equal.
bool FakeInstaller::IsVisualStudioVersionSelected(const Core::Version& version) const
{
    Record("IsVisualStudioVersionSelected", {version.ToString()});
    return answers.selectedVisualStudio.contains(version.ToString());
}

void FakeInstaller::SetVisualStudioVersionSelected(const Core::Version& version, bool selected)
{
    Record("SetVisualStudioVersionSelected", {version.ToString(), selected});
    // Removing first keeps each version in the list at most once: with "17.0" selected, selecting
    // it again still leaves one entry, and one deselection is enough to clear it. A version
    // selected again moves to the end.
    answers.selectedVisualStudio.removeAll(version.ToString());
    if (selected) {
        answers.selectedVisualStudio.append(version.ToString());
    }
    emit selectedVisualStudioVersionsChanged();
}

QList<Core::Version> FakeInstaller::GetCompleteVisualStudioBuildToolsVersions() const
{
    Count("GetCompleteVisualStudioBuildToolsVersions");
    return answers.completeBuildTools;
}

bool FakeInstaller::IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const
{
    Record("IsVisualStudioBuildToolsVersionSelected", {version.ToString()});
    return answers.selectedBuildTools.contains(version.ToString());
}

// Follows the same steps as for Visual Studio, but with its own list and signal, so selecting a
// version in one does not select it in the other.
void FakeInstaller::SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected)
{
    Record("SetVisualStudioBuildToolsVersionSelected", {version.ToString(), selected});
    answers.selectedBuildTools.removeAll(version.ToString());
    if (selected) {
        answers.selectedBuildTools.append(version.ToString());
    }
    emit selectedVisualStudioBuildToolsVersionsChanged();
}

bool FakeInstaller::IsEclipseIntegrationModifiable() const
{
    Count("IsEclipseIntegrationModifiable");
    return answers.eclipseModifiable;
}

QList<Core::VersionRange> FakeInstaller::GetSupportedEclipseVersions() const
{
    Count("GetSupportedEclipseVersions");
    return answers.eclipseVersions;
}

// The flag is recorded but does not change the answer; both forms return the same path.
QString FakeInstaller::GetEclipsePath(bool userVisible) const
{
    Record("GetEclipsePath", {userVisible});
    return answers.eclipsePath;
}

// Whether a path is accepted depends only on the scripted rejection text, never on the path. With
// a text set, the old path stays, eclipsePathRejected carries the text and the result is false.
// Otherwise the path is stored before the signal, so slots read the new one.
bool FakeInstaller::SetEclipsePath(const QString& path)
{
    Record("SetEclipsePath", {path});
    if (!answers.eclipsePathRejection.isEmpty()) {
        emit eclipsePathRejected(answers.eclipsePathRejection);
        return false;
    }
    answers.eclipsePath = path;
    emit eclipsePathChanged();
    return true;
}

DataModel::EclipseSource FakeInstaller::GetEclipseSource() const
{
    Count("GetEclipseSource");
    return answers.eclipseSource;
}

// Stores the source and then emits, also when it is unchanged. The path is not touched.
void FakeInstaller::SetEclipseSource(const DataModel::EclipseSource& source)
{
    Record("SetEclipseSource", {int(source)});
    answers.eclipseSource = source;
    emit eclipseSourceChanged();
}

bool FakeInstaller::IsEmbeddedEclipseAvailable() const
{
    Count("IsEmbeddedEclipseAvailable");
    return answers.embeddedEclipse;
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
    return answers.xcodeVersions;
}

QString FakeInstaller::GetXCodePath() const
{
    Count("GetXCodePath");
    return answers.xcodePath;
}

// Works as SetEclipsePath does, with a rejection text of its own, so a test can refuse one path
// and accept the other.
bool FakeInstaller::SetXCodePath(const QString& path)
{
    Record("SetXCodePath", {path});
    if (!answers.xcodePathRejection.isEmpty()) {
        emit xcodePathRejected(answers.xcodePathRejection);
        return false;
    }
    answers.xcodePath = path;
    emit xcodePathChanged();
    return true;
}

DataModel::XCodeSource FakeInstaller::GetXCodeSource() const
{
    Count("GetXCodeSource");
    return answers.xcodeSource;
}

void FakeInstaller::SetXCodeSource(const DataModel::XCodeSource& source)
{
    Record("SetXCodeSource", {int(source)});
    answers.xcodeSource = source;
    emit xcodeSourceChanged();
}

// From here to the end the calls are recorded and do nothing else: no directory, log file or
// statistics are touched, and no signal is emitted.
void FakeInstaller::CreateUserTechnicalDirectories()
{
    Record("CreateUserTechnicalDirectories");
}

void FakeInstaller::SendStatistics(ExecutionStatus status)
{
    Record("SendStatistics", {int(status)});
}

void FakeInstaller::OpenUserLogFile()
{
    Record("OpenUserLogFile");
}

void FakeInstaller::CopyRemoveUserLogFiles(ExecutionStatus status)
{
    Record("CopyRemoveUserLogFiles", {int(status)});
}

// Unlike StartInstallation, this does not emit ReadyToStartInstallation, so a receiver does not
// get the operations a second time.
void FakeInstaller::ResumeInstallation()
{
    Record("ResumeInstallation");
}

} // namespace ZolvaInstaller::Testing
