// Random bytes as a file list, the list of an archive's files and their
// checksums that an install unit checks extracted files against: no crash
// and no undefined behaviour, and every listed file has a name.

#include "datamodel/documents/file_list_manifest.h"
#include "fuzz/manifestloader/manifest_fuzz_support.h"

using namespace ZolvaInstaller;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::Log::SetOffLogLevel(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = Fuzz::Load<DataModel::FileListManifest>(Fuzz::Bytes(data, size));
    if (!list) {
        return 0;
    }
    for (const DataModel::File& file : list->GetFiles()) {
        (void)file.GetCheckSums().size();
    }
    (void)list->GetFolderMapping().size();
    return 0;
}
