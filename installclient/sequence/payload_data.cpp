#include "installclient/sequence/payload_data.h"

namespace ZolvaInstaller::InstallClient {

void RegisterPayloadDataMetaType()
{
    qRegisterMetaType<PayloadData>("PayloadData");
}

} // namespace ZolvaInstaller::InstallClient
