/*
 * Decides whether a file matches its detached signature and reports the outcome as a bool, as a
 * SignatureState written through an optional pointer, and as log lines. Verify makes sure both
 * files exist before it hands their paths to verify, while VerifyContent checks bytes already in
 * memory through a sealed copy. Both routes end in VerifyAs, which calls the signature library
 * with the signer's chain included. DescribeRefusal stands apart: it calls the library itself, on
 * the file on disk, to put a refusal into words.
 */
#include "core/utils/signature_check.h"

#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "core/platform/sealed_memory_file.h"
#include "signature/verify_detached.h"

#include <QFileInfo>

#include <cstdlib>

namespace ZolvaInstaller::Core::Utils::Signature {

QString GetFileName(const QString& path)
{
    // An empty path stays empty: with the suffix it would become ".sig", a name that could exist
    // in the working folder.
    return path.isEmpty() ? QString() : path + ".sig";
}

bool Verify(const QString& path, SignatureState* state)
{
    return Verify(path, GetFileName(path), state);
}

bool Verify(const QString& path, const QString& signaturePath, SignatureState* state)
{
    // The bits add up as the checks pass: 1 when both files are missing, 9 when only the signature
    // is there, 5 when only the file is, 13 when the verifier refuses the pair and 61 when it
    // accepts it.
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
    // Filled in on a refusal too, so that the caller can tell a missing signature from one that
    // did not verify.
    if (state) {
        *state = found;
    }
    return valid;
}

namespace {

const QString signedMark = QStringLiteral(" is signed.");
// What the signature library puts before the rule a refused certificate broke.
const QString certificateRefusedMark = QStringLiteral("Signature certificate verification failed. ");

// The verifier's verdict on the file it reads at `readPath`, logged as the
// verdict on the file at `path`.
bool VerifyAs(const QString& readPath, const QString& path, const QString& signaturePath)
{
    // Named arrays, because the library gets bare pointers into them that must stay valid during
    // the call.
    const QByteArray file = IO::GetLongPath(readPath).toUtf8();
    const QByteArray signature = IO::GetLongPath(signaturePath).toUtf8();
    const verify_detached_result result = verify_detached_x509(file.constData(), signature.constData(), true);
    QString details = result.message ? QString::fromUtf8(result.message) : QString();
    // The buffer belongs to the caller and is released with free; the text was copied above, and a
    // null message passes through both steps.
    std::free(result.message);
    if (readPath != path) {
        // For VerifyContent the library saw the path of the memory copy; the log should name the
        // file the user knows.
        details.replace(readPath, path);
    }
    switch (result.status) {
    case 0:
        Log::LogInfo(QString("Signature for '%1' is valid.").arg(path));
        // A signature that passes on a weak digest says so after "is signed.".
        if (const qsizetype at = details.indexOf(signedMark); at >= 0 && at + signedMark.size() < details.size()) {
            // With details "a.json is signed. Weak digest" the mark starts at 6 and is 11 long, so
            // the text from 17 on, trimmed to "Weak digest", is logged. Details that end with the
            // mark log nothing more.
            Log::LogWarning(QString("Signature for '%1': %2").arg(path, details.mid(at + signedMark.size()).trimmed()));
        }
        return true;
    // Status 2 is told apart only for the log: it and the codes handled by default both refuse the
    // file.
    case 2:
        Log::LogWarning(QString("Invalid signature for file '%1'.").arg(path));
        return false;
    default:
        Log::LogError(QString("Signature verification for file '%1' failed  with code %2. Details provided: '%3'")
                          .arg(path, QString::number(result.status), details));
        return false;
    }
}

}  // namespace

bool verify(const QString& path, const QString& signaturePath)
{
    return VerifyAs(path, path, signaturePath);
}

QString DescribeRefusal(const QString& path)
{
    if (path.isEmpty()) {
        return QStringLiteral("No manifest file was given (a package's manifest is named by --component-manifest).");
    }
    const QFileInfo file(path);
    // The tests go from the plainest cause to the subtlest, and each relies on those before it.
    // exists() follows links, so a link whose target is gone is reported as missing.
    if (!file.exists()) {
        return QString("The manifest file '%1' does not exist.").arg(path);
    }
    if (file.isDir()) {
        return QString("'%1' is a folder, not a manifest file.").arg(path);
    }
    if (!file.isReadable()) {
        return QString("The manifest file '%1' cannot be read.").arg(path);
    }
    const QString signaturePath = GetFileName(path);
    if (!QFileInfo::exists(signaturePath)) {
        return QString("The manifest file '%1' has no signature file '%2'.").arg(path, signaturePath);
    }
    // What was read is checked from a sealed copy in memory: where the system
    // refuses to make one, no file passes, whoever signed it.
    if (const Platform::SealedMemoryFile copy{QByteArray()}; !copy.IsValid()) {
        return QString("The manifest file '%1' cannot be checked: its signature is checked on a sealed copy of it "
                       "in memory, and this system refuses to make one (%2). The installer needs memory files "
                       "(memfd_create) wherever it runs.")
            .arg(path, copy.GetErrorText());
    }
    // The same check without the signer's chain tells a refused signer from
    // changed bytes; the check with it names the rule the signer broke.
    const QByteArray filePath = IO::GetLongPath(path).toUtf8();
    const QByteArray signatureFile = IO::GetLongPath(signaturePath).toUtf8();
    const verify_detached_result content = verify_detached_x509(filePath.constData(), signatureFile.constData(), false);
    std::free(content.message);
    if (content.status != 0) {
        return QString("The manifest file '%1' does not match its signature file '%2': it was changed after signing "
                       "or the signature is damaged.")
            .arg(path, signaturePath);
    }
    const verify_detached_result chain = verify_detached_x509(filePath.constData(), signatureFile.constData(), true);
    const QString details = chain.message ? QString::fromUtf8(chain.message) : QString();
    std::free(chain.message);
    // Missing details give an empty string, which has no mark either and so ends in the general
    // sentence.
    const qsizetype at = details.indexOf(certificateRefusedMark);
    if (at < 0) {
        return QString("The manifest file '%1' is not signed by a trusted root.").arg(path);
    }
    // The mark includes its trailing space, so what is left begins directly with the name of the
    // broken rule.
    return QString("The manifest file '%1' is refused. %2").arg(path, details.mid(at + certificateRefusedMark.size()));
}

bool VerifyContent(const QByteArray& content, const QString& path, SignatureState* state)
{
    const QString signaturePath = GetFileName(path);
    // The caller has already read the bytes, so the file counts as existing without a look at the
    // disk. The state ends as 5 without a signature file, 13 when the copy cannot be made or the
    // check fails, and 61 when it passes.
    SignatureState found = SignatureChecked | SignedFileExists;
    bool valid = false;
    if (!QFileInfo::exists(signaturePath)) {
        Log::LogError(QString("Signature file '%1' does not exist").arg(signaturePath));
    } else {
        found |= SignatureFileExists;
        const Platform::SealedMemoryFile copy(content);
        if (!copy.IsValid()) {
            Log::LogError(QString("Signature verification for file '%1' failed: %2").arg(path, copy.GetErrorText()));
        } else if (VerifyAs(copy.Path(), path, signaturePath)) {
            found |= SignatureValid | SignatureTrusted;
            valid = true;
        }
    }
    if (state) {
        *state = found;
    }
    return valid;
}

}  // namespace ZolvaInstaller::Core::Utils::Signature
