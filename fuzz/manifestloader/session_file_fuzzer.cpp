// Random bytes as a session file, the file that later runs read back and
// act on: no crash, and what loads is written to a text that loads again
// and is written to the same text (nothing lost or changed on the way).

#include "fuzz/manifestloader/written_form.h"

using namespace ZolvaInstaller;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::Log::SetOffLogLevel(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::CheckRoundTrip<DataModel::SessionManifest>(Fuzz::Bytes(data, size));
    return 0;
}
