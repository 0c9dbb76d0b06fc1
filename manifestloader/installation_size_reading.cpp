/*
 * Fills a package manifest with the sizes found under `installSize`. The nested reads run inside
 * the ReadIfPresent callback, so a failure in one of them also carries `installSize` in its member
 * path.
 */
#include "manifestloader/installation_size_reading_p.h"

#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

void ReadInstallationSizes(DataModel::UnifiedPackageManifest& manifest, const Core::Json::JsonObject& json)
{
    ManifestFieldBinding::ReadIfPresent(u"installSize"_s, json, [&](const JsonValueBase& value) {
        const Core::Json::JsonObject sizes = value.GetJsonObject();
        // The empty required list makes `installDir` optional: without it the manifest keeps its
        // default size and `additionalDirs` is still read.
        ManifestFieldBinding::SetValue(u"installDir"_s, &manifest, sizes,
                                       &DataModel::UnifiedPackageManifest::SetInstallationDirectorySize,
                                       &JsonValueBase::GetInt64, {});
        ForEachMemberOf(u"additionalDirs"_s, sizes, [&](const QString& location, const JsonValueBase& size) {
            manifest.PushBackAdditionalDirectorySize(DataModel::InstallationSize(location, size.GetInt64()));
        });
    });
}

} // namespace ZolvaInstaller
