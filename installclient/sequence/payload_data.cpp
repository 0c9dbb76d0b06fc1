/*
 * Words the two user-facing payload errors and recognises them again by the fixed text each begins
 * with. A recorded error is only a string, so a builder and its recogniser must keep sharing one
 * constant, and nothing that varies may come ahead of it.
 */
#include "installclient/sequence/payload_data.h"

#include "core/user_visible_strings_base.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

const QString missingPayloadStart = QStringLiteral("The payload file '");
const QString copyFailedStart = QStringLiteral("The package's file '");
// Only a package can bring a file its manifest gives no address for: the
// installer's own cache of manifests (a modify without a package) holds
// none of them.
constexpr const char* MissingPayloadFromPackageOnly =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[MissingPayloadFromPackageOnly]");

} // namespace

QString MissingPayloadError(const PayloadData& payload)
{
    // A local copy that was found wins over the place that was merely searched. With neither, the
    // file name comes from the destination and the text speaks of the download cache alone.
    const QString local = payload.localSource.isEmpty() ? payload.localCandidate : payload.localSource;
    const QString name = QFileInfo(local.isEmpty() ? payload.destination : local).fileName();
    QString text = missingPayloadStart + name + "' is missing: it is ";
    // Both paths go into one arg call, so a '%2' inside the first path is not taken for a
    // placeholder.
    text += local.isEmpty()
                ? QString("not in the download cache at '%1'").arg(payload.destination)
                : QString("neither at '%1' nor in the download cache at '%2'").arg(local, payload.destination);
    if (payload.url.isEmpty()) {
        return text + ", and its manifest gives no address to download it from. " +
               Core::UserVisibleStringsBase::Translate(MissingPayloadFromPackageOnly);
    }
    return text + ".";
}

bool IsMissingPayloadError(const QString& error)
{
    return error.startsWith(missingPayloadStart);
}

QString CopyFailedError(const PayloadData& payload, const QString& reason)
{
    return copyFailedStart + payload.localSource +
           QString("' could not be copied to '%1' in the download cache: %2").arg(payload.destination, reason);
}

bool IsCopyFailedError(const QString& error)
{
    return error.startsWith(copyFailedStart);
}

void RegisterPayloadDataMetaType()
{
    qRegisterMetaType<PayloadData>("PayloadData");
}

} // namespace ZolvaInstaller::InstallClient
