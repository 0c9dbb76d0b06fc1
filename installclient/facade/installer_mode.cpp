// Choosing what a run acts on and how: the active product by its
// identifiers or its model, the install mode with the strategy that will run
// it, and the two switches that only store a value.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/version.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/installerstate/download_only_strategy.h"
#include "installclient/installerstate/install_strategy.h"
#include "installclient/installerstate/remove_strategy.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/standard_sequence_executor.h"
#include "metavariables/meta_variables_manager.h"

#include <mutex>

namespace ZolvaInstaller::InstallClient {

using Core::InstallMode;
using Core::Log;

namespace {

// The name of the install-mode table, or the number for a value it lacks.
QString ModeName(InstallMode mode)
{
    // Used for log lines, so an unknown value must not raise an error there: the exception is
    // swallowed and the number printed.
    try {
        return Core::EnumToString(mode, Core::installModeMap);
    } catch (const Core::CoreException&) {
        return QString::number(static_cast<int>(mode));
    }
}

QString ModeNumber(InstallMode mode)
{
    return QString::number(static_cast<int>(mode));
}

} // namespace

// A null factory selects the standard one, so the member is not null after this call. The current
// strategy is not rebuilt; the new factory reaches strategies made by CreateStrategy from then on.
void Installer::SetSequenceExecutorFactory(std::shared_ptr<InstallerState::ISequenceExecutorFactory> factory)
{
    sequenceExecutors = factory ? std::move(factory) : std::make_shared<StandardSequenceExecutorFactory>();
}

// Maps a mode to a new strategy object owned by the caller. Each strategy gets a sequence creator
// of its own, while the executor factory is shared between them.
std::unique_ptr<InstallerState::BaseStrategy> Installer::CreateStrategy(InstallMode mode)
{
    // Fills in the standard factory on first use, so a caller that never chose one still gets
    // working strategies.
    if (!sequenceExecutors) {
        SetSequenceExecutorFactory(nullptr);
    }
    switch (mode) {
    // Install and Modify share one strategy class; the difference between them has to come from
    // the mode, not from the type created here.
    case InstallMode::Install:
    case InstallMode::Modify:
        return std::make_unique<InstallerState::InstallStrategy>(std::make_unique<SequenceCreator>(),
                                                                 sequenceExecutors);
    case InstallMode::Repair:
        return std::make_unique<InstallerState::RepairStrategy>(std::make_unique<SequenceCreator>(), sequenceExecutors);
    case InstallMode::Remove:
        return std::make_unique<InstallerState::RemoveStrategy>(std::make_unique<SequenceCreator>(), sequenceExecutors);
    case InstallMode::Download:
        return std::make_unique<InstallerState::DownloadOnlyStrategy>(std::make_unique<SequenceCreator>(),
                                                                      sequenceExecutors);
    // None, ConsoleWriter and Update have no case and end here. SetInstallerMode stores the null
    // as it is, so code using the strategy must allow for its absence in these modes.
    default:
        return nullptr;
    }
}

// Looks up a product by its textual identifiers and returns null if there is none. The pointer
// belongs to the pool and dies with it when Reload replaces the pool. The pool itself must exist.
Product* Installer::FindPooledProduct(const QString& id, const QString& version, const QString& language) const
{
    Product* product = nullptr;
    try {
        // Parsing the version can throw. Only the logic error is caught, and the null product then
        // takes the same path as a failed search: one error line and the callers' result 3. Other
        // exceptions pass through.
        product = productsPool->FindObject(id, Core::Version(version), language);
    } catch (const Core::LogicErrorException& exception) {
        // A version text that is no version names no pooled product.
        Log::LogWarning(QString("Cannot search product with version '%1': %2").arg(version, exception.GetReason()));
    }
    if (!product) {
        Log::LogError(QString("Failed to find product with id: '%1', version: '%2', language: '%3' in products pool.")
                          .arg(id, version, language));
    }
    return product;
}

// Chooses a product for a first installation. Results: 0 when it became active in Install mode, 1
// when it is already installed, 3 when the pool does not have it, 5 when a run is going on.
int Installer::SetActiveProduct(const QString& id, const QString& version, const QString& language)
{
    if (RefusedDuringRun("SetActiveProduct")) {
        return 5;
    }
    // Has to come before the lookup and the installed check, because both the mode and the result
    // depend on the installed state.
    RecordStatesOfCutShortInstalls();
    Product* product = FindPooledProduct(id, version, language);
    if (!product) {
        return 3;
    }
    // An installed product resets the mode to None but does not touch the active product, so
    // whatever was active before remains so.
    if (product->GetIsInstalled()) {
        SetInstallerMode(InstallMode::None);
        Log::LogWarning(QString("Not setting product with id: '%1', version: '%2', language: '%3' as active because "
                                "it is already installed.")
                            .arg(id, version, language));
        return 1;
    }
    SetInstallerMode(InstallMode::Install);
    SetActiveProduct(product);
    Log::LogInfo("Active product is not installed. Setting mode to Install.");
    return 0;
}

// Chooses a product together with an explicit mode. Besides the codes of the overload without a
// mode it returns 2 when the mode needs an installed product and this one is not, and 4 for a mode
// it does not accept. Mode and active product are changed only after all checks have passed.
int Installer::SetActiveProduct(const QString& id, const QString& version, const QString& language, InstallMode mode)
{
    if (RefusedDuringRun("SetActiveProduct")) {
        return 5;
    }
    // A listing changes nothing on the machine.
    if (mode != InstallMode::ConsoleWriter) {
        RecordStatesOfCutShortInstalls();
    }
    Product* product = FindPooledProduct(id, version, language);
    if (!product) {
        return 3;
    }
    // The upper bound relies on the order of the enumerators: a mode added after Update is
    // rejected with 4 until this test is extended. The product is looked up first, so an unknown
    // product gives 3 even with a bad mode.
    if (mode == InstallMode::None || static_cast<int>(mode) > static_cast<int>(InstallMode::Update)) {
        Log::LogWarning(QString("Mode %1 is not supported yet.").arg(ModeNumber(mode)));
        return 4;
    }
    // The two checks below are opposites: Repair on a product that is not installed gives 2,
    // Install on an installed one gives 1. A mode in neither group, such as Download, is not
    // tested against the installed state.
    const bool needsInstalled = mode == InstallMode::Modify || mode == InstallMode::Repair ||
                                mode == InstallMode::Remove || mode == InstallMode::Update;
    if (needsInstalled && !product->GetIsInstalled()) {
        Log::LogError(QString("Product with id: '%1', version: '%2', language: '%3' is not installed, can't proceed "
                              "'%4' mode.")
                          .arg(id, version, language, ModeNumber(mode)));
        return 2;
    }
    if (mode == InstallMode::Install && product->GetIsInstalled()) {
        Log::LogError(QString("Product with id: '%1', version: '%2', language: '%3' is already installed, can't "
                              "proceed to '%4' mode.")
                          .arg(id, version, language, ModeNumber(mode)));
        return 1;
    }
    // The mode first, so its strategy exists when the product changes.
    SetInstallerMode(mode);
    SetActiveProduct(product);
    return 0;
}

// A null model clears the active product and leaves the mode alone. Otherwise the model serves
// only for its index, and the product is searched again in the pool, so a model of a product no
// longer pooled cannot become active. The result code is not passed on; a refusal shows in the
// log.
void Installer::SetActiveProductFromModel(ProductUIModel* model, InstallMode mode)
{
    if (RefusedDuringRun("SetActiveProductFromModel")) {
        return;
    }
    if (!model) {
        ClearActiveProduct();
        return;
    }
    const auto& [id, version, language] = model->GetIndex();
    SetActiveProduct(id, version.ToString(), language, mode);
}

void Installer::ClearActiveProduct()
{
    if (RefusedDuringRun("ClearActiveProduct")) {
        return;
    }
    SetActiveProduct(nullptr);
}

// Fills the three arguments from the download configuration of a package. They keep the caller's
// values if no package has an acceptable one, so they should be initialised beforehand. When
// several packages qualify, the last one visited wins.
void Installer::GetActiveProductFromDownloadConfig(QString& id, QString& version, QString& language)
{
    packagesPool->Traverse([&](Package* package) {
        const DataModel::DownloadConfigurationManifest* config = package->GetDownloadConfig();
        if (!config) {
            return;
        }
        const DataModel::StartupProduct startup = config->GetStartupProduct();
        // The note is unsigned: it may choose among the products the signed
        // package manifest offers, nothing else.
        bool offered = false;
        productsPool->Traverse([&](const Product* product) {
            // A match must come from this very package; the same product offered by another
            // package does not count. An empty language accepts any: with the product offered in
            // "en" and "de", a note without a language matches, and the language handed back is
            // empty.
            offered = offered || (product->GetPackage() == package && product->GetId() == startup.GetId() &&
                                  product->GetVersion() == startup.GetVersion() &&
                                  (startup.GetLanguage().isEmpty() || product->GetLanguage() == startup.GetLanguage()));
        });
        if (!offered) {
            Log::LogWarning(QString("The download configuration of the package '%1' names the product '%2' %3, which "
                                    "its signed package manifest does not offer; it is not used.")
                                .arg(package->GetObjectId(), startup.GetId(), startup.GetVersion().ToString()));
            return;
        }
        id = startup.GetId();
        version = startup.GetVersion().ToString();
        language = startup.GetLanguage();
    });
}

bool Installer::IsActiveProductSet() const
{
    return activeProduct != nullptr;
}

// Builds a new model on each call and gives it to the caller; the result is null when no product
// is active.
std::unique_ptr<ProductUIModel> Installer::GetActiveProductModel() const
{
    return activeProduct ? CreateProductModel(activeProduct, true) : nullptr;
}

// Switches the mode and replaces the strategy to match. With a product graph present, the default
// filters are applied again. During a run the call is refused and nothing changes.
void Installer::SetInstallerMode(InstallMode mode)
{
    if (RefusedDuringRun("SetInstallerMode")) {
        return;
    }
    // Setting the same mode again ends here: the strategy is kept, no signal is sent and the
    // filters are not applied anew.
    if (mode == installMode) {
        Log::LogInfo(QString("Mode has already been set to %1. No change.").arg(ModeName(mode)));
        return;
    }
    // A graph load reads the mode and works on the product's graph; the
    // change waits for it to end.
    WaitForProductLoad();
    installMode = mode;
    const QString line = QString("Mode %1 is set.").arg(ModeName(mode));
    Log::Instance().Message(Log::info, true, line);
    Log::Instance().Message(Log::info, false, line);
    emit installModeChanged();

    // The new strategy is in place before the old one goes.
    std::unique_ptr<InstallerState::BaseStrategy> created = CreateStrategy(mode);
    // After the swap the local pointer holds the former strategy, and the reset destroys it at
    // once, before the filters run. If creating the new one throws, the member still holds the old
    // strategy.
    std::swap(strategy, created);
    created.reset();
    if (mode == InstallMode::None) {
        return;
    }
    // The lock covers only the filter step, since other threads can work on the same graph.
    // Without a product or a loaded graph there is nothing to filter.
    if (activeProduct && activeProduct->GetGraph()) {
        const std::lock_guard<GraphMutex> hold(activeProduct->GetGraph()->mutex);
        ApplyDefaultFilters();
    }
}

void Installer::SetConsoleMode(bool consoleMode)
{
    if (RefusedDuringRun("SetConsoleMode")) {
        return;
    }
    if (metaVariables) {
        metaVariables->SetVariable(Core::consoleModeVariableName, consoleMode);
    }
}

// Stores the flag and logs it as 1 or 0. Refusing the change during a run keeps one setting valid
// from the run's start to its end.
void Installer::SetIgnoreErrors(bool ignore)
{
    if (RefusedDuringRun("SetIgnoreErrors")) {
        return;
    }
    ignoreErrors = ignore;
    Log::LogInfo(QString("Set ignore errors: ignoreErrors=%1").arg(ignore ? 1 : 0));
}

} // namespace ZolvaInstaller::InstallClient
