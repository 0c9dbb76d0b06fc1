// Random bytes as the download-only configuration beside a download, which
// the installer writes itself and reads back without a signature: no crash,
// and what loads is written (by the writer the installer uses) to a text
// that loads again and is written to the same text.

#include "fuzz/manifestloader/written_form.h"

using namespace ZolvaInstaller;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::Log::SetOffLogLevel(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::CheckRoundTrip<DataModel::DownloadConfigurationManifest>(Fuzz::Bytes(data, size));
    return 0;
}
