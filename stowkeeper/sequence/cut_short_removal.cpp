/*
 * Writes, reads and deletes the note that marks a removal in progress, and finishes a removal that
 * stopped before its unregistration. The three public functions derive the note's path from the
 * same run data, the package's cache folder and the installation folder, so a later run for the
 * same pair finds what an earlier one wrote. FinishCutShortRemoval compares the noted product with
 * the registrations already read into the package status. It deletes the note only once the
 * package is no longer registered for that product, so an attempt that fails can be repeated by
 * the next installation.
 */
#include "stowkeeper/sequence/cut_short_removal.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "database/package_status.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/sequence/step_data.h"
#include "stowkeeper/sequence/unit_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

using Core::Log;
using StowkeeperCommon::DB::ComponentState;
using StowkeeperCommon::DB::Product;

// In the package's own cache folder, the one whose removal takes the note:
// named by the package's manifest, for a product package too (whose run has
// no component identity of its own).
QString NoteOf(const DataManager& data)
{
    return InstallUnits::RemovalNoteFor(PackageCacheFolder(data), data.GetInstallDir());
}

bool IsProductTypePackage(const DataManager& data)
{
    // An empty type counts as not being a product and is not passed to the mapper.
    const QString type = data.componentData.GetType();
    return !type.isEmpty() && DataModel::ManifestTypeMapper::FromString(type) == DataModel::ManifestType::product;
}

// The product a note names; nothing when there is no readable note.
std::optional<Product> ReadNote(const QString& note)
{
    QFile file(note);
    // A file that cannot be opened is taken as no note, without a message, as this is the usual
    // case for an installation.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Three fields that each end in a line break split into four parts, the last one empty:
    // "app\n1.0\nen\n" gives "app", "1.0", "en" and "". A text that was cut off or extended fails
    // this test. The id must not be empty, but the version and language may be.
    if (lines.size() != 4 || !lines.last().isEmpty() || lines.first().isEmpty()) {
        Log::LogWarning(QString("'%1' is not a note of a removal; it is ignored.").arg(note));
        return std::nullopt;
    }
    Product product;
    product.SetId(QUrl::fromPercentEncoding(lines.at(0)));
    product.SetVersion(QUrl::fromPercentEncoding(lines.at(1)));
    product.SetLanguage(QUrl::fromPercentEncoding(lines.at(2)));
    return product;
}

bool SameIdentity(const StowkeeperCommon::DB::Component& a, const StowkeeperCommon::DB::Component& b)
{
    return a.GetId() == b.GetId() && a.GetVersion() == b.GetVersion() && a.GetLanguage() == b.GetLanguage();
}

// Whether the registration is the one the removal was for: of the product
// it named (a product package is its own product), in the run's folder.
bool IsRemovedRegistration(const ComponentState& row, const Product& product, const DataManager& data)
{
    const auto& [component, owner, dir, package] = row;
    // For a product package the row's own component is compared with the note, for other packages
    // the product that owns it. Id, version and language must all match, so another version of the
    // same product does not count.
    const bool ofProduct = IsProductTypePackage(data) ? SameIdentity(component, product) : SameIdentity(owner, product);
    // Cleaning both paths makes "/opt/app/" and "/opt/app" equal. The same package registered in
    // another folder is not the one that was being removed.
    return ofProduct && QDir::cleanPath(dir.GetPath()) == QDir::cleanPath(data.GetInstallDir());
}

} // namespace

void NoteRemovalBegins(const DataManager& data)
{
    const QString note = NoteOf(data);
    const Product& product = data.productData;
    QByteArray text;
    for (const QString& field : {product.GetId(), product.GetVersion(), product.GetLanguage()}) {
        // Encoding turns a line break inside a value into "%0A", so the breaks in the file only
        // separate fields and ReadNote can rely on their number.
        text += QUrl::toPercentEncoding(field) + '\n';
    }
    if (!QDir().mkpath(QFileInfo(note).absolutePath())) {
        throw Core::IO::IOException(QString("Cannot create the folder of '%1'.").arg(note));
    }
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening, writing or
    // committing fails, no half-written note appears and an earlier one stays as it was.
    QSaveFile file(note);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw Core::IO::IOException(QString("Cannot write '%1': %2").arg(note, file.errorString()));
    }
    Log::LogInfo(QString("The removal is noted in '%1' until it is done.").arg(note));
}

void ForgetRemovalNote(const DataManager& data)
{
    try {
        const QString note = NoteOf(data);
        // The existence test keeps a missing note, which is nothing unusual here, from being
        // logged as a failed deletion.
        if (QFileInfo::exists(note) && !QFile::remove(note)) {
            Log::LogWarning(QString("Failed to remove %1").arg(note));
        }
    } catch (const Core::CoreException& e) {
        Log::LogWarning(QString("The note of a removal cannot be found: %1").arg(e.GetReason()));
    }
}

bool FinishCutShortRemoval(DataManager& data, StowkeeperCommon::DB::CacheDatabase& database)
{
    if (!data.unifiedPackageManifest || data.GetInstallDir().isEmpty()) {
        return false;
    }
    const QString note = NoteOf(data);
    const std::optional<Product> product = ReadNote(note);
    if (!product) {
        return false;
    }
    const bool registered =
        std::any_of(data.packageStatus.states.cbegin(), data.packageStatus.states.cend(),
                    [&](const ComponentState& row) { return IsRemovedRegistration(row, *product, data); });
    // The removal got as far as the unregistration, and only its note was left. The installation
    // can go on normally, so the result is false.
    if (!registered) {
        Log::LogInfo(QString("'%1' names a removal whose unregistration was done; it is deleted.").arg(note));
        ForgetRemovalNote(data);
        return false;
    }
    Log::LogInfo(QString("A removal of '%1' from '%2' for the product '%3' was cut short before its "
                         "unregistration; it is finished before the installation.")
                     .arg(data.unifiedPackageManifest->GetObjectId(), data.GetInstallDir(), product->GetId()));
    try {
        // What is left of the files goes the way the removal would have
        // removed it; a package that runs its own program is installed
        // again over whatever its removal left.
        if (data.unifiedPackageManifest->GetType() != DataModel::ManifestType::exe) {
            // Only Execute is called, on a temporary step outside any sequence, so this deletion
            // has no rollback.
            UnitRemoveStep(&data).Execute();
        }
        if (IsProductTypePackage(data)) {
            database.RemoveProduct(*product);
        } else {
            // Unregisters for the product in the note, not for the product of the current run. The
            // two differ when a removal for one product was cut short and another product now
            // installs the package.
            database.RemoveComponent(data.componentData, *product);
        }
    } catch (const Core::CoreException& e) {
        // The note is still in place at this point, so the next installation finds it and tries
        // again. The new text adds which package was being finished to the original reason.
        throw Core::CoreException(
            QString("A removal of '%1' that was cut short cannot be finished: %2")
                .arg(data.unifiedPackageManifest->GetObjectId(), e.GetReason()));
    }
    ForgetRemovalNote(data);
    // The states in memory still contain the registration just deleted. Without reading them
    // again, the installation would go on treating the package as installed.
    StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(database, *data.unifiedPackageManifest,
                                                               data.packageStatus);
    Log::LogInfo("The removal that was cut short is finished.");
    return true;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
