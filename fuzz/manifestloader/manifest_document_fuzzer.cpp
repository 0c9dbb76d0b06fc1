// Random bytes as every kind of manifest document: the first byte picks the
// kind, the rest is the file. No crash and no undefined behaviour, whatever
// the document holds; a refusal is an exception of the core family. The
// kinds this system also writes (session and shared manifests) must read
// back what they wrote: load -> write -> load -> write gives the same text.

#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/documents/channel_manifest.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/file_list_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "fuzz/manifestloader/manifest_fuzz_support.h"
#include "fuzz/manifestloader/written_form.h"

using namespace ZolvaInstaller;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::Log::SetOffLogLevel(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray file = Fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 12) {
    case 0:
        Fuzz::Load<DataModel::BootstrapperManifest>(file);
        break;
    case 1:
        Fuzz::Load<DataModel::ChannelManifest>(file);
        break;
    case 2:
        Fuzz::Load<DataModel::ContentManifest>(file);
        break;
    case 3:
        Fuzz::Load<DataModel::DownloadConfigurationManifest>(file);
        break;
    case 4:
        Fuzz::Load<DataModel::FileListManifest>(file);
        break;
    case 5:
        Fuzz::Load<DataModel::InstallerManifest>(file);
        break;
    case 6:
        Fuzz::Load<DataModel::PackageManifest>(file);
        break;
    case 7:
        Fuzz::CheckRoundTrip<DataModel::SessionManifest>(file);
        break;
    case 8:
        Fuzz::CheckRoundTrip<DataModel::SharedManifest>(file);
        break;
    case 9:
        Fuzz::Load<DataModel::StateManifest>(file);
        break;
    case 10:
        Fuzz::Load<DataModel::StowkeeperManifest>(file);
        break;
    default:
        Fuzz::Load<DataModel::UnifiedPackageManifest>(file);
        break;
    }
    return 0;
}
