/*
 * Parses a product document's versions and dates from text, turns the dates back into text and
 * adds its packages. Each setter parses before it assigns, so a throw leaves the field untouched.
 */
#include "datamodel/documents/package_manifest.h"

#include "core/log/log.h"
#include "datamodel/documents/document_date_p.h"

namespace ZolvaInstaller::DataModel {

void PackageManifest::SetManifestVersion(const QString& version)
{
    manifestVersion = Core::Version(version);
}

void PackageManifest::SetMinimalInstallerVersion(const QString& version)
{
    minimalInstallerVersion = Core::Version(version);
}

void PackageManifest::SetBuildDate(const QString& date)
{
    // "2023-05-01T10:00:00" is stored; "2023/05/01" throws, with this reason placed before the
    // text.
    buildDate = ParseDocumentDate(date, "Incorrect build date: ");
}

void PackageManifest::SetPostDate(const QString& date)
{
    postDate = ParseDocumentDate(date, "Incorrect post date: ");
}

void PackageManifest::PushBackPackage(std::shared_ptr<UnifiedPackageManifest> package)
{
    // The language is compared too, so one id and version can be held once for each language.
    if (!packages.AppendUnique(package, ListMatch::SameVersionAndLanguage())) {
        Core::Log::LogWarning(
            QStringLiteral("<PackageManifest::PushBackPackage> PackageManifest [%1] already has Package [%2]")
                .arg(GetId(), package->GetId()));
    }
}

QString PackageManifest::GetBuildDateString() const
{
    // Formatted from the stored date, not the original text: "2023-05-01" comes back as
    // "2023-05-01T00:00:00".
    return DocumentDateText(buildDate);
}

QString PackageManifest::GetPostDateString() const
{
    return DocumentDateText(postDate);
}

} // namespace ZolvaInstaller::DataModel
