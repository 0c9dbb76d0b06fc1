/*
 * Stores the versions, includes and payloads of a bootstrapper manifest. Version texts are parsed
 * before the assignment, so a parser that throws leaves the old version in place. A repeated
 * include or payload is dropped with a warning, not an error, and the first one stays.
 */
#include "datamodel/documents/bootstrapper_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void BootstrapperManifest::SetManifestVersion(const QString& version)
{
    manifestVersion = Core::Version(version);
}

void BootstrapperManifest::SetMinimalInstallerVersion(const QString& version)
{
    minimalInstallerVersion = Core::Version(version);
}

void BootstrapperManifest::SetMinimalStowkeeperVersion(const QString& version)
{
    minimalStowkeeperVersion = Core::Version(version);
}

void BootstrapperManifest::PushBackInclude(std::shared_ptr<ManifestReference> reference)
{
    // The version takes part in the match, so the warning names it beside the id. The reference
    // must not be null, as the warning reads both from it.
    if (!includes.AppendUnique(reference, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<BootstrapperManifest::PushBackInclude>. BootstrapperManifest [%1] "
                                             "already has Include [%2] with version [%3]")
                                  .arg(GetId(), reference->GetId(), reference->GetVersion().ToString()));
    }
}

void BootstrapperManifest::PushBackPayload(const Payload& payload)
{
    // No match rule is passed here, so the list's default comparison decides what counts as a
    // repeat.
    if (!payloads.AppendUnique(payload)) {
        Core::Log::LogWarning(QStringLiteral("<BootstrapperManifest::PushBackPayload>. BootstrapperManifest [%1] "
                                             "already has Payload file [%2]")
                                  .arg(GetId(), payload.GetFileName()));
    }
}

} // namespace ZolvaInstaller::DataModel
