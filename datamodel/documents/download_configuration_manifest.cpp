/*
 * Parses the version and collects package headers. The list holds Manifest objects, not pointers,
 * so of a derived package just the Manifest part is kept.
 */
#include "datamodel/documents/download_configuration_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void DownloadConfigurationManifest::SetManifestVersion(const QString& version)
{
    manifestVersion = Core::Version(version);
}

void DownloadConfigurationManifest::PushBackPackage(const Manifest& package)
{
    // One id at 1.0 in two languages gives two entries.
    if (!packages.AppendUnique(package, ListMatch::SameVersionAndLanguage())) {
        Core::Log::LogWarning(QStringLiteral("<DownloadConfigurationManifest::PushBackPackage>. "
                                             "DownloadConfigurationManifest %1 already has Package %2")
                                  .arg(GetId(), package.GetId()));
    }
}

} // namespace ZolvaInstaller::DataModel
