/*
 * Works out the message the user sees for a refused payload by looking at the file again. The
 * answers are tried from the most exact to the least: the file is missing, its checksum differs,
 * or a general refusal that names only the path.
 */
#include "stowkeeper/sequence/payload_refusal.h"

#include "core/crypto/file_hash.h"
#include "core/utils/checksum_verification.h"
#include "datamodel/payload/payload.h"
#include "stowkeeper/user_visible_strings.h"

#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

QString AlgorithmName(Core::ChecksumAlgorithm algorithm)
{
    switch (algorithm) {
    case Core::ChecksumAlgorithm::Sha256:
        return QStringLiteral("SHA-256");
    case Core::ChecksumAlgorithm::Sha384:
        return QStringLiteral("SHA-384");
    case Core::ChecksumAlgorithm::Sha512:
        return QStringLiteral("SHA-512");
    }
    // Reached only for a value outside the three cases above: the message then shows its number.
    return QString::number(static_cast<int>(algorithm));
}

} // namespace

QString DescribePayloadRefusal(const DataModel::Payload& payload, const QString& path)
{
    using Strings = UserVisibleStrings;
    if (!QFileInfo::exists(path)) {
        return Strings::Translate(Strings::StepErrorPayloadMissing).arg(path);
    }
    const QList<DataModel::CheckSum> checksums = payload.GetCheckSums();
    if (!checksums.isEmpty()) {
        const DataModel::CheckSum& expected = Core::Utils::GetChecksumToVerify(checksums);
        try {
            const QString found =
                Core::Crypto::FileHashAsString(path, Core::Utils::AsQtHashAlgorithm(expected.GetAlgorithm()));
            // Letter case does not count: "AB12" matches "ab12". The message shows both sums in
            // lower case, so they differ only where the digits do.
            if (found.compare(expected.GetValue(), Qt::CaseInsensitive) != 0) {
                return Strings::Translate(Strings::StepErrorPayloadChecksumMismatch)
                    .arg(path, AlgorithmName(expected.GetAlgorithm()), expected.GetValue().toLower(), found.toLower());
            }
        } catch (...) {
            // Unreadable: there is no checksum to show.
        }
    }
    // Also the answer when the payload lists no checksum, or when the file matches on this second
    // look.
    return Strings::Translate(Strings::StepErrorPayloadRefused).arg(path);
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
