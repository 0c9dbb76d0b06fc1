// The IDE integration of the active product as the user interface sets it:
// forwarding to the package's choices with the change signals, the
// recalculation after a selection change on the worker thread, the default
// custom Eclipse folder of earlier installations and the IDE summary of the
// user log.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "metavariables/meta_variables_manager.h"

#include <QDateTime>
#include <QHash>

#include <optional>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::UserVisibleStringsBase;

namespace {

// QT_TRANSLATE_NOOP only marks the keys for the translation tools. The text is looked up at each
// call, so it follows the language in use then.
constexpr const char* IDENameEclipse = QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameEclipse]");
constexpr const char* IDENameVisualStudio = QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameVisualStudio]");
constexpr const char* IDENameVisualStudioBuildTools =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameVisualStudioBuildTools]");
// The version is filled in after the translation, so a translated text must keep its %1 or the
// version is lost.
constexpr const char* IDENameVisualStudioVersion =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameVisualStudioVersion|Version[%1]]");
constexpr const char* IDENameVisualStudioBuildToolsVersion =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[IDENameVisualStudioBuildToolsVersion|Version[%1]]");

// Lets the accessors below use the package without a null check of their own: a missing product or
// package ends in an exception, never in a null result.
Package* PackageOf(Product* product)
{
    if (!product || !product->GetPackage()) {
        throw Core::InvalidOperationException("<Installer>: Current package is not initialized.");
    }
    return product->GetPackage();
}

// The year of a supported-versions entry such as "VS2019".
QString YearOf(const QString& entry)
{
    // `remove` changes the string in place, so it works on a copy of the entry.
    return QString(entry).remove(Core::visualStudioPrefix);
}

// The product line of a package's manifest; nothing when it has no
// manifest or the manifest cannot be read.
std::optional<QString> ProductLineOf(const Package& package)
{
    // A manifest that cannot be read is logged and gives no value, so one bad package does not
    // stop a walk over all products. A manifest with an empty line id still gives a value, the
    // empty string.
    try {
        const DataModel::PackageManifest* manifest = package.GetManifest();
        if (manifest) {
            return manifest->GetProductLineId();
        }
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("Cannot read the product line of package '%1': '%2'")
                            .arg(package.GetLocation(), exception.GetReason()));
    }
    return std::nullopt;
}

// An Eclipse folder an installed product used, with the install date by which the latest one is
// picked.
struct EclipseInstallation {
    QDateTime installDate;
    QString path;
};

} // namespace

// Starts the recalculation on the worker and returns; the answer arrives in
// ProcessUpdateIDEIntegrationResults, which must release the request made here.
void Installer::UpdateIDEIntegrationAfterComponentSelection()
{
    if (RefusedDuringRun("UpdateIDEIntegrationAfterComponentSelection")) {
        return;
    }
    // Asked before the product is checked, so a skipped request does not throw. The flag records
    // that an update is still owed.
    if (SkipWorkerRequest("UpdateIDEIntegrationAfterComponentSelection")) {
        skippedRequests |= skippedIDEUpdate;
        return;
    }
    if (!activeProduct || !activeProduct->GetGraph() || !activeProduct->GetPackage()) {
        throw Core::InvalidOperationException("<Installer>: Cannot get active product's graph and package: active "
                                              "product or graph or package is null.");
    }
    // The lambda captures only `this`: the product, its graph and the mode are read when it runs,
    // not when it is made.
    SendWorkerRequest([this] {
        emit SetIDEIntegrationAfterComponentSelection(activeProduct->GetGraph(), installMode,
                                                      activeProduct->GetPackage());
    });
}

// Second half of the update request. The request is released before the signal, so a slot that
// answers by asking for another update does not find this one still held.
void Installer::ProcessUpdateIDEIntegrationResults()
{
    ReleaseWorkerRequest();
    emit ideIntegrationUpdated();
}

// Looks only for Eclipse and Xcode; the Visual Studio types are not part of this search and have
// their own version queries below. Throws when there is no active graph.
QList<DataModel::IDEType> Installer::GetAvailableIDETypes() const
{
    ComponentGraph* graph = ActiveGraph();
    if (!graph) {
        throw Core::InvalidOperationException("<Installer>: Current product graph is not initialized.");
    }
    // Kept until the search has returned, so the graph is not walked without its lock.
    const auto hold = LockGraph(graph);
    return SearchIDEsToIntegrate(graph, {DataModel::IDEType::Eclipse, DataModel::IDEType::Xcode});
}

// Translates the name's key and cleans the text. A type without a name is logged and gives an
// empty string, which callers must expect.
QString Installer::GetIDEName(DataModel::IDEType type) const
{
    // A name text may double as a heading of the command-line help and end
    // with a colon there; as a name it has none.
    const auto name = [](const char* key) {
        // The outer trims serve different cases: "Eclipse: " must lose its space before the colon
        // can be seen at the end, and "Xcode :" leaves "Xcode " once the colon is cut.
        QString text = UserVisibleStringsBase::Translate(key).trimmed();
        while (text.endsWith(':')) {
            text.chop(1);
        }
        return text.trimmed();
    };
    switch (type) {
    case DataModel::IDEType::Eclipse:
        return name(IDENameEclipse);
    case DataModel::IDEType::VisualStudio:
        return name(IDENameVisualStudio);
    case DataModel::IDEType::VisualStudioBuildTools:
        return name(IDENameVisualStudioBuildTools);
    case DataModel::IDEType::Xcode:
        return name(UserVisibleStringsBase::IDENameXcode);
    }
    Log::LogError(QString("Name for IDE type %1 is not defined").arg(DataModel::ValueOf(type)));
    return QString();
}

QString Installer::GetVisualStudioName(const QString& version) const
{
    return UserVisibleStringsBase::Translate(IDENameVisualStudioVersion).arg(version);
}

QString Installer::GetVisualStudioBuildToolsName(const QString& version) const
{
    return UserVisibleStringsBase::Translate(IDENameVisualStudioBuildToolsVersion).arg(version);
}

// The complete versions are those the package calls available. Like the other queries that go
// through PackageOf, this throws when no package is set.
QList<Core::Version> Installer::GetCompleteVisualStudioVersions() const
{
    return PackageOf(activeProduct)->GetAvailableVisualStudioVersions();
}

QList<Core::Version> Installer::GetIncompleteVisualStudioVersions() const
{
    return PackageOf(activeProduct)->GetIncompleteVisualStudioVersions();
}

// The missing versions are those the package calls disabled, a list apart from the incomplete
// ones.
QList<Core::Version> Installer::GetMissingVisualStudioVersions() const
{
    return PackageOf(activeProduct)->GetDisabledVisualStudioVersions();
}

bool Installer::IsVisualStudioVersionSelected(const Core::Version& version) const
{
    return PackageOf(activeProduct)->IsVisualStudioVersionSelected(version);
}

// The signal follows the change, so a slot that reads the selection back gets the new value. It is
// sent even when the version already had that state, unlike in the source setters below.
void Installer::SetVisualStudioVersionSelected(const Core::Version& version, bool selected)
{
    if (RefusedDuringRun("SetVisualStudioVersionSelected")) {
        return;
    }
    PackageOf(activeProduct)->SetVisualStudioVersionSelected(version, selected);
    emit selectedVisualStudioVersionsChanged();
}

QList<Core::Version> Installer::GetCompleteVisualStudioBuildToolsVersions() const
{
    return PackageOf(activeProduct)->GetAvailableVisualStudioBuildToolsVersions();
}

bool Installer::IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const
{
    return PackageOf(activeProduct)->IsVisualStudioBuildToolsVersionSelected(version);
}

// Build Tools versions are a separate selection with a signal of their own; choosing one here does
// not touch the Visual Studio choice.
void Installer::SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected)
{
    if (RefusedDuringRun("SetVisualStudioBuildToolsVersionSelected")) {
        return;
    }
    PackageOf(activeProduct)->SetVisualStudioBuildToolsVersionSelected(version, selected);
    emit selectedVisualStudioBuildToolsVersionsChanged();
}

QList<Core::VersionRange> Installer::GetSupportedEclipseVersions() const
{
    return PackageOf(activeProduct)->GetSupportedEclipseVersions();
}

QString Installer::GetEclipsePath(bool userVisible) const
{
    return PackageOf(activeProduct)->GetEclipsePath(userVisible);
}

// Each call outside a run answers with one signal: processed for an unchanged path, changed for an
// accepted one, rejected with the package's message otherwise. During a run it returns false and
// sends none.
bool Installer::SetEclipsePath(const QString& path)
{
    if (RefusedDuringRun("SetEclipsePath")) {
        return false;
    }
    Package* package = PackageOf(activeProduct);
    // Compared with the path in its form not meant for display. An unchanged path counts as
    // accepted and is not handed to the package again.
    if (path == GetEclipsePath(false)) {
        emit eclipsePathProcessed();
        return true;
    }
    QString message;
    const bool accepted = package->SetEclipsePath(path, message, true);
    if (accepted) {
        emit eclipsePathChanged();
    } else {
        emit eclipsePathRejected(message);
    }
    return accepted;
}

DataModel::EclipseSource Installer::GetEclipseSource() const
{
    return PackageOf(activeProduct)->GetEclipseSource();
}

// Setting the source already in force does nothing and sends no signal, so a control bound to that
// signal cannot set off an endless exchange.
void Installer::SetEclipseSource(const DataModel::EclipseSource& source)
{
    if (RefusedDuringRun("SetEclipseSource")) {
        return;
    }
    Package* package = PackageOf(activeProduct);
    if (source == package->GetEclipseSource()) {
        return;
    }
    package->SetEclipseSelection(source);
    emit eclipseSourceChanged();
}

bool Installer::IsEmbeddedEclipseAvailable() const
{
    return PackageOf(activeProduct)->IsEmbeddedEclipseAvailable();
}

// Tells what the product's plug-ins can integrate with, not whether the user chose or has such an
// Eclipse.
bool Installer::IsCustomEclipseTargetSupported() const
{
    return PackageOf(activeProduct)->GetSupportedEclipseTargets().contains(DataModel::EclipsePluginTarget::custom);
}

bool Installer::IsEmbeddedEclipseTargetSupported() const
{
    return PackageOf(activeProduct)->GetSupportedEclipseTargets().contains(DataModel::EclipsePluginTarget::embedded);
}

// False for one combination only: embedded Eclipse available, embedded target supported, custom
// target not supported. If the custom target is supported too, or no embedded Eclipse is there,
// the result is true.
bool Installer::IsEclipseIntegrationModifiable() const
{
    // Only a product that brings its own Eclipse and integrates with nothing
    // else leaves the user no choice.
    try {
        return !(IsEmbeddedEclipseAvailable() && IsEmbeddedEclipseTargetSupported() &&
                 !IsCustomEclipseTargetSupported());
    } catch (const Core::CoreException&) {
        // When the package cannot answer, the choice is left open instead of passing the error on
        // to the caller.
        return true;
    }
}

QList<Core::VersionRange> Installer::GetSupportedXCodeVersions() const
{
    return PackageOf(activeProduct)->GetSupportedXcodeVersions();
}

QString Installer::GetXCodePath() const
{
    return PackageOf(activeProduct)->GetXcodePath();
}

// Differs from SetEclipsePath for an unchanged path: it returns true without any signal, so a
// caller must not wait for one.
bool Installer::SetXCodePath(const QString& path)
{
    if (RefusedDuringRun("SetXCodePath")) {
        return false;
    }
    Package* package = PackageOf(activeProduct);
    if (path == package->GetXcodePath()) {
        return true;
    }
    QString message;
    const bool accepted = package->SetXcodePath(path, message);
    if (accepted) {
        emit xcodePathChanged();
    } else {
        emit xcodePathRejected(message);
    }
    return accepted;
}

DataModel::XCodeSource Installer::GetXCodeSource() const
{
    return PackageOf(activeProduct)->GetXcodeSource();
}

// Follows SetEclipseSource: the package is changed and the signal sent only when the source
// differs from the current one.
void Installer::SetXCodeSource(const DataModel::XCodeSource& source)
{
    if (RefusedDuringRun("SetXCodeSource")) {
        return;
    }
    Package* package = PackageOf(activeProduct);
    if (source == package->GetXcodeSource()) {
        return;
    }
    package->SetXcodeSelection(source);
    emit xcodeSourceChanged();
}

// Searches the installed products for the Eclipse folder to offer as the default. It only sets a
// variable; the active package's own Eclipse path and source stay as they are.
void Installer::FetchLatestEclipsePath()
{
    if (installMode != Core::InstallMode::Install || !activeProduct || !activeProduct->GetPackage() || !productsPool) {
        return;
    }
    // An unreadable manifest and an empty line id are treated alike here: without a line of its
    // own the product gets no default at all, not even the latest of all lines.
    const QString activeLine = ProductLineOf(*activeProduct->GetPackage()).value_or(QString());
    if (activeLine.isEmpty()) {
        return;
    }

    // The latest installation of each product line that used an Eclipse
    // folder; of equal dates the first product walked stays.
    QHash<QString, EclipseInstallation> latestByLine;
    std::optional<EclipseInstallation> latestOfAll;
    productsPool->Traverse([&](const Product* product) {
        Package* package = product->GetPackage();
        // Both the settings and the install date come from the state manifest, so a product
        // without one has nothing to compare.
        if (!product->GetIsInstalled() || !package || !package->GetStateManifest()) {
            return;
        }
        // A product whose line cannot be told is left out of the latest of all lines as well.
        const std::optional<QString> line = ProductLineOf(*package);
        if (!line) {
            return;
        }
        const DataModel::StateManifest& state = *package->GetStateManifest();
        const QHash<QString, QString> settings = state.GetSettings();
        const QString path = settings.value(Core::eclipsePathVariableName);
        const DataModel::EclipseSource source =
            DataModel::StringToEclipseSource(settings.value(Core::eclipseUserSelectionVariableName));
        // A folder counts only when an Eclipse was really chosen; a path stored beside the source
        // `none` is ignored.
        if (source == DataModel::EclipseSource::none || path.isEmpty()) {
            return;
        }
        const EclipseInstallation installation{state.GetInstallDate(), path};
        const auto held = latestByLine.constFind(*line);
        // Inserting may invalidate `held`, so it is not used after this point.
        if (held == latestByLine.cend() || held->installDate < installation.installDate) {
            latestByLine.insert(*line, installation);
        }
        // Kept apart from the lines' own entries. If line A was installed on day 1 and line B on
        // day 5, A holds day 1 in the hash while this holds B's day 5.
        if (!latestOfAll || latestOfAll->installDate < installation.installDate) {
            latestOfAll = installation;
        }
    });
    // With no earlier Eclipse folder the variable keeps whatever value it had.
    if (!latestOfAll) {
        return;
    }
    // Without an installation of its own line the product takes the latest
    // of all lines, so the choice does not hang on a hash order.
    const auto own = latestByLine.constFind(activeLine);
    // The product's own line wins even when older: in the example above an active product of line
    // A takes the folder of day 1, and one of line C takes B's folder of day 5.
    const QString path = own != latestByLine.cend() ? own->path : latestOfAll->path;
    Log::LogInfo(QString("Default custom Eclipse path is '%1'").arg(path));
    metaVariables->SetVariable(Core::eclipseDefaultCustomPathVariableName, path);
}

// The opening and closing lines are written for a null package too, so the list in the user log is
// complete even when it is empty.
void DumpIDEToUserLogFile(Package* package)
{
    Log::LogUserInfo("Product will be (un)integrated with the following IDEs:");
    if (package) {
        if (package->GetXcodeSource() != DataModel::XCodeSource::none) {
            Log::LogUserInfo(QString("Xcode* (path %1)").arg(package->GetXcodePath()));
        }
        if (package->GetEclipseSource() != DataModel::EclipseSource::none) {
            Log::LogUserInfo(QString("Eclipse IDE* (path %1)").arg(package->GetEclipsePath(false)));
        }
        // Walks the fixed list of supported versions and asks the package about each, so the log
        // follows that list's order and a version outside it would not be shown. The entry
        // "VS2019" is asked for as version 2019.
        for (const QString& entry : Core::visualStudioVersionsSupported) {
            if (package->IsVisualStudioVersionSelected(Core::Version(YearOf(entry)))) {
                Log::LogUserInfo(QString("Microsoft Visual Studio* %1").arg(YearOf(entry)));
            }
        }
        for (const QString& entry : Core::vsBuildToolsVersionsSupported) {
            if (package->IsVisualStudioBuildToolsVersionSelected(Core::Version(YearOf(entry)))) {
                Log::LogUserInfo(QString("Microsoft C++ Build Tools* %1").arg(YearOf(entry)));
            }
        }
    }
    Log::LogUserInfo("End of IDE list.");
}

} // namespace ZolvaInstaller::InstallClient
