// Random bytes as a unified-package manifest, and what the back end and the
// installer compute from one at once: the space it needs per location
// (never negative, whatever sizes it declares) and its checks of versions
// and supported systems.

#include "datamodel/package/unified_package_manifest.h"
#include "fuzz/manifestloader/manifest_fuzz_support.h"

#include <QHash>

using namespace ZolvaInstaller;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::Log::SetOffLogLevel(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto package = Fuzz::Load<DataModel::UnifiedPackageManifest>(Fuzz::Bytes(data, size));
    if (!package) {
        return 0;
    }
    QHash<QString, qint64> space;
    Fuzz::Check(DataModel::GetInstallationPathSpace(*package, space) >= 0);
    for (const qint64 need : space) {
        Fuzz::Check(need >= 0);
    }
    const DataModel::SupportedOperatingSystem systems =
        package->GetInstallationCondition().GetSupportedOperatingSystem();
    for (const DataModel::OperatingSystemDefinition& definition : systems.GetSupportedOperatingSystems()) {
        (void)definition.GetVersion().ToString();
    }
    return 0;
}
