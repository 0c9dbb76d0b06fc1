/*
 * Holds two verifiers that fit PayloadVerifier: the cached one decides whether a payload needs
 * checking at all and leaves the check itself to the default one.
 */
#include "stowkeeper/sequence/payload_verifiers.h"

#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "datamodel/payload/payload.h"

#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

bool DefaultPayloadVerify(const DataModel::Payload& payload, const QString& path)
{
    // Tested first so that the log tells a missing file from a failed checksum.
    if (!QFileInfo::exists(path)) {
        Log::LogError(QString("Payload verification failed. File '%1' is missing.").arg(path));
        return false;
    }
    return Core::Utils::VerifyRequiredChecksum(path, payload.GetCheckSums());
}

bool CachedPayloadVerify(const DataModel::Payload& payload, const QString& path)
{
    if (payload.GetCache()) {
        return DefaultPayloadVerify(payload, path);
    }
    // Passes even when no file exists at the path.
    Log::LogInfo(QString("'%1' payload is skipped for integrity check, because it is optional.").arg(path));
    return true;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
