/*
 * A new record carries a default publisher, which stays until SetPublisher replaces it.
 */
#include "datamodel/package/arp.h"

#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

ARP::ARP() : publisher(QStringLiteral("Zolva Corporation")) {}

void ARP::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

} // namespace ZolvaInstaller::DataModel
