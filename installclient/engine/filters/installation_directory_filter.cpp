#include "installclient/engine/filters/installation_directory_filter.h"

#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "installclient/engine/graph_walk.h"

#include <QHash>
#include <QSet>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;

QString CurrentPath(const DataModel::InstallationDirectory& record)
{
    return record.GetPath().GetCurrent();
}

void WarnAboutRestrictedSymbols(const DataModel::UnifiedPackageManifest& manifest,
                                const DataModel::InstallationDirectory& record)
{
    const QString path = CurrentPath(record);
    const QString symbols = record.GetPathRestrictions();
    if (!Core::Utils::ContainsRestrictedSymbols(path, symbols)) {
        return;
    }
    const QString text = QString("Component '%1' contains not allowed symbols '%2' in the path '%3'")
                             .arg(manifest.GetId(), symbols, path);
    Log::Instance().Message(Log::warning, true, text);
    Log::Instance().Message(Log::warning, false, text);
}

// One parent-child edge: the child's record is settled against the parent's
// record as it is now; `symbols` collects what the parent's record gets.
// `inherited` holds the children that took over a parent's record in this
// run: the path they carry is not their own, so a later parent never gives
// them a generated id (a shared component of a folder without id would
// otherwise leave the folder it inherited).
void SettleChild(const DataModel::InstallationDirectory& parentRecord, ComponentNode& child, QString& symbols,
                 QSet<const ComponentNode*>& inherited)
{
    DataModel::UnifiedPackageManifest* manifest = child.GetManifest();
    if (!manifest) {
        return;
    }
    DataModel::InstallationDirectory record = manifest->GetInstallationDirectory();
    const bool hasId = !record.GetId().isEmpty();
    const bool hasPath = !CurrentPath(record).isEmpty();
    // A folder without id is named by its path: a child without id on the
    // parent's path is in the parent's folder (as after taking it over in an
    // earlier run on the same graph).
    const bool sharesUnnamedFolder =
        !hasId && hasPath && parentRecord.GetId().isEmpty() && CurrentPath(record) == CurrentPath(parentRecord);
    if (!hasId && !hasPath) {
        Core::Utils::AppendUniqueSymbols(symbols, record.GetPathRestrictions());
        manifest->SetInstallationDirectory(parentRecord);
        inherited.insert(&child);
    } else if (sharesUnnamedFolder || (hasId && hasPath && record.GetId() == parentRecord.GetId())) {
        Core::Utils::AppendUniqueSymbols(symbols, record.GetPathRestrictions());
    } else if (!hasId && !inherited.contains(&child)) {
        record.SetId(GeneratedDirectoryId(manifest->GetObjectId()));
        manifest->SetInstallationDirectory(record);
        WarnAboutRestrictedSymbols(*manifest, record);
    }
}

} // namespace

QString GeneratedDirectoryId(const QString& objectId)
{
    return QString::fromLatin1(
        objectId.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

InstallationDirectoryFilter::InstallationDirectoryFilter(ComponentGraph* graph) : BaseFilter(graph)
{
    stepName = "InstallationDirectoryFilter";
}

void InstallationDirectoryFilter::Execute()
{
    ComponentGraph* target = GraphWithRoot();
    if (!target) {
        return;
    }
    const MarksReset reset(target->pool);
    // The symbols each open parent collects; a parent's merged set is
    // written when all its children are done.
    QHash<ComponentNode*, QString> symbols;
    QSet<const ComponentNode*> inherited;
    WalkParentsFirst(
        target->root,
        [&](ComponentNode* node) {
            const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
            if (!manifest) {
                return false;
            }
            Core::Utils::AppendUniqueSymbols(symbols[node], manifest->GetInstallationDirectory().GetPathRestrictions());
            return true;
        },
        [&](ComponentNode* parent, ComponentNode* child) {
            SettleChild(parent->GetManifest()->GetInstallationDirectory(), *child, symbols[parent], inherited);
        },
        [&](ComponentNode* node) {
            DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
            DataModel::InstallationDirectory record = manifest->GetInstallationDirectory();
            record.SetPathRestrictions(symbols.take(node));
            manifest->SetInstallationDirectory(record);
        });
}

} // namespace ZolvaInstaller::InstallClient
