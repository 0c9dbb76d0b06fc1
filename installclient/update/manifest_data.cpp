/*
 * Sorts the payloads of a manifest reference into a manifest and its signature by file name, and
 * joins the names to a local folder, giving an empty path for a name that does not stay inside it.
 */
#include "installclient/update/manifest_data.h"

#include "core/core_constants.h"
#include "core/utils/signature_check.h"
#include "datamodel/payload/payload.h"
#include "installclient/package/contained_path.h"

#include <algorithm>

namespace ZolvaInstaller::InstallClient {

ManifestData ManifestData::FromPayloads(const QList<DataModel::Payload>& payloads, const QString& path)
{
    // Built once and reused. A name ending in the signature extension does not end in the manifest
    // extension, so the two branches below cannot compete.
    static const QString signatureExtension = Core::Utils::Signature::GetFileName(Core::manifestFileExtension);
    ManifestData data;
    data.path = path;
    for (const DataModel::Payload& payload : payloads) {
        const QString name = payload.GetFileName();
        if (name.endsWith(Core::manifestFileExtension)) {
            data.url = payload.GetUrl();
            data.fileName = name;
            data.checkSums = payload.GetCheckSums();
            // A negative size becomes 0, which readers take as not listed.
            data.size = std::max<qint64>(payload.GetSize(), 0);
        } else if (name.endsWith(signatureExtension)) {
            data.signatureUrl = payload.GetUrl();
            data.signatureFileName = name;
            data.signatureCheckSums = payload.GetCheckSums();
            data.signatureSize = std::max<qint64>(payload.GetSize(), 0);
        }
    }
    return data;
}

QString ManifestData::ManifestFile() const
{
    return JoinInsideFolder(path, fileName).value_or(QString());
}

QString ManifestData::SignatureFile() const
{
    return JoinInsideFolder(path, signatureFileName).value_or(QString());
}

bool ManifestData::IsUsable() const
{
    // The signature is not asked for: a reference without one is still usable.
    return !url.isEmpty() && !fileName.isEmpty() && !ManifestFile().isEmpty();
}

} // namespace ZolvaInstaller::InstallClient
