/*
 * Fills in a channel's version and its two reference lists. A repeated reference is dropped with a
 * warning and nothing is returned, so a caller can't tell from the call that its entry was
 * refused.
 */
#include "datamodel/documents/channel_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void ChannelManifest::SetManifestVersion(const QString& version)
{
    // The temporary is built first, so a throwing parse never reaches the assignment.
    manifestVersion = Core::Version(version);
}

void ChannelManifest::PushBackInclude(std::shared_ptr<ManifestReference> reference)
{
    if (!includes.AppendUnique(reference, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<ChannelManifest::PushBackInclude>. ChannelManifest [%1] already has Include [%2]")
                .arg(GetId(), reference->GetId()));
    }
}

void ChannelManifest::PushBackPackage(std::shared_ptr<ManifestReference> reference)
{
    // Compared with packages alone: an id and version already held in includes is still accepted
    // here.
    if (!packages.AppendUnique(reference, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<ChannelManifest::PushBackPackage>. ChannelManifest [%1] already has Package [%2]")
                .arg(GetId(), reference->GetId()));
    }
}

} // namespace ZolvaInstaller::DataModel
