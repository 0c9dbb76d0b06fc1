#include "core/utils/signature_check.h"

#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "signature/verify_detached.h"

#include <QFileInfo>

#include <cstdlib>

namespace ZolvaInstaller::Core::Utils::Signature {

QString GetFileName(const QString& path)
{
    return path.isEmpty() ? QString() : path + ".sig";
}

bool Verify(const QString& path, SignatureState* state)
{
    return Verify(path, GetFileName(path), state);
}

bool Verify(const QString& path, const QString& signaturePath, SignatureState* state)
{
    SignatureState found = SignatureChecked;
    if (QFileInfo::exists(path)) {
        found |= SignedFileExists;
    }
    if (QFileInfo::exists(signaturePath)) {
        found |= SignatureFileExists;
    }
    bool valid = false;
    if (!found.testFlag(SignedFileExists)) {
        Log::LogWarning(QString("File '%1' does not exist.").arg(path));
    } else if (!found.testFlag(SignatureFileExists)) {
        Log::LogError(QString("Signature file '%1' does not exist").arg(signaturePath));
    } else if (verify(path, signaturePath)) {
        found |= SignatureValid | SignatureTrusted;
        valid = true;
    }
    if (state) {
        *state = found;
    }
    return valid;
}

bool verify(const QString& path, const QString& signaturePath)
{
    const QByteArray file = IO::GetLongPath(path).toUtf8();
    const QByteArray signature = IO::GetLongPath(signaturePath).toUtf8();
    const verify_detached_result result = verify_detached_x509(file.constData(), signature.constData(), true);
    const QString details = result.message ? QString::fromUtf8(result.message) : QString();
    std::free(result.message);
    switch (result.status) {
    case 0:
        Log::LogInfo(QString("Signature for '%1' is valid.").arg(path));
        return true;
    case 2:
        Log::LogWarning(QString("Invalid signature for file '%1'.").arg(path));
        return false;
    default:
        Log::LogError(QString("Signature verification for file '%1' failed  with code %2. Details provided: '%3'")
                          .arg(path, QString::number(result.status), details));
        return false;
    }
}

}  // namespace ZolvaInstaller::Core::Utils::Signature
