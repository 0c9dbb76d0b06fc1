/*
 * Fills a manifest reference: the payload list's file name index decides whether a payload is new,
 * and a range text replaces the default only once parsed.
 */
#include "datamodel/manifest_reference.h"

#include "core/log/log.h"
#include "datamodel/any_version_range.h"

namespace ZolvaInstaller::DataModel {

ManifestReference::ManifestReference() : packageVersion(AnyVersionRange()) {}

void ManifestReference::PushBackPayload(Payload payload)
{
    if (!payloads.AppendUnique(payload)) {
        // One arg() call fills both places, so an id holding "%2" is not filled in again.
        Core::Log::LogWarning(
            QStringLiteral("<ManifestReference::PushBackPayload> ManifestReference [%1] already has payload with "
                           "filename [%2]")
                .arg(GetId(), payload.GetFileName()));
    }
}

void ManifestReference::SetPackageVersion(const QString& range)
{
    packageVersion = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
