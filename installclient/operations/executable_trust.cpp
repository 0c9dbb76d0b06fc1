/*
 * Forwards the question whether someone other than the given user could replace a program to
 * Core::IO, unchanged.
 */
#include "installclient/operations/executable_trust.h"

#include "core/io/replaceable_path.h"

namespace ZolvaInstaller::InstallClient::Operations {

QString ReasonProgramIsReplaceable(const QString& path, uid_t trustedUser)
{
    return Core::IO::ReasonPathIsReplaceable(path, trustedUser);
}

} // namespace ZolvaInstaller::InstallClient::Operations
