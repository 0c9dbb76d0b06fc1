/*
 * Fills a package's lists and property maps and sums the disk space it declares. The adders here
 * share one pattern: an indexed list or a map refuses an entry whose key is already held, and the
 * refusal becomes a warning instead of an error. The space sum is separate from them: it reads the
 * manifest through its getters and adds to per-location totals that the caller can carry from
 * package to package.
 */
#include "datamodel/package/unified_package_manifest.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "datamodel/first_entry_p.h"
#include "datamodel/text_format_p.h"

#include <limits>

namespace ZolvaInstaller::DataModel {

namespace {

// Inserts unless the name is present; logs `warning` ("%1" the stored value,
// "%2" the name) when it is.
void InsertFirstValue(QMap<QString, QString>& properties, const QString& name, const QString& value,
                      const QString& warning)
{
    QString held;
    // A refused value is lost: with A=1 held, adding A=2 leaves A=1, and the warning shows the 1.
    if (!InsertIfAbsent(properties, name, value, held)) {
        Core::Log::LogWarning(warning.arg(held, name));
    }
}

} // namespace

UnifiedPackageManifest::UnifiedPackageManifest() = default;
UnifiedPackageManifest::~UnifiedPackageManifest() = default;

void UnifiedPackageManifest::PushBackProvide(const Manifest& provide)
{
    // The list's key already joins id, version and language, so the predicate only confirms the
    // match: id X at 1.0 and at 1.0.0 collide, X in another language does not.
    if (!provides.AppendUnique(provide, ListMatch::SameVersionAndLanguage())) {
        Core::Log::LogWarning(
            QStringLiteral("<UnifiedPackageManifest::PushBackProvide>. Package [%1] already has Provide [%2]")
                .arg(GetId(), provide.GetId()));
    }
}

void UnifiedPackageManifest::PushBackDependency(const Dependency& dependency)
{
    // Only id and range decide, so a dependency that differs in some other field is still dropped.
    if (!dependencies.AppendUnique(dependency, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<UnifiedPackageManifest::PushBackDependency>. Package [%1] already has Dependency [%2]")
                .arg(GetId(), dependency.GetId()));
    }
}

void UnifiedPackageManifest::PushBackPayload(const Payload& payload)
{
    if (!payloads.AppendUnique(payload)) {
        Core::Log::LogWarning(
            QStringLiteral("<UnifiedPackageManifest::PushBackPayload>. Package [%1] already has Payload file [%2]")
                .arg(GetId(), payload.GetFileName()));
    }
}

void UnifiedPackageManifest::PushBackCustomAction(const CustomAction& action)
{
    if (!customActions.AppendUnique(action)) {
        Core::Log::LogWarning(
            QStringLiteral("<UnifiedPackageManifest::PushBackCustomAction>. Package %1 already has CustomAction %2")
                .arg(GetId(), action.GetId()));
    }
}

void UnifiedPackageManifest::PushBackMsiInstallProperty(const QString& name, const QString& value)
{
    InsertFirstValue(msiInstallProperties, name, value,
                     QStringLiteral("<UnifiedPackageManifest::PushBackMsiInstallProperty>. msiInstallProperties "
                                    "already has value [%1] for key [%2]"));
}

void UnifiedPackageManifest::PushBackMsiRemoveProperty(const QString& name, const QString& value)
{
    InsertFirstValue(msiRemoveProperties, name, value,
                     QStringLiteral("<UnifiedPackageManifest::PushBackMsiRemoveProperty>. msiRemoveProperties already "
                                    "has value [%1] for key [%2]"));
}

void UnifiedPackageManifest::PushBackProductTag(const QString& tag)
{
    // Checked before the look-up, so a malformed tag throws without touching the list.
    TextFormat::CheckProductTag(tag);
    if (!productTags.AppendUnique(tag)) {
        Core::Log::LogWarning(
            QStringLiteral("<UnifiedPackageManifest::PushBackProductTag>. Package %1 already has productTag %2")
                .arg(GetId(), tag));
    }
}

namespace {

// Adds a need (never negative) to a sum, which stays at the largest value
// instead of wrapping round to a negative need that any disk would meet.
void AddSaturated(qint64& sum, qint64 need)
{
    // Comparing with the room left avoids computing a sum that overflows; the subtraction is in
    // range while `sum` is 0 or more. With 10 left below the maximum, a need of 10 is added
    // exactly and a need of 11 gives the maximum.
    sum = need > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max() : sum + need;
}

// A declared size as a space need: negative sizes count as 0.
qint64 SpaceNeed(const UnifiedPackageManifest& manifest, const QString& location, qint64 size)
{
    if (size >= 0) {
        return size;
    }
    Core::Log::LogWarning(QStringLiteral("<GetInstallationPathSpace> Package [%1] declares the negative size [%2] for "
                                         "[%3]; it is counted as 0")
                              .arg(manifest.GetId(), QString::number(size), location));
    return 0;
}

} // namespace

qint64 GetInstallationPathSpace(const UnifiedPackageManifest& manifest, QHash<QString, qint64>& space)
{
    const QString installDir = u'[' + Core::installDirVariableName + u']';
    qint64 total = SpaceNeed(manifest, installDir, manifest.GetInstallationDirectorySize());
    // The hash creates a missing location with 0, so a first need and later ones are added alike.
    AddSaturated(space[installDir], total);
    // With 100 for the installation directory and 30 and 20 for one other location, that location
    // gains 50 and the total becomes 150.
    for (const InstallationSize& size : manifest.GetAdditionalDirectorySizes()) {
        const qint64 need = SpaceNeed(manifest, size.GetLocation(), size.GetSize());
        AddSaturated(space[size.GetLocation()], need);
        AddSaturated(total, need);
    }
    // Leaves out what `space` held before the call, so it can be less than the sum of the map.
    return total;
}

} // namespace ZolvaInstaller::DataModel
