#pragma once

#include "core/utils/checksum_verification.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

namespace PayloadIntegrityDetail {
// Whether `path` (cleaned, absolute) lies below `folder` (cleaned, absolute).
bool IsInside(const QString& path, const QString& folder);
// Whether something is at `path`.
bool Exists(const QString& path);
} // namespace PayloadIntegrityDetail

// The payload of `payloads` whose file, in `payloadFolder`, is `file`
// (compared as clean absolute paths); null when none is.
template <PayloadEntry Payload>
const Payload* ListedPayloadAt(const QString& payloadFolder, const QList<Payload>& payloads, const QString& file)
{
    const QString path = ChecksumDetail::ListedFileKey(file);
    for (const Payload& payload : payloads) {
        if (ChecksumDetail::PayloadKey(payloadFolder, payload.GetFileName()) == path) {
            return &payload;
        }
    }
    return nullptr;
}

// Whether a program that a component ships may be started or loaded, failing
// closed. The program must be one of the component's listed payloads, lie
// inside its payload folder, have checksums listed and match them; every
// argument that names something inside the payload folder (or a listed
// payload) must be such a payload too, so an unlisted or changed script or
// parameter file never reaches the program. Arguments outside the folder
// are plain parameters and are not looked at. On refusal `reason` says why.
//
// Check right before the start: a file changed afterwards is the caller's
// race to close (custom checkers and searchers check again before a second
// call).
template <PayloadEntry Payload>
bool VerifyComponentProgram(const QString& payloadFolder, const QList<Payload>& payloads, const QString& program,
                            const QList<QString>& arguments, QString& reason)
{
    using namespace ChecksumDetail;
    if (payloadFolder.isEmpty()) {
        reason = QString("no payload folder is known for '%1'").arg(program);
        return false;
    }
    const QString folder = ListedFileKey(payloadFolder);
    const auto listed = [&](const QString& path) { return ListedPayloadAt(payloadFolder, payloads, path); };
    const auto verify = [&](const QString& file) {
        const QString path = ListedFileKey(file);
        const Payload* payload = PayloadIntegrityDetail::IsInside(path, folder) ? listed(path) : nullptr;
        if (!payload) {
            reason = QString("'%1' is not a listed payload in the payload folder '%2'").arg(file, payloadFolder);
            return false;
        }
        if (payload->GetCheckSums().isEmpty()) {
            reason = QString("no checksum is listed for the payload '%1'").arg(file);
            return false;
        }
        if (!VerifyFileChecksum(path, payload->GetCheckSums())) {
            reason = QString("the payload '%1' is missing or does not match its checksum").arg(file);
            return false;
        }
        return true;
    };
    if (!verify(program)) {
        return false;
    }
    for (const QString& argument : arguments) {
        const QString path = ListedFileKey(argument);
        const bool namesPayloadFile = PayloadIntegrityDetail::IsInside(path, folder) &&
                                      (PayloadIntegrityDetail::Exists(path) || listed(path) != nullptr);
        if (namesPayloadFile && !verify(argument)) {
            return false;
        }
    }
    return true;
}

} // namespace ZolvaInstaller::Core::Utils
