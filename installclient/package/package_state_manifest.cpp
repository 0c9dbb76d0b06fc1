// The package's state manifest: reading it back and writing the state of
// every node of the pool.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/utils/own_file.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/package.h"
#include "manifestloader/manifest_writer.h"
#include "metavariables/meta_variables_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::Json::JsonArray;
using Core::Json::JsonObject;

namespace {

// The state of one node as it is recorded.
DataModel::PackageState StateOf(const DataModel::UnifiedPackageManifest& manifest, DataModel::InstallationState state,
                                const QString& directory, qint64 size)
{
    DataModel::PackageState entry;
    entry.SetId(manifest.GetId());
    entry.SetVersion(manifest.GetVersion().ToString());
    if (!manifest.GetLanguage().isEmpty()) {
        entry.SetLanguage(manifest.GetLanguage());
    }
    entry.SetType(manifest.GetType());
    entry.SetInstallationState(state);
    entry.SetInstallationDirectory(directory);
    entry.SetInstallationSize(size);
    return entry;
}

// Why an entry cannot describe an installation on this machine, empty when
// it can: an installation folder that is not absolute or is the file
// system's root, or a size larger than the disk that would hold it. Such a
// file was edited by hand or damaged; trusting it would have a removal or
// repair act on the whole disk or a size check refuse every folder.
QString OutOfRange(const DataModel::PackageState& state)
{
    const QString directory = state.GetInstallationDirectory();
    QString folder = QDir::rootPath();
    if (!directory.isEmpty()) {
        folder = QDir::cleanPath(directory);
        if (!QDir::isAbsolutePath(folder) || QDir(folder).isRoot()) {
            return QString("package '%1' has the installation directory '%2'").arg(state.GetId(), directory);
        }
    }
    if (state.GetInstallationSize() <= 0) {
        return {};
    }
    // The nearest folder that exists names the disk.
    while (!QFileInfo::exists(folder) && !QDir(folder).isRoot()) {
        folder = QFileInfo(folder).path();
    }
    const qint64 disk = QStorageInfo(folder).bytesTotal();
    if (disk > 0 && state.GetInstallationSize() > disk) {
        return QString("package '%1' has the installation size %2, more than its disk of %3 bytes holds")
            .arg(state.GetId())
            .arg(state.GetInstallationSize())
            .arg(disk);
    }
    return {};
}

} // namespace

void Package::SetStateManifest(const QString& path)
{
    Log::LogInfo(QString("Setting state json path to '%1'.").arg(path));
    // No signature vouches for the file: it is what root or this user wrote
    // at the end of a run, or it is not read.
    if (const QString refusal = Core::Utils::OwnFileRefusal(path); !refusal.isEmpty()) {
        Log::LogWarning(QString("The state manifest '%1' is not read: %2.").arg(path, refusal));
        stateManifest.reset();
        return;
    }
    try {
        stateManifest = std::make_unique<UnsafeManifestWrapper<DataModel::StateManifest>>(path);
        const DataModel::StateManifest* document = stateManifest->GetManifest();
        for (const DataModel::PackageState& state : document->GetPackages()) {
            if (const QString reason = OutOfRange(state); !reason.isEmpty()) {
                throw Core::CoreException(QString("'%1': %2.").arg(path, reason));
            }
        }
        for (DataModel::PackageState state : document->GetPackages()) {
            Log::LogInfo(QString("Package '%1' status from state.json is %2")
                             .arg(state.GetId(), DataModel::installationStateMap.key(state.GetInstallationState())));
            if (state.GetInstallationSize() < 0) {
                // No size is known rather than one that shrinks its product.
                Log::LogWarning(QString("Package '%1' has a negative size in state.json, 0 is used.").arg(state.GetId()));
                state.SetInstallationSize(0);
            }
            packageStates.NewIndexed({state.GetId(), state.GetVersion(), state.GetLanguage()}, state);
        }
        const QHash<QString, QString> settings = document->GetSettings();
        if (const auto location = settings.constFind(Core::userLogFilePathVariableName); location != settings.cend()) {
            SetUserLogFileLocation(*location);
        }
    } catch (const Core::CoreException& exception) {
        stateManifest.reset();
        Log::LogError(QString("State manifest loading failed: %1").arg(exception.GetReason()));
    }
}

DataModel::StateManifest* Package::GetStateManifest() const
{
    return stateManifest && stateManifest->IsLoaded() ? stateManifest->GetManifest() : nullptr;
}

Core::ReturnCode Package::WriteStateManifest(const QString& path) const
{
    Log::LogInfo(QString("Start writing state manifest '%1'.").arg(path));
    const DataModel::PackageManifest* manifest = GetManifest();
    if (!manifest) {
        Log::LogError("packageManifest is nullptr, can't create state manifest file.");
        return Core::ReturnCode::Error;
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const DataModel::StateManifest* loaded = GetStateManifest();

    DataModel::StateManifest written;
    written.SetId(manifest->GetId());
    written.SetVersion(manifest->GetVersion().ToString());
    written.SetManifestVersion("1.0.0.0");
    // The first installation's date survives every rewrite; a file that had
    // none (or none that could be read) gets this run's, never an empty one
    // that the next run would refuse.
    const bool dated = loaded && loaded->GetInstallDate().isValid();
    written.SetInstallDate(dated ? loaded->GetInstallDateString() : now);
    written.SetModifyDate(now);
    const QHash<QString, QString> values = packageVariables->GetSettings();
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        written.PushBackSetting(value.key(), value.value());
    }

    nodePool->Traverse([&](ComponentNode* node) {
        try {
            const DataModel::UnifiedPackageManifest* component = node->GetOfflineManifest();
            if (!component) {
                throw Core::CoreException("Cannot load manifest.");
            }
            DataModel::PackageState state =
                StateOf(*component, node->installationState,
                        node->metaVariables->GetValue(Core::installDirVariableName, false).toString(),
                        component->GetType() == DataModel::ManifestType::product ? node->installedSizeOwnPlusChildren
                                                                                 : node->installedSizeOwn);
            // No graph of this run computed the node's state: keep the last one.
            if (node->unreached) {
                if (const DataModel::PackageState* previous = packageStates.FindObject(
                        component->GetId(), component->GetVersion(), component->GetLanguage())) {
                    state = StateOf(*component, previous->GetInstallationState(),
                                    previous->GetInstallationDirectory(), previous->GetInstallationSize());
                }
            }
            written.PushBackPackage(state);
        } catch (const Core::CoreException& exception) {
            Log::LogInfo(QString("Skipping node for state saving. Reason: '%1'.").arg(exception.GetReason()));
        }
    });
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillByStateManifest(written, document);
    return document.WriteJsonFile(path, true) == 0 ? Core::ReturnCode::Success : Core::ReturnCode::Error;
}

Core::ReturnCode Package::WriteStateManifest() const
{
    Log::LogInfo("Start writing state manifest.");
    if (!GetStateManifest()) {
        Log::LogInfo("State manifest is not loaded, no need to write.");
        return Core::ReturnCode::Success;
    }
    const QString path = stateManifest->GetFilePath();
    if (!QFileInfo::exists(path)) {
        Log::LogInfo(QString("State manifest '%1' does not exist no need to write.").arg(path));
        return Core::ReturnCode::Success;
    }
    return WriteStateManifest(path);
}

Core::ReturnCode Package::UpdateStateManifest(const QString& root) const
{
    const QString folder = QDir::cleanPath(QDir(Core::IO::JoinPath(root, GetObjectId())).absolutePath());
    const QString path = Core::IO::JoinPath(folder, Core::stateManifestFileName);
    Log::LogInfo(QString("Writing state manifest to '%1'.").arg(path));
    return WriteStateManifest(path);
}

void Package::SetUserLogFileLocation(const QString& location)
{
    packageVariables->SetVariable(Core::userLogFilePathVariableName, location, {}, false, true);
}

QString Package::GetUserLogFileLocation() const
{
    const QVariant value = packageVariables->GetValue(Core::userLogFilePathVariableName, false);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace ZolvaInstaller::InstallClient
