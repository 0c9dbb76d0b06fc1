/*
 * Parses the version texts and adds payloads, includes and packages to a content document, each
 * list with its own test for a repeat. A refused entry gives no error or return value, just a
 * warning in the log.
 */
#include "datamodel/documents/content_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void ContentManifest::SetManifestVersion(const QString& version)
{
    manifestVersion = Core::Version(version);
}

void ContentManifest::SetMinimalStowkeeperVersion(const QString& version)
{
    minimalStowkeeperVersion = Core::Version(version);
}

void ContentManifest::PushBackPayload(Payload payload)
{
    // With no match argument the file name alone decides, so a payload with a known name but
    // different data is refused too.
    if (!payloads.AppendUnique(payload)) {
        Core::Log::LogWarning(QStringLiteral("<ContentManifest::PushBackPayload> ContentManifest [%1] already has "
                                             "payload with filename [%2]")
                                  .arg(GetId(), payload.GetFileName()));
    }
}

void ContentManifest::PushBackInclude(std::shared_ptr<ManifestReference> reference)
{
    // The type counts here: the same id at 1.0 may stand twice under two types.
    if (!includes.AppendUnique(reference, ListMatch::SameVersionAndType())) {
        Core::Log::LogWarning(
            QStringLiteral("<ContentManifest::PushBackInclude> ContentManifest [%1] already has Include [%2]")
                .arg(GetId(), reference->GetId()));
    }
}

void ContentManifest::PushBackPackage(std::shared_ptr<UnifiedPackageManifest> package)
{
    // The language is not compared, so the same id and version in a second language is refused.
    if (!packages.AppendUnique(package, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<ContentManifest::PushBackPackage> ContentManifest [%1] already has Package [%2]")
                .arg(GetId(), package->GetId()));
    }
}

} // namespace ZolvaInstaller::DataModel
